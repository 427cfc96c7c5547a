#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Common/OutOfLine.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ImportReview/ReviewChoices.h"

namespace quintavel {

// One row of the import review.
//
// The bank row is shared rather than copied: the posting chain tells rows apart by the bank row
// object they hold, since two bank rows can be equal in every field. Equality compares the bank
// rows by value.
struct ReviewRow {
  RecordMergeType Classification = RecordMergeType::Matched;
  // Null for OursOnly rows.
  std::shared_ptr<const quintavel::BankRecord> BankRecord{};
  // Absent for BankOnly rows. Out of line, so that code that only passes rows on does not need
  // the record type (making, copying or destroying a row does); a default member initializer
  // would need it wherever this header is read.
  OutOfLine<Record> OurRecord;
  // The journal account's text, as given to the reconciliation.
  QString AccountPath{};
  // Explains the classification; absent for Matched rows.
  std::optional<QString> Tooltip{};

  friend bool operator==(const ReviewRow& left, const ReviewRow& right);
};

// The reconciled rows of one account, in display order.
struct ReviewResult {
  std::vector<ReviewRow> Rows{};
  QString AccountPath{};

  bool operator==(const ReviewResult&) const = default;
};

}  // namespace quintavel
