#pragma once

#include <span>

namespace quintavel {

struct ReviewRow;

// The import review's counters of one account's rows, and whether the bank gave the running
// balance itself or the review infers it.
struct ReviewTally {
  int Matched = 0;
  int New = 0;
  // Conflicts and journal-only rows: both ask the user to choose.
  int Conflicts = 0;
  int StatusChanged = 0;
  // True unless every settled bank row carries the bank's running balance (and there is one).
  bool IsBalanceInferred = true;

  bool operator==(const ReviewTally&) const = default;

  static ReviewTally Of(std::span<const ReviewRow> rows);
  // The bank's running balance counts on rows that carry a settled bank row; journal-only rows
  // and pending bank rows have none to give.
  static bool CountsForRunningBalance(const ReviewRow& row);
};

}  // namespace quintavel
