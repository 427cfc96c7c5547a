#include "Domain/ImportReview/PostingBatchCarver.h"

#include <QLocale>
#include <algorithm>

namespace quintavel {

std::vector<PostingBatch> PostingBatchCarver::Carve(const PostingChainResult& chain,
                                                    std::span<const BankRecord> rows,
                                                    const BankAmountFunction& amount) {
  if (chain.Sequence.empty()) return {};
  const std::vector<Run> runs = CarveSameDateRuns(chain.Sequence, rows);
  return BuildBatches(runs, chain, rows, amount);
}

std::vector<PostingBatchCarver::Run> PostingBatchCarver::CarveSameDateRuns(
    std::span<const int> sequence, std::span<const BankRecord> rows) {
  std::vector<Run> runs;
  for (const int index : sequence) {
    if (runs.empty() || rows[runs.back().front()].Date != rows[index].Date) runs.emplace_back();
    runs.back().push_back(index);
  }
  return runs;
}

std::vector<PostingBatch> PostingBatchCarver::BuildBatches(std::span<const Run> runs,
                                                           const PostingChainResult& chain,
                                                           std::span<const BankRecord> rows,
                                                           const BankAmountFunction& amount) {
  std::vector<PostingBatch> batches;
  batches.reserve(runs.size());
  for (int k = 0; k < static_cast<int>(runs.size()); ++k) {
    const BankRecord& first = rows[runs[k].front()];
    PostingBatch batch;
    batch.Date = first.Date;
    batch.ChainIndices = runs[k];
    batch.StartOfBatchBalance =
        k == 0 ? chain.OpeningBalance : *first.RunningBalance * Decimal(chain.Sign) - amount(first);
    if (k > 0) {
      if (const auto prior = TryFindPriorSameDateBatch(runs, k, rows)) {
        InterleavedMetadata metadata = BuildInterleavedMetadata(runs, *prior, k, rows, amount);
        batch.LeadingInterleavedLabel = std::move(metadata.Label);
        batch.LeadingInterleavedAmount = metadata.Amount;
        batch.LeadingInterleavedItems = std::move(metadata.Items);
      }
    }
    batches.push_back(std::move(batch));
  }
  return batches;
}

std::optional<int> PostingBatchCarver::TryFindPriorSameDateBatch(std::span<const Run> runs, int k,
                                                                 std::span<const BankRecord> rows) {
  const QDate date = rows[runs[k].front()].Date;
  for (int j = k - 1; j >= 0; --j) {
    if (rows[runs[j].front()].Date == date) return j;
  }
  return std::nullopt;
}

PostingBatchCarver::InterleavedMetadata PostingBatchCarver::BuildInterleavedMetadata(
    std::span<const Run> runs, int from, int to, std::span<const BankRecord> rows,
    const BankAmountFunction& amount) {
  InterleavedMetadata metadata;
  std::vector<QDate> dates;
  for (int j = from + 1; j < to; ++j) {
    for (const int index : runs[j]) {
      const BankRecord& row = rows[index];
      const Decimal signed_amount = amount(row);
      metadata.Items.push_back({row.Date, row.Payee, signed_amount});
      metadata.Amount += signed_amount.Abs();
      dates.push_back(row.Date);
    }
  }
  metadata.Label = FormatDateLabel(dates);
  return metadata;
}

QString PostingBatchCarver::FormatDateLabel(std::span<const QDate> dates) {
  std::vector<QDate> distinct(dates.begin(), dates.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if (distinct.empty()) return QString();
  // The labels name dates in English whatever the user's locale.
  const QLocale invariant = QLocale::c();
  const QDate& first = distinct.front();
  const QDate& last = distinct.back();
  const QString first_text = invariant.toString(first, QStringLiteral("MMM d"));
  if (distinct.size() == 1) return first_text;
  // Same month number (the year is not compared): the last date shows its day alone.
  if (first.month() == last.month()) {
    return first_text + QChar(0x2013) + QString::number(last.day());
  }
  return first_text + QChar(0x2013) + invariant.toString(last, QStringLiteral("MMM d"));
}

}  // namespace quintavel
