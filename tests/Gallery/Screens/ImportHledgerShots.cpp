// The hledger import: the file choice after a rules import, the account-mapping step over an
// hledger journal whose accounts are partly the demo journal's, and the review it leads to; and
// the account review of a new journal made from that hledger journal.
#include <QFile>
#include <QTemporaryDir>

#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Import/HledgerImportViewModel.h"
#include "Ui/ViewModels/Import/ImportService.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::gallery {
namespace {

QString Write(const QString& name, const QByteArray& bytes) {
  static QTemporaryDir folder;
  const QString path = folder.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  return path;
}

QString SourceJournal() {
  const QDate today = QDate::currentDate();
  QByteArray text;
  const char* payees[] = {"Corner Grocer", "City Transit", "Bookshop", "Pharmacy", "Bakery"};
  for (int i = 0; i < 10; ++i) {
    const QByteArray day = today.addDays(-30 + 3 * i).toString(Qt::ISODate).toLatin1();
    text += day + " " + payees[i % 5] + "\n    Assets:Bank:Checking    $-" +
            QByteArray::number(12 + i) + ".40\n    Expenses:Food\n\n";
  }
  text += today.addDays(-20).toString(Qt::ISODate).toLatin1() +
          " Card payment\n    Liabilities:Visa    $250.00\n    Assets:Bank:Checking\n\n";
  text += today.addDays(-10).toString(Qt::ISODate).toLatin1() +
          " Transfer\n    Assets:Savings    $500.00\n    Assets:Bank:Checking\n";
  return Write(QStringLiteral("household.journal"), text);
}

HledgerImportViewModel* ShowPage(ShotContext& shot) {
  auto service = shot.Root.Resolve<ImportService>();
  service->NavigateToHledgerImportCommand()->Execute();
  return shot.Root.Resolve<HledgerImportViewModel>().get();
}

HledgerImportViewModel* ShowMapping(ShotContext& shot) {
  HledgerImportViewModel* page = ShowPage(shot);
  testing::WaitFor(page->ImportAsync(SourceJournal()));
  if (AccountMappingStepViewModel* step = page->MappingStepViewModel()) {
    // The demo journal's checking account takes the bank account; the rest stay as they are.
    const QStringList names = step->AvailableAccountNames();
    for (const QString& name : names) {
      if (name.contains(u"Checking")) step->Accounts().At(0)->SetTargetAccount(name);
    }
  }
  shot.Settle();
  return page;
}

QUINTAVEL_GALLERY_SHOTS(ImportHledgerShots) {
  return {{QStringLiteral("import-hledger-start"),
           [](ShotContext& shot) {
             HledgerImportViewModel* page = ShowPage(shot);
             testing::WaitFor(page->ImportRulesAsync(
                 Write(QStringLiteral("bank.rules"),
                       "if GROCER\n  account2 Expenses:Food\n\nif %description ^TRANSIT\n"
                       "  account2 Expenses:Transport\n")));
             shot.Settle();
           }},
          {QStringLiteral("import-hledger-mapping"), [](ShotContext& shot) { ShowMapping(shot); }},
          {QStringLiteral("import-hledger-review"),
           [](ShotContext& shot) {
             HledgerImportViewModel* page = ShowMapping(shot);
             if (AccountMappingStepViewModel* step = page->MappingStepViewModel()) {
               testing::WaitFor(step->NextCommand()->ExecuteAsync());
             }
             testing::WaitUntil([page] { return page->IsReviewOpen(); });
             if (ImportReviewViewModel* review = page->ReviewViewModel()) {
               testing::WaitUntil([review] { return !review->IsBusy(); });
             }
             shot.Settle();
           }},
          {QStringLiteral("new-journal-review-accounts"), [](ShotContext& shot) {
             const QStringList paths{
                 "Assets:Bank:Checking", "Assets:Savings", "Equity:Opening Balances",
                 "Liabilities:Visa",     "Cash",           "Tracking:Brokerage"};
             auto service = shot.Root.Resolve<ImportService>();
             service->ShowAccountReview(paths, {"Expenses:Food"}, {}, QStringLiteral("hledger"));
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
