#pragma once

#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/ImportReview/BalancedRow.h"
#include "Domain/ImportReview/PostingBatchCarver.h"

namespace quintavel {

// The length of the import review's period headings.
enum class ReviewPeriod {
  Day = 0,
  Week = 1,
  Month = 2,
};

// A part of a period's rows that the bank booked without rows of other dates in between.
struct ReviewBatch {
  std::vector<BalancedRow> Rows{};
  Decimal BankEndBalance{};
  Decimal OurEndBalance{};
  // For a later batch of a period: the rows of other dates the bank booked just before it.
  std::optional<QString> LeadingInterleavedLabel{};
  std::optional<Decimal> LeadingInterleavedAmount{};
  std::vector<PostingInterleavedItem> LeadingInterleavedItems{};

  Decimal Diff() const { return BankEndBalance - OurEndBalance; }

  bool operator==(const ReviewBatch&) const = default;
};

// The rows under one period heading, in display order, cut into batches.
struct ReviewGroup {
  QString Label{};
  std::vector<BalancedRow> Rows{};
  std::vector<ReviewBatch> Batches{};
  Decimal BankEndBalance{};
  Decimal OurEndBalance{};
  // With several batches: the dates of the rows booked between them.
  std::optional<QString> InterleavedDatesLabel{};

  bool IsInterleaved() const { return Batches.size() > 1; }
  Decimal Diff() const { return BankEndBalance - OurEndBalance; }
  bool HasNonMatchedRows() const {
    return std::any_of(Rows.begin(), Rows.end(), [](const BalancedRow& row) {
      return row.Row.Classification != RecordMergeType::Matched;
    });
  }

  bool operator==(const ReviewGroup&) const = default;
};

}  // namespace quintavel
