// The history screen over the demo journal's repository: the commits with the diff of one, and
// the restore button waiting for its second press.
#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/History/HistoryViewModel.h"

namespace quintavel::gallery {
namespace {

HistoryViewModel* History(ShotContext& shot) { return shot.Root.Resolve<HistoryViewModel>().get(); }

// Shows the section and selects the commit `index` rows below the newest, with its diff.
void ShowCommit(ShotContext& shot, int index) {
  shot.Main.NavigateToHistory();
  HistoryViewModel* history = History(shot);
  testing::WaitUntil(
      [history] { return !history->IsLoading() && history->Commits().rowCount() > 0; });
  if (history->Commits().rowCount() > index) {
    history->SetSelectedCommit(history->Commits().At(index));
    testing::WaitUntil([history] { return !history->IsDiffLoading(); });
  }
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(HistoryShots) {
  return {{QStringLiteral("history"), [](ShotContext& shot) { ShowCommit(shot, 1); }},
          {QStringLiteral("history-restore"), [](ShotContext& shot) {
             ShowCommit(shot, 2);
             testing::WaitFor(History(shot)->RestoreSelectedAsync());
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
