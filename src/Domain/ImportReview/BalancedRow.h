#pragma once

#include <optional>

#include "Common/Decimal.h"
#include "Domain/ImportReview/ReviewRow.h"

namespace quintavel {

// A review row with the account's running balances after it: the bank's (in the journal's sign)
// and the journal's as it will be once the user's choices are applied.
struct BalancedRow {
  // No default member initializer: that would need the record type wherever this header is read.
  ReviewRow Row;
  // The row's bank amount; 0 without a bank row and for a pair whose journal record lies before
  // the bank data.
  Decimal BankAmount{};
  // What the journal will hold for this row on the account; absent when it contributes nothing.
  std::optional<Decimal> ResolvedOurAmount{};
  Decimal BankBalance{};
  Decimal OurBalance{};

  Decimal Diff() const { return BankBalance - OurBalance; }

  bool operator==(const BalancedRow&) const = default;
};

}  // namespace quintavel
