#pragma once

#include <QString>

#include "Common/Decimal.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/Services/Pricing/ValuationResult.h"
#include "Domain/ValueObjects/MixedAmount.h"

namespace quintavel {

// What one posting of a record is worth in a reporting currency.
//
// `posting` must be an element of `record.Postings` itself (not a copy): a posting without an
// amount is told apart from the other postings by identity, as two postings may be equal.
class FlowValuation {
 public:
  FlowValuation() = delete;

  // The posting's amount (or, without one, the amount it stands for) converted at the record's
  // date. The record's own "@"/"@@" prices answer first; `rates` (the market rates; may be null)
  // covers the pairs they do not.
  static ConversionResult CalculateValue(const Record& record, const Posting& posting,
                                         const QString& currency, const IRateSource* rates);

  // The converted value when `convert` is true, else the posting's own quantity.
  // InvalidStateError when not converting a posting without an amount.
  static Decimal CalculateValueOrRaw(const Record& record, const Posting& posting, bool convert,
                                     const QString& currency, const IRateSource* rates);

  // The negated sum of every other posting's amount (virtual ones included); empty when none of
  // them has an amount.
  static MixedAmount InferMissingPostingAmount(const Record& record, const Posting& posting);
};

}  // namespace quintavel
