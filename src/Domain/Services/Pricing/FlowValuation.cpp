#include "Domain/Services/Pricing/FlowValuation.h"

#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/CompositeRateSource.h"
#include "Domain/Services/Pricing/PostingRates.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

// CurrencyEquivalence::AreSame, remembered for the last pair asked on this thread: a report asks
// it of every posting, nearly always with the same two texts.
bool SameCurrency(const QString& symbol, const QString& currency) {
  thread_local QString last_symbol;
  thread_local QString last_currency;
  thread_local bool last_same = false;
  thread_local bool asked = false;
  if (!asked || symbol != last_symbol || currency != last_currency) {
    asked = true;
    last_same = CurrencyEquivalence::AreSame(symbol, currency);
    last_symbol = symbol;
    last_currency = currency;
  }
  return last_same;
}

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
    if (SameCurrency(symbol, currency)) {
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
