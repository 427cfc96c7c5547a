#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Services/Pricing/IRateSource.h"

namespace quintavel {

// Asks its sources in order and answers with the first rate one of them knows.
class CompositeRateSource final : public IRateSource {
 public:
  // The sources are borrowed: each must outlive this object. Null entries are skipped.
  explicit CompositeRateSource(std::vector<const IRateSource*> sources)
      : sources_(std::move(sources)) {}

  std::optional<Decimal> GetRate(const QString& from, const QString& to,
                                 const QDate& date) const override {
    for (const IRateSource* source : sources_) {
      if (source == nullptr) continue;
      if (auto rate = source->GetRate(from, to, date)) return rate;
    }
    return std::nullopt;
  }

 private:
  std::vector<const IRateSource*> sources_;
};

}  // namespace quintavel
