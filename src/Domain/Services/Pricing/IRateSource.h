#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "Common/Decimal.h"

namespace quintavel {

// Where conversion rates come from: how many units of `to` one unit of `from` is worth on `date`.
// Implementations are immutable, so any thread may ask them at the same time.
class IRateSource {
 public:
  virtual ~IRateSource() = default;

  // Nothing when the source knows no rate for the pair on that day.
  virtual std::optional<Decimal> GetRate(const QString& from, const QString& to,
                                         const QDate& date) const = 0;
};

}  // namespace quintavel
