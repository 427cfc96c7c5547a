// The import review over a two-account import: checking with a row of every class, collapsed
// and open days and a batch divider; savings without the bank's running balances; and the raw
// data the importer worked from over the rows.
#include <QPointer>

#include "Application/Contracts/IAccountRepo.h"
#include "Common/Bus/IBus.h"
#include "Gallery/ScreenGallery.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Ui/Fixtures/ImportReviewAccounts.h"
#include "Ui/Services/Navigator.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::gallery {
namespace {

// The review of the shot being drawn; the next shot's replaces it.
QPointer<ImportReviewViewModel>& Current() {
  static QPointer<ImportReviewViewModel> review;
  return review;
}

ImportReviewViewModel* ShowReview(ShotContext& shot, bool with_raw_data = false) {
  delete Current().data();
  auto* review = new ImportReviewViewModel(
      testing::import_review::TwoAccounts(),
      ImportReviewServices{shot.Root.Resolve<RecordRepo>(), shot.Root.Resolve<IAccountRepo>(),
                           shot.Root.Resolve<IBus>(), nullptr, nullptr, nullptr, nullptr},
      &shot.Main);
  if (with_raw_data) {
    review->AddRawDataTab(
        {QStringLiteral("statement.csv"), QStringLiteral("Date,Payee,Amount,Balance\n"
                                                         "2024-03-01,Payroll,1500.00,2500.00\n"
                                                         "2024-03-02,Electric Co,-85.40,2414.60\n"
                                                         "2024-03-05,Fuel Stop,-42.50,2372.10\n")});
    review->AddRawDataTab({QStringLiteral("Bank records"), QStringLiteral("[]")});
  }
  Current() = review;
  shot.Main.GetNavigator()->SetCurrentView(review);
  shot.Settle();
  return review;
}

QUINTAVEL_GALLERY_SHOTS(ImportReviewShots) {
  return {{QStringLiteral("import-review-checking"), [](ShotContext& shot) { ShowReview(shot); }},
          {QStringLiteral("import-review-savings"),
           [](ShotContext& shot) {
             ImportReviewViewModel* review = ShowReview(shot);
             review->NextOrApplyCommand()->Execute();
             shot.Settle();
           }},
          {QStringLiteral("import-review-raw-data"), [](ShotContext& shot) {
             ImportReviewViewModel* review = ShowReview(shot, true);
             review->ToggleRawDataCommand()->Execute();
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
