#include "Domain/ImportReview/PostingChainKey.h"

#include <limits>
#include <vector>

#include "Domain/ImportReview/ReviewRow.h"

namespace quintavel {

PostingChainKey PostingChainKey::Build(std::span<const ReviewRow> rows,
                                       const BankAmountFunction& amount) {
  PostingChainKey key;
  std::vector<const BankRecord*> bank_rows;
  for (const ReviewRow& row : rows) {
    if (row.Classification == RecordMergeType::OursOnly || !row.BankRecord) continue;
    bank_rows.push_back(row.BankRecord.get());
  }
  for (std::size_t i = 0; i < bank_rows.size(); ++i) {
    key.BankIndex.insert(bank_rows[i], static_cast<int>(i));
  }
  // A longer list gets no chain anyway; spare the copy.
  if (!bank_rows.empty() && bank_rows.size() <= PostingChainReconstructor::kMaxRows) {
    std::vector<BankRecord> copies;
    copies.reserve(bank_rows.size());
    for (const BankRecord* row : bank_rows) copies.push_back(*row);
    key.ChainResult = PostingChainReconstructor::Reconstruct(copies, amount);
  }
  return key;
}

int PostingChainKey::KeyFor(const ReviewRow& row) const {
  constexpr int kNone = std::numeric_limits<int>::max();
  if (!ChainResult || !row.BankRecord) return kNone;
  const auto index = BankIndex.constFind(row.BankRecord.get());
  if (index == BankIndex.constEnd()) return kNone;
  return ChainResult->Positions.value(*index, kNone);
}

}  // namespace quintavel
