#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <utility>

#include "Common/Decimal.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/ExchangeRate.h"

namespace quintavel {

// The rates a record writes on its own postings ("@" unit and "@@" total prices), so a purchase
// is valued at what was paid rather than at the market rate of the day.
class PostingRates final : public IRateSource {
 public:
  // Keyed by (commodity key of the quantity, commodity key of the price).
  using Map = QHash<std::pair<QString, QString>, ExchangeRate>;

  PostingRates() = default;
  explicit PostingRates(Map rates) : rates_(std::move(rates)) {}

  // Every posting with an amount, a price and a nonzero quantity, in order; a later posting of
  // the same pair replaces an earlier one. A unit price is the rate as written (sign included);
  // a total price gives |total| / |quantity|.
  static PostingRates From(const Record& record);

  // 1 for the same currency; otherwise the written rate of exactly this pair. There is no
  // reverse lookup, and the date is not used.
  std::optional<Decimal> GetRate(const QString& from, const QString& to,
                                 const QDate& date) const override;

  const Map& Rates() const noexcept { return rates_; }

 private:
  Map rates_;
};

}  // namespace quintavel
