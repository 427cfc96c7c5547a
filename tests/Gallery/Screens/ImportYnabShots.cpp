// The YNAB import wizard over the demo journal: a budget made from the demo's own records, with
// some left as they are, one renamed in YNAB, a few new ones and a changed allocation; the
// mapping step, the YNAB review, the import review it leads to, and the review of a budget that
// brings nothing new.
#include <algorithm>

#include "Domain/Entities/RecordList.h"
#include "Gallery/ScreenGallery.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Import/ImportService.h"
#include "Ui/ViewModels/Import/YnabImportWizardViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::gallery {
namespace {

// std::all_of is true for an empty list, so a record without postings counts as an allocation too.
// Budget therefore checks for an empty list before it touches the first posting.
bool IsAllocation(const Record& record) {
  return std::all_of(record.Postings->begin(), record.Postings->end(),
                     [](const Posting& posting) { return posting.IsVirtual(); });
}

// The demo's records as YNAB would hand them back; `with_news` adds what changed.
YnabImportResult Budget(ShotContext& shot, bool with_news) {
  auto repo = shot.Root.Resolve<RecordRepo>();
  const Result<RecordRepo::SharedRecords> all = testing::WaitFor(repo->GetAllAsync());
  std::vector<Record> records;
  QStringList accounts;
  int transactions = 0;
  bool allocation_changed = false;
  // A failed or null load leaves the list empty, and then no new records are added below either,
  // so the wizard gets a budget with no records and no accounts.
  if (all.IsOk() && all.Value()) {
    for (const Record& record : *all.Value()) {
      const std::optional<AccountPath> primary = record.PrimaryAccount();
      if (IsAllocation(record)) {
        // At most one allocation goes into the budget, the first whose leading posting has an
        // amount. The others, and all of them when with_news is false, are left out.
        if (!with_news || allocation_changed || record.Postings->empty() ||
            !record.Postings->front().Amount) {
          continue;
        }
        std::vector<Posting> postings(record.Postings->begin(), record.Postings->end());
        // Only the first posting is raised, in its own commodity: 100 becomes 125, while the
        // record's other postings keep their amounts. The postings are copied first, so the loaded
        // record stays as it was.
        postings.front().Amount = Money(postings.front().Amount->Amount + Decimal(25),
                                        postings.front().Amount->Commodity);
        records.push_back(record.WithPostings(std::move(postings)));
        allocation_changed = true;
        continue;
      }
      // The text may stand anywhere in the path, so Assets:Checking:Joint would match as well.
      // After twelve kept records the loop goes on without adding more, since an allocation to
      // change may still follow.
      if (!primary || !primary->ToString().contains(u"Checking") || transactions >= 12) continue;
      ++transactions;
      // Each account is listed once, in the order met; the first one also pays for the new records
      // below.
      if (!accounts.contains(primary->ToString())) accounts.append(primary->ToString());
      Record copy = record;
      // The count was raised just above, so 3 means the third kept record. Its payee gains the
      // suffix and its other fields stay equal to the journal's, which makes it a rename and not a
      // new record.
      if (with_news && transactions == 3) copy.Payee = copy.Payee + QStringLiteral(" Ltd");
      records.push_back(copy);
    }
  }
  if (with_news && !records.empty()) {
    const QString checking = accounts.value(0, QStringLiteral("Assets:Checking"));
    const QDate today = QDate::currentDate();
    const char* payees[] = {"Corner Grocer", "City Transit", "Bakery"};
    for (int i = 0; i < 3; ++i) {
      Record news;
      // For i = 0, 1, 2 this gives three days ago, two days ago and yesterday, so the dates move
      // with the day of the run.
      news.Date = today.addDays(-3 + i);
      news.Payee = QString::fromLatin1(payees[i]);
      news.Status = ClearedStatus::Cleared;
      // The two postings cancel out, so each record balances: 14, 17 and 20 dollars leave the
      // checking account and go to groceries.
      records.push_back(news.WithPostings(
          {Posting{.Account = AccountPath(checking, false),
                   .Amount = Money(Decimal(-(14 + 3 * i)), QStringLiteral("$"))},
           Posting{.Account = AccountPath(QStringLiteral("Expenses:Food:Groceries"), false),
                   .Amount = Money(Decimal(14 + 3 * i), QStringLiteral("$"))}}));
    }
  }
  return YnabImportResult(std::move(records), accounts, {});
}

// Starts the import through the service and returns its wizard on the mapping step, or null when
// the service has none. Callers that go on to use the wizard have to allow for null.
YnabImportWizardViewModel* Open(ShotContext& shot, bool with_news) {
  auto service = shot.Root.Resolve<ImportService>();
  testing::WaitFor(
      service->NavigateToYnabReviewAsync(Budget(shot, with_news), YnabImportSource::CsvExport));
  YnabImportWizardViewModel* wizard = service->YnabWizard();
  // The end of the navigation task is not taken to mean that the mapping step is filled, so its
  // own ready flag is awaited before the view settles.
  if (wizard) testing::WaitUntil([wizard] { return wizard->IsMappingStepReady(); });
  shot.Settle();
  return wizard;
}

// Expects the wizard on its mapping step, as Open leaves it, and moves it on with that step's own
// command. A null wizard is let through, so the result of Open can be passed straight in.
void ToYnabReview(ShotContext& shot, YnabImportWizardViewModel* wizard) {
  if (!wizard) return;
  testing::WaitFor(wizard->MappingStep()->NextCommand()->ExecuteAsync());
  testing::WaitUntil([wizard] { return wizard->CurrentStep() == wizard->YnabReview(); });
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(ImportYnabShots) {
  return {{QStringLiteral("import-ynab-mapping"), [](ShotContext& shot) { Open(shot, true); }},
          {QStringLiteral("import-ynab-review"),
           [](ShotContext& shot) {
             YnabImportWizardViewModel* wizard = Open(shot, true);
             ToYnabReview(shot, wizard);
             // The row count is checked before the first row is read. With no budget conflict the
             // step is shown as it stands.
             if (wizard && wizard->YnabReview()->BudgetConflicts().rowCount() > 0) {
               wizard->YnabReview()->BudgetConflicts().At(0)->SetUseYnab(true);
             }
             shot.Settle();
           }},
          {QStringLiteral("import-ynab-review-unchanged"),
           [](ShotContext& shot) { ToYnabReview(shot, Open(shot, false)); }},
          {QStringLiteral("import-ynab-full-review"), [](ShotContext& shot) {
             YnabImportWizardViewModel* wizard = Open(shot, true);
             ToYnabReview(shot, wizard);
             if (!wizard) return;
             wizard->YnabReview()->NextCommand()->Execute();
             // The next step's view model is null until it has been made, and may still be busy
             // after that, hence two waits. The pointer is tested again in between because the
             // result of the first wait is not looked at.
             testing::WaitUntil([wizard] { return wizard->FullReview() != nullptr; });
             if (ImportReviewViewModel* review = wizard->FullReview()) {
               testing::WaitUntil([review] { return !review->IsBusy(); });
             }
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
