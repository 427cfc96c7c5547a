#include "Domain/ImportReview/ReviewTally.h"

#include "Domain/ImportReview/ReviewRow.h"

namespace quintavel {

bool ReviewTally::CountsForRunningBalance(const ReviewRow& row) {
  return row.Classification != RecordMergeType::OursOnly && row.BankRecord &&
         !row.BankRecord->IsPending.value_or(false);
}

ReviewTally ReviewTally::Of(std::span<const ReviewRow> rows) {
  ReviewTally tally;
  bool any_counting = false;
  bool all_given = true;
  for (const ReviewRow& row : rows) {
    switch (row.Classification) {
      case RecordMergeType::Matched:
        ++tally.Matched;
        break;
      case RecordMergeType::BankOnly:
        ++tally.New;
        break;
      case RecordMergeType::Conflict:
      case RecordMergeType::OursOnly:
        ++tally.Conflicts;
        break;
      case RecordMergeType::StatusChanged:
        ++tally.StatusChanged;
        break;
    }
    if (!CountsForRunningBalance(row)) continue;
    any_counting = true;
    if (!row.BankRecord->RunningBalance) all_given = false;
  }
  tally.IsBalanceInferred = !(any_counting && all_given);
  return tally;
}

}  // namespace quintavel
