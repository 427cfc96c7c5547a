#pragma once

#include <QHash>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/BankRecord.h"

namespace quintavel {

// The signed amount of a bank row (every caller passes: minus Outflow, else Inflow, else 0).
using BankAmountFunction = std::function<Decimal(const BankRecord&)>;

// The bank's booking order of a list of bank rows, reconstructed from their running balances.
// Indices refer to that list.
struct PostingChainResult {
  // Bank-row index to its place in the chain (0 for the first row).
  QHash<int, int> Positions{};
  // The bank-row indices in chain order.
  std::vector<int> Sequence{};
  // +1 or -1: the balance in the journal's terms is RunningBalance * Sign.
  int Sign = 1;
  // The balance (journal terms) before the chain's first row.
  Decimal OpeningBalance{};

  bool operator==(const PostingChainResult&) const = default;
};

// Finds the chain in which each row's balance before it (its running balance minus its amount)
// is the balance after its predecessor. Keeps no state.
class PostingChainReconstructor final {
 public:
  PostingChainReconstructor() = delete;

  // Lists beyond this many rows get no chain: it bounds the work of the review.
  static constexpr int kMaxRows = 5000;

  // Tries both sign conventions; there is a chain only when exactly one of them explains every row
  // that has a running balance. Rows without a running balance never belong to the chain.
  static std::optional<PostingChainResult> Reconstruct(std::span<const BankRecord> rows,
                                                       const BankAmountFunction& amount);

  // Walks from the one row whose balance before it is no other row's balance after it, taking at
  // each step the unplaced row (smallest Order, then smallest index) that starts at the current
  // balance. Fails unless the walk places every row of `balance_indices` (ascending indices of the
  // rows that have a running balance).
  static std::optional<PostingChainResult> TryWalk(std::span<const BankRecord> rows,
                                                   const BankAmountFunction& amount,
                                                   std::span<const int> balance_indices, int sign);
};

}  // namespace quintavel
