#pragma once

#include <QHash>
#include <optional>
#include <span>

#include "Domain/Entities/BankRecord.h"
#include "Domain/ImportReview/PostingChainReconstructor.h"

namespace quintavel {

struct ReviewRow;

// The place of review rows in the posting chain of their bank rows, for ordering rows of one date.
struct PostingChainKey {
  std::optional<PostingChainResult> ChainResult{};
  // Bank row, by object identity (two rows can be equal in every field), to its index in the list
  // the chain was built from.
  QHash<const BankRecord*, int> BankIndex{};

  // The chain over the bank rows of `rows` that are not OursOnly, in the order given.
  static PostingChainKey Build(std::span<const ReviewRow> rows, const BankAmountFunction& amount);

  // The row's place in the chain; the largest integer for a row outside it.
  int KeyFor(const ReviewRow& row) const;
};

}  // namespace quintavel
