#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/Record.h"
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
  // Absent for BankOnly rows.
  std::optional<Record> OurRecord{};
  // The journal account's text, as given to the reconciliation.
  QString AccountPath{};
  // Explains the classification; absent for Matched rows.
  std::optional<QString> Tooltip{};

  friend bool operator==(const ReviewRow& left, const ReviewRow& right) {
    const bool same_bank_row =
        left.BankRecord == right.BankRecord ||
        (left.BankRecord && right.BankRecord && *left.BankRecord == *right.BankRecord);
    return left.Classification == right.Classification && same_bank_row &&
           left.OurRecord == right.OurRecord && left.AccountPath == right.AccountPath &&
           left.Tooltip == right.Tooltip;
  }
};

// The reconciled rows of one account, in display order.
struct ReviewResult {
  std::vector<ReviewRow> Rows{};
  QString AccountPath{};

  bool operator==(const ReviewResult&) const = default;
};

}  // namespace quintavel
