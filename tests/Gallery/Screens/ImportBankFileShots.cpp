// The bank-file import: a CSV statement with its column map, an OFX statement's line, and the
// review of a CSV statement embedded in the page. The statements are written for the demo
// journal's checking account and picked through the desktop picker.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Gallery/ScreenGallery.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Support/WaitFor.h"
#include "Ui/Services/Navigator.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::gallery {
namespace {

QString Statement(const QString& name, const QByteArray& bytes) {
  static QTemporaryDir folder;
  const QString path = folder.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  return path;
}

QString CheckingStatement() {
  const QDate today = QDate::currentDate();
  QByteArray text = "Posted Date,Description,Debit,Credit,Category,Balance\n";
  for (int i = 0; i < 12; ++i) {
    const QDate day = today.addDays(-40 + 3 * i);
    text += day.toString(Qt::ISODate).toLatin1() +
            (i % 3 == 0 ? ",PAYROLL DEPOSIT,,1850.00,Income,"
                        : ",CARD PURCHASE " + QByteArray::number(i) + ",42.1" +
                              QByteArray::number(i) + ",,Shopping,") +
            "\n";
  }
  return Statement(QStringLiteral("checking.csv"), text);
}

// Picks `path` on the bank-file screen, shown the way the import menu shows it.
BankFileImportViewModel* Pick(ShotContext& shot, const QString& path) {
  auto dialogs = shot.Root.Resolve<DesktopDialogService>();
  dialogs->SetFilePicker(
      [path](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        co_return PickedLocation{.Path = path};
      });
  auto wizard = shot.Root.Resolve<BankFileImportViewModel>();
  // The wizard is one for the program's life: an earlier shot's review goes first.
  wizard->CloseReview();
  wizard->Reset();
  Navigator* navigator = shot.Main.GetNavigator();
  navigator->SetCurrentView(wizard.get());
  navigator->SetTitle(QStringLiteral("Import"));
  navigator->SetCurrentSection(Navigator::kHome);
  testing::WaitFor(wizard->SelectFileCommand()->ExecuteAsync());
  const QStringList accounts = wizard->AvailableAccountNames();
  QString account = accounts.isEmpty() ? QStringLiteral("Assets:Checking") : accounts.first();
  for (const QString& name : accounts) {
    if (name.contains(u"Checking")) account = name;
  }
  wizard->SetDefaultAccount(account);
  shot.Settle();
  return wizard.get();
}

QUINTAVEL_GALLERY_SHOTS(ImportBankFileShots) {
  return {{QStringLiteral("import-bank-file-csv"),
           [](ShotContext& shot) { Pick(shot, CheckingStatement()); }},
          {QStringLiteral("import-bank-file-ofx"),
           [](ShotContext& shot) {
             const QString path = Statement(
                 QStringLiteral("bank.qfx"),
                 "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM>"
                 "<ACCTID>123456</BANKACCTFROM><BANKTRANLIST>\n"
                 "<STMTTRN><DTPOSTED>20240301<TRNAMT>-12.50<FITID>F1<NAME>Coffee</STMTTRN>\n"
                 "<STMTTRN><DTPOSTED>20240302<TRNAMT>20.00<FITID>F2<NAME>Refund</STMTTRN>\n"
                 "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
             Pick(shot, path);
           }},
          // A column box opened on its current row, "(Not mapped)": the file has no category.
          {QStringLiteral("import-bank-file-column-open"),
           [](ShotContext& shot) {
             Pick(shot, Statement(QStringLiteral("plain.csv"),
                                  "Date,Description,Amount\n2024-03-01,Coffee,-4.50\n"));
             shot.Click(QStringLiteral("CategoryColumnChoice"));
           },
           {GalleryWidth::Desktop}},
          {QStringLiteral("import-bank-file-review"), [](ShotContext& shot) {
             BankFileImportViewModel* wizard = Pick(shot, CheckingStatement());
             testing::WaitFor(wizard->GoNextCommand()->ExecuteAsync());
             if (ImportReviewViewModel* review = wizard->ReviewViewModel()) {
               testing::WaitUntil([review] { return !review->IsBusy(); });
             }
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
