/*
 * Presents one period of the review: its balances, summary, fold and the batches that cut its rows
 * into runs. The row list is filled at construction and stays as it is; when a recalculation
 * yields the same rows, Shows confirms it and Refresh takes over the new balances and
 * interleaving, raising notices for what differs. Batches are rebuilt as a whole, and only if
 * their cut or dividers changed. Changing the fold or the running balance flag goes through
 * SetProperty.
 */
#include "Ui/ViewModels/ImportReview/ReviewPeriodViewModel.h"

#include <QStringList>
#include <algorithm>
#include <utility>

#include "Domain/Entities/Record.h"
#include "Domain/ImportReview/ImportReviewCalculator.h"

namespace quintavel {
namespace {

// Two batches show alike when they cut the same rows and carry the same divider.
bool SameShape(const ReviewBatch& a, const ReviewBatch& b) {
  // Row counts are enough here because Refresh compares batches over the same ordered rows: equal
  // counts at each position mean equal cuts.
  return a.Rows.size() == b.Rows.size() && a.LeadingInterleavedLabel == b.LeadingInterleavedLabel &&
         a.LeadingInterleavedItems == b.LeadingInterleavedItems;
}

}  // namespace

// A period starts folded only when it has no unmatched rows and its balance difference is zero, so
// anything needing attention starts open.
ReviewPeriodViewModel::ReviewPeriodViewModel(const ReviewGroup& group,
                                             std::vector<ImportReviewRowViewModel*> rows,
                                             QObject* parent)
    : ViewModelBase(parent),
      label_(group.Label),
      bank_end_balance_(group.BankEndBalance),
      our_end_balance_(group.OurEndBalance),
      interleaved_dates_(group.InterleavedDatesLabel),
      summary_text_(BuildSummaryText(group)),
      is_collapsed_(!group.HasNonMatchedRows() && group.Diff().IsZero()) {
  period_rows_.setParent(this);
  period_rows_.Reset(std::move(rows));
  // The rows must be in place first, because MakeBatches slices period_rows_ rather than taking
  // them as an argument.
  batches_ = MakeBatches(group);
}

// Batches of 2 and 3 rows over five rows get [0, 2) and [2, 5). The bounds are clamped, so a batch
// reaching past the last row gets a shorter or empty slice. Each new batch is parented to this
// period, which deletes it at the latest when it is destroyed itself.
std::vector<ReviewBatchViewModel*> ReviewPeriodViewModel::MakeBatches(const ReviewGroup& group) {
  // The group's rows come in order and its batches cut them into consecutive runs.
  const std::vector<ImportReviewRowViewModel*> rows = period_rows_.Typed();
  std::vector<ReviewBatchViewModel*> batches;
  std::size_t next = 0;
  for (const ReviewBatch& batch : group.Batches) {
    const std::size_t first = std::min(next, rows.size());
    const std::size_t last = std::min(next + batch.Rows.size(), rows.size());
    batches.push_back(new ReviewBatchViewModel(
        batch,
        std::vector<ImportReviewRowViewModel*>(rows.begin() + static_cast<long>(first),
                                               rows.begin() + static_cast<long>(last)),
        this));
    next += batch.Rows.size();
  }
  return batches;
}

// The total always leads, even at zero, and kinds without rows are left out. Five rows with three
// matched, one bank only and one ours only give "5 records, 3 matched, 1 new, 1 conflict".
QString ReviewPeriodViewModel::BuildSummaryText(const ReviewGroup& group) {
  int matched = 0;
  int added = 0;
  int conflicts = 0;
  int updated = 0;
  for (const BalancedRow& row : group.Rows) {
    switch (row.Row.Classification) {
      case RecordMergeType::Matched:
        ++matched;
        break;
      case RecordMergeType::BankOnly:
        ++added;
        break;
      case RecordMergeType::Conflict:
      // Rows found only on our side count as conflicts, not as a kind of their own.
      case RecordMergeType::OursOnly:
        ++conflicts;
        break;
      case RecordMergeType::StatusChanged:
        ++updated;
        break;
    }
  }
  const std::size_t count = group.Rows.size();
  QStringList parts{QString::number(count) + u' ' +
                    (count == 1 ? QStringLiteral("record") : QStringLiteral("records"))};
  if (matched > 0) parts.append(QString::number(matched) + QStringLiteral(" matched"));
  if (added > 0) parts.append(QString::number(added) + QStringLiteral(" new"));
  if (conflicts > 0) parts.append(QString::number(conflicts) + QStringLiteral(" conflict"));
  if (updated > 0) parts.append(QString::number(updated) + QStringLiteral(" updated"));
  return parts.join(QStringLiteral(", "));
}

// Rows are compared by pointer and in order, so equal content in a different row object does not
// count as the same. The size check also keeps std::equal from running past the end of the shown
// rows.
bool ReviewPeriodViewModel::Shows(const ReviewGroup& group,
                                  const std::vector<ImportReviewRowViewModel*>& rows) const {
  if (group.Label != label_ || rows.size() != period_rows_.Items().size()) return false;
  return std::equal(rows.begin(), rows.end(), period_rows_.Items().begin(),
                    [](const ImportReviewRowViewModel* a, const QObject* b) { return a == b; });
}

// Call this only after Shows has returned true for the group, as the label and the row list are
// left untouched and new batches are cut from the existing rows.
void ReviewPeriodViewModel::Refresh(const ReviewGroup& group) {
  // Both derived values are read before the balances are set, so that their notices go out only
  // when the results differ.
  const Decimal old_diff = Diff();
  const bool old_discrepancy = HasDiscrepancy();
  SetProperty(bank_end_balance_, group.BankEndBalance, QStringLiteral("BankEndBalance"));
  SetProperty(our_end_balance_, group.OurEndBalance, QStringLiteral("OurEndBalance"));
  if (Diff() != old_diff) OnPropertyChanged(QStringLiteral("Diff"));
  if (HasDiscrepancy() != old_discrepancy) OnPropertyChanged(QStringLiteral("HasDiscrepancy"));

  const bool same_batches =
      group.Batches.size() == batches_.size() &&
      std::equal(group.Batches.begin(), group.Batches.end(), batches_.begin(),
                 [](const ReviewBatch& batch, const ReviewBatchViewModel* shown) {
                   return SameShape(batch, shown->Batch());
                 });
  const bool dates_changed = interleaved_dates_ != group.InterleavedDatesLabel;
  // The dates are replaced before the batch notices, so a listener that reads the tooltip then
  // already gets the new ones.
  interleaved_dates_ = group.InterleavedDatesLabel;
  if (!same_batches) {
    const bool was_interleaved = IsInterleaved();
    OnPropertyChanging(QStringLiteral("Batches"));
    // MakeBatches runs before batches_ is overwritten, and the old batches are kept aside so they
    // can be released after the change is announced.
    std::vector<ReviewBatchViewModel*> old = std::exchange(batches_, MakeBatches(group));
    OnPropertyChanged(QStringLiteral("Batches"));
    // Deletion waits for the event loop, since the view may still be using the old batches while
    // it handles the notice.
    for (ReviewBatchViewModel* batch : old) batch->deleteLater();
    if (IsInterleaved() != was_interleaved) OnPropertyChanged(QStringLiteral("IsInterleaved"));
  }
  // The tooltip depends on both the number of batches and the dates, so a change in either one
  // announces it.
  if (!same_batches || dates_changed) OnPropertyChanged(QStringLiteral("InterleavedTooltip"));
}

std::optional<QString> ReviewPeriodViewModel::InterleavedTooltip() const {
  // A single batch has no breaks to explain, so dates alone give no tooltip.
  if (batches_.size() <= 1 || !interleaved_dates_) return std::nullopt;
  return QStringLiteral("The bank posted ") + *interleaved_dates_ +
         QStringLiteral(" transactions between rows of this day. See the breaks below.");
}

std::optional<QString> ReviewPeriodViewModel::LabelTooltipOrNone() const {
  // Only labels containing "-W" are treated as weeks; others have no tooltip.
  if (!label_.contains(QStringLiteral("-W"))) return std::nullopt;
  return ImportReviewCalculator::GetWeekTooltip(label_);
}

void ReviewPeriodViewModel::SetHasRunningBalance(bool value) {
  // The discrepancy is read on both sides of the change, because switching the flag can alter it.
  const bool old_discrepancy = HasDiscrepancy();
  if (!SetProperty(has_running_balance_, value, QStringLiteral("HasRunningBalance"))) return;
  if (HasDiscrepancy() != old_discrepancy) OnPropertyChanged(QStringLiteral("HasDiscrepancy"));
}

void ReviewPeriodViewModel::SetIsCollapsed(bool collapsed) {
  SetProperty(is_collapsed_, collapsed, QStringLiteral("IsCollapsed"));
}

Command* ReviewPeriodViewModel::ToggleCollapseCommand() {
  // The command reads the fold when it runs, so each run flips the current state, including one
  // restored by the list.
  return EnsureCommand(toggle_collapse_command_, [this] { SetIsCollapsed(!is_collapsed_); });
}

}  // namespace quintavel
