#include "Domain/ImportReview/PostingChainReconstructor.h"

#include <QSet>
#include <algorithm>
#include <cstddef>

namespace quintavel {

std::optional<PostingChainResult> PostingChainReconstructor::Reconstruct(
    std::span<const BankRecord> rows, const BankAmountFunction& amount) {
  if (rows.empty() || rows.size() > static_cast<std::size_t>(kMaxRows)) return std::nullopt;
  std::vector<int> balance_indices;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].RunningBalance) balance_indices.push_back(static_cast<int>(i));
  }
  if (balance_indices.empty()) return std::nullopt;

  auto positive = TryWalk(rows, amount, balance_indices, 1);
  auto negative = TryWalk(rows, amount, balance_indices, -1);
  // Both conventions explaining the rows leaves the sign undecidable: no chain either.
  if (positive.has_value() == negative.has_value()) return std::nullopt;
  return positive ? std::move(positive) : std::move(negative);
}

std::optional<PostingChainResult> PostingChainReconstructor::TryWalk(
    std::span<const BankRecord> rows, const BankAmountFunction& amount,
    std::span<const int> balance_indices, int sign) {
  const Decimal factor(sign);
  struct Link {
    Decimal before;
    Decimal after;
  };
  QHash<int, Link> links;
  links.reserve(balance_indices.size());
  // Rows keyed by their balance before them, each group in ascending index order.
  QHash<Decimal, std::vector<int>> by_before;
  QSet<Decimal> afters;
  for (const int index : balance_indices) {
    const BankRecord& row = rows[index];
    const Decimal after = *row.RunningBalance * factor;
    const Decimal before = after - amount(row);
    links.insert(index, {before, after});
    by_before[before].push_back(index);
    afters.insert(after);
  }

  std::optional<int> start;
  for (const int index : balance_indices) {
    if (afters.contains(links[index].before)) continue;
    if (start) return std::nullopt;
    start = index;
  }
  if (!start) return std::nullopt;

  // Within a group the walk always takes the first unplaced row by (Order, index), and rows of a
  // group are placed only through this lookup, so a cursor per group is enough.
  for (auto& group : by_before) {
    std::stable_sort(group.begin(), group.end(),
                     [&rows](int left, int right) { return rows[left].Order < rows[right].Order; });
  }
  QHash<Decimal, std::size_t> cursors;

  PostingChainResult result;
  result.Sign = sign;
  result.OpeningBalance = links[*start].before;
  int current = *start;
  while (true) {
    result.Positions.insert(current, static_cast<int>(result.Sequence.size()));
    result.Sequence.push_back(current);
    const Decimal after = links[current].after;
    const auto group = by_before.constFind(after);
    if (group == by_before.constEnd()) break;
    std::size_t& cursor = cursors[after];
    while (cursor < group->size() && result.Positions.contains((*group)[cursor])) ++cursor;
    if (cursor == group->size()) break;
    current = (*group)[cursor];
  }
  if (result.Sequence.size() != balance_indices.size()) return std::nullopt;
  return result;
}

}  // namespace quintavel
