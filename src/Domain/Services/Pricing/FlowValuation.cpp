#include "Domain/Services/Pricing/FlowValuation.h"

#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/CompositeRateSource.h"
#include "Domain/Services/Pricing/PostingRates.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

bool HasPostingPrices(const Record& record) {
  for (const Posting& posting : *record.Postings) {
    if (posting.Price()) return true;
  }
  return false;
}

}  // namespace

ConversionResult FlowValuation::CalculateValue(const Record& record, const Posting& posting,
                                               const QString& currency, const IRateSource* rates) {
  if (!posting.Amount) {
    const PostingRates own = PostingRates::From(record);
    const CompositeRateSource both({&own, rates});
    const IRateSource& source = rates != nullptr ? static_cast<const IRateSource&>(both) : own;
    return ValuationResult::Convert(InferMissingPostingAmount(record, posting), currency, source,
                                    record.Date);
  }
  // One amount, as ValuationResult::Convert takes it through the record's own prices and then
  // `rates`, without building the record's price table unless it has prices: the reports value
  // every posting of the period this way.
  const Money& amount = *posting.Amount;
  ConversionResult result;
  Decimal total;
  if (!amount.Amount.IsZero()) {
    const QString& symbol = amount.Commodity.Symbol;
    std::optional<Decimal> rate;
    if (CurrencyEquivalence::AreSame(symbol, currency)) {
      rate = Decimal::One;
    } else {
      if (HasPostingPrices(record)) rate = PostingRates::From(record).GetRate(symbol, currency, {});
      if (!rate && rates != nullptr) rate = rates->GetRate(symbol, currency, record.Date);
    }
    if (rate) {
      total += amount.Amount * *rate;
    } else {
      result.Unpriced.append(symbol);
    }
  }
  result.Value = Money(total, currency);
  return result;
}

Decimal FlowValuation::CalculateValueOrRaw(const Record& record, const Posting& posting,
                                           bool convert, const QString& currency,
                                           const IRateSource* rates) {
  if (convert) return CalculateValue(record, posting, currency, rates).Value.Amount;
  if (!posting.Amount) {
    throw InvalidStateError(
        QStringLiteral("Cannot take the raw amount of a posting without an amount"));
  }
  return posting.Amount->Amount;
}

MixedAmount FlowValuation::InferMissingPostingAmount(const Record& record, const Posting& posting) {
  MixedAmount::Map negated;
  for (const Posting& other : *record.Postings) {
    if (&other == &posting || !other.Amount) continue;
    negated[other.Amount->Commodity] -= other.Amount->Amount;
  }
  return MixedAmount(std::move(negated));
}

}  // namespace quintavel
