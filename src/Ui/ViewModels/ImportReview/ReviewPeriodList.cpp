/*
 * Reconciles the shown periods with freshly calculated groups. Show saves the folds, picks a kept
 * or new period for each group, and then edits the list in place until it matches. Folds are
 * stored by label and outlive the period objects, so they survive both Clear and the replacement
 * of a period whose rows changed.
 */
#include "Ui/ViewModels/ImportReview/ReviewPeriodList.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Ui/ViewModels/ImportReview/ImportReviewRowViewModel.h"

namespace quintavel {

ReviewPeriodList::ReviewPeriodList(QObject* owner) { list_.setParent(owner); }

void ReviewPeriodList::SaveCollapseState() {
  for (const ReviewPeriodViewModel* period : list_.Typed()) {
    collapse_states_.insert(period->Label(), period->IsCollapsed());
  }
}

void ReviewPeriodList::Clear() {
  SaveCollapseState();
  list_.Clear();
}

void ReviewPeriodList::Show(const std::vector<ReviewGroup>& groups,
                            const std::vector<ImportReviewRowViewModel*>& rows,
                            bool has_running_balance) {
  // This must come before periods are replaced below, since a new period reads its predecessor's
  // fold from the stored states.
  SaveCollapseState();
  QHash<QString, ReviewPeriodViewModel*> shown;
  for (ReviewPeriodViewModel* period : list_.Typed()) shown.insert(period->Label(), period);

  std::vector<ReviewPeriodViewModel*> next;
  next.reserve(groups.size());
  std::size_t offset = 0;
  for (const ReviewGroup& group : groups) {
    // Groups of 3 and 2 rows take [0, 3) and [3, 5); clamping to the row count shortens or empties
    // a slice when there are fewer rows.
    const std::size_t first = std::min(offset, rows.size());
    const std::size_t last = std::min(offset + group.Rows.size(), rows.size());
    offset += group.Rows.size();
    std::vector<ImportReviewRowViewModel*> slice(rows.begin() + static_cast<long>(first),
                                                 rows.begin() + static_cast<long>(last));
    ReviewPeriodViewModel* period = shown.value(group.Label);
    if (period && period->Shows(group, slice)) {
      // Taking the period out keeps a second group with the same label from putting one object in
      // the list twice.
      shown.remove(group.Label);
      period->Refresh(group);
    } else {
      period = new ReviewPeriodViewModel(group, std::move(slice));
      if (const auto stored = collapse_states_.constFind(group.Label);
          stored != collapse_states_.constEnd()) {
        // A remembered fold overrides the one the constructor derived from the group.
        period->SetIsCollapsed(*stored);
      }
    }
    period->SetHasRunningBalance(has_running_balance);
    next.push_back(period);
  }

  // Move the list to `next` with the fewest changes, so kept periods keep their delegates.
  const std::unordered_set<const QObject*> wanted(next.begin(), next.end());
  // Going backwards keeps the indexes still to be visited valid after a removal.
  for (int i = list_.rowCount() - 1; i >= 0; --i) {
    if (!wanted.contains(list_.At(i))) list_.RemoveAt(i);
  }
  // Positions before i are already final, so a kept period that is out of place is found further
  // down and moved up.
  for (int i = 0; i < static_cast<int>(next.size()); ++i) {
    if (i < list_.rowCount() && list_.At(i) == next[static_cast<std::size_t>(i)]) continue;
    const int at = list_.IndexOf(next[static_cast<std::size_t>(i)]);
    if (at >= 0) {
      list_.Move(at, i);
    } else {
      list_.Insert(i, next[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace quintavel
