// The plan over the demo journal: the month, the move-money popup of a category and a group
// being renamed in place.
#include <QQuickItem>

#include "Gallery/ScreenGallery.h"
#include "Ui/ViewModels/Plan/CategoryGroupViewModel.h"
#include "Ui/ViewModels/Plan/CategoryRowViewModel.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"

namespace quintavel::gallery {
namespace {

// The shared pointer from Resolve is gone when this returns, so the raw pointer is good only while
// something else, such as the root, holds the view model.
PlanViewModel* Plan(ShotContext& shot) { return shot.Root.Resolve<PlanViewModel>().get(); }

void ShowPlan(ShotContext& shot) {
  shot.Main.NavigateToPlan();
  shot.Settle();
}

// Groups and categories share one flat list, so the cast picks out the wanted kind. The first
// match in list order is returned, or null when there is none, in which case the shots show the
// plain plan.
template <class Row>
Row* FirstRow(ShotContext& shot) {
  for (QObject* item : Plan(shot)->FlatRows().Items()) {
    if (auto* row = qobject_cast<Row*>(item)) return row;
  }
  return nullptr;
}

QUINTAVEL_GALLERY_SHOTS(PlanShots) {
  return {{QStringLiteral("plan"), ShowPlan},
          {QStringLiteral("plan-move-money"),
           [](ShotContext& shot) {
             ShowPlan(shot);
             if (auto* row = FirstRow<CategoryRowViewModel>(shot)) {
               Plan(shot)->Select(row);
               row->ShowMoveMoneyCommand()->Execute();
             }
             shot.Settle();
           }},
          {QStringLiteral("plan-rename-group"), [](ShotContext& shot) {
             ShowPlan(shot);
             if (auto* group = FirstRow<CategoryGroupViewModel>(shot)) {
               // The rename command takes no row and works on the selection, so the group has to
               // be selected before it runs.
               Plan(shot)->Select(group);
               Plan(shot)->RenameSelectedCommand()->Execute();
             }
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
