#include "Domain/Services/Pricing/FlowValuation.h"

#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/CompositeRateSource.h"
#include "Domain/Services/Pricing/PostingRates.h"

namespace quintavel {

ConversionResult FlowValuation::CalculateValue(const Record& record, const Posting& posting,
                                               const QString& currency, const IRateSource* rates) {
  const PostingRates own = PostingRates::From(record);
  const CompositeRateSource both({&own, rates});
  const IRateSource& source = rates != nullptr ? static_cast<const IRateSource&>(both) : own;
  const MixedAmount amount =
      posting.Amount
          ? MixedAmount(MixedAmount::Map{{posting.Amount->Commodity, posting.Amount->Amount}})
          : InferMissingPostingAmount(record, posting);
  return ValuationResult::Convert(amount, currency, source, record.Date);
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
