#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "Domain/ImportReview/ReviewGroup.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ImportReview/ReviewPeriodViewModel.h"

namespace quintavel {

class ImportReviewRowViewModel;

// The import review's list of periods. A recalculation hands it the new groups; a period that
// still holds the same rows keeps its object (and so its delegate in the view), the list moves to
// the new order with the fewest changes, and a period the user folded stays folded when it comes
// back under the same label.
class ReviewPeriodList final {
 public:
  explicit ReviewPeriodList(QObject* owner);
  ReviewPeriodList(const ReviewPeriodList&) = delete;
  ReviewPeriodList& operator=(const ReviewPeriodList&) = delete;

  ObjectList<ReviewPeriodViewModel>& List() { return list_; }
  const ObjectList<ReviewPeriodViewModel>& List() const { return list_; }
  const QHash<QString, bool>& CollapseStates() const { return collapse_states_; }

  // `groups` cut `rows` into consecutive runs, in order.
  void Show(const std::vector<ReviewGroup>& groups,
            const std::vector<ImportReviewRowViewModel*>& rows, bool has_running_balance);
  // Remembers each shown period's fold, then shows none.
  void Clear();
  // Remembers each shown period's fold by its label.
  void SaveCollapseState();

 private:
  ObjectList<ReviewPeriodViewModel> list_{ObjectListModel::Ownership::Owning};
  QHash<QString, bool> collapse_states_;
};

}  // namespace quintavel
