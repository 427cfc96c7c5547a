#include "Domain/Services/Pricing/PostingRates.h"

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/CommodityKey.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

PostingRates PostingRates::From(const Record& record) {
  Map rates;
  for (const Posting& posting : *record.Postings) {
    if (!posting.Amount || !posting.Price() || posting.Amount->Amount.IsZero()) continue;
    const Money& quantity = *posting.Amount;
    const Money& price = posting.Price()->Amount;
    const Decimal rate =
        posting.Price()->IsTotal ? price.Amount.Abs() / quantity.Amount.Abs() : price.Amount;
    rates.insert({CommodityKey(quantity.Commodity.Symbol), CommodityKey(price.Commodity.Symbol)},
                 ExchangeRate{quantity.Commodity.Symbol, price.Commodity.Symbol, rate});
  }
  return PostingRates(std::move(rates));
}

std::optional<Decimal> PostingRates::GetRate(const QString& from, const QString& to,
                                             const QDate& /*date*/) const {
  if (CurrencyEquivalence::AreSame(from, to)) return Decimal::One;
  const auto found = rates_.constFind({CommodityKey(from), CommodityKey(to)});
  if (found == rates_.cend()) return std::nullopt;
  return found->Rate;
}

}  // namespace quintavel
