#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/ImportReview/PostingChainReconstructor.h"

namespace quintavel {

// A bank row of another date that the bank booked between two batches of one date.
struct PostingInterleavedItem {
  QDate Date{};
  QString Payee{};
  // Signed.
  Decimal Amount{};

  bool operator==(const PostingInterleavedItem&) const = default;
};

// A run of chained bank rows of one date.
struct PostingBatch {
  QDate Date{};
  // Bank-row indices (into the chain's list) in chain order.
  std::vector<int> ChainIndices{};
  // The bank balance (journal terms) before the batch's first row.
  Decimal StartOfBatchBalance{};
  // For a later batch of a date: the dates of the rows booked since the previous batch of that
  // date, their absolute amounts summed, and the rows themselves.
  std::optional<QString> LeadingInterleavedLabel{};
  std::optional<Decimal> LeadingInterleavedAmount{};
  std::vector<PostingInterleavedItem> LeadingInterleavedItems{};

  bool operator==(const PostingBatch&) const = default;
};

// Cuts a posting chain into batches of one date. Keeps no state.
class PostingBatchCarver final {
 public:
  PostingBatchCarver() = delete;

  // A run of consecutive chain rows of one date: bank-row indices in chain order.
  using Run = std::vector<int>;

  // What BuildInterleavedMetadata gives a batch.
  struct InterleavedMetadata {
    QString Label;
    Decimal Amount;
    std::vector<PostingInterleavedItem> Items;
  };

  // The batches in chain order; none for an empty chain.
  static std::vector<PostingBatch> Carve(const PostingChainResult& chain,
                                         std::span<const BankRecord> rows,
                                         const BankAmountFunction& amount);

  // The chain's sequence cut wherever the date changes.
  static std::vector<Run> CarveSameDateRuns(std::span<const int> sequence,
                                            std::span<const BankRecord> rows);
  static std::vector<PostingBatch> BuildBatches(std::span<const Run> runs,
                                                const PostingChainResult& chain,
                                                std::span<const BankRecord> rows,
                                                const BankAmountFunction& amount);
  // The nearest run before run `k` whose first row has run k's date.
  static std::optional<int> TryFindPriorSameDateBatch(std::span<const Run> runs, int k,
                                                      std::span<const BankRecord> rows);
  // The rows of the runs strictly between `from` and `to`, in chain order.
  static InterleavedMetadata BuildInterleavedMetadata(std::span<const Run> runs, int from, int to,
                                                      std::span<const BankRecord> rows,
                                                      const BankAmountFunction& amount);
  // The distinct dates as "Mar 3", "Mar 3–9" or "Mar 30–Apr 2" (English month names); "" for none.
  static QString FormatDateLabel(std::span<const QDate> dates);
};

}  // namespace quintavel
