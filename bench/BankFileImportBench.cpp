// The bank-file import from the pick of a file to the review shown: a CSV statement of 5,000 rows
// against a loaded journal of 100,000 records of the account (the header read and the columns
// guessed, every row parsed, the review's input built, the file read again for the raw data, and
// the review reconciled on the thread pool until it is idle).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "Application/Contracts/IDialogService.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/CsvImporter.h"
#include "Infrastructure/Import/OfxImporter.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {
namespace {

constexpr int kRecords = 100'000;
constexpr int kRows = 5'000;

// RunToEnd wants a value.
QCoro::Task<bool> Done(QCoro::Task<> task) {
  co_await std::move(task);
  co_return true;
}

class OnePath final : public IDialogService {
 public:
  explicit OnePath(QString path) : path_(std::move(path)) {}
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFileAsync(QString, QStringList,
                                                                   std::optional<QString>,
                                                                   CancellationToken) override {
    co_return std::optional<PickedLocation>(PickedLocation{.Path = path_});
  }
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFolderAsync(QString,
                                                                     CancellationToken) override {
    co_return std::optional<PickedLocation>();
  }

 private:
  QString path_;
};

// Ten years of a busy checking account; the statement holds its last 4,500 records, a day later
// for a third of them, and 500 rows the journal does not have.
struct Setup {
  QTemporaryDir folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<CurrencyFormatter> formatter = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<JournalRepo> journal = std::make_shared<JournalRepo>(files, bus);
  std::shared_ptr<const JournalSerializer> serializer =
      std::make_shared<JournalSerializer>(formatter);
  std::shared_ptr<RecordRepo> records =
      std::make_shared<RecordRepo>(journal, files, serializer, bus);
  std::shared_ptr<AccountRepo> accounts =
      std::make_shared<AccountRepo>(journal, files, serializer, records, bus);
  std::shared_ptr<SyncConfigRepo> config;
  std::shared_ptr<RulesRepo> rules;
  QString statement;

  Setup() {
    config = std::make_shared<SyncConfigRepo>(
        [this] { return journal->MainJournalPath().value_or(QString()); }, files);
    rules = std::make_shared<RulesRepo>(journal, files, config);
    QByteArray text = "account Assets:Bank:Checking\naccount Expenses:Food\n\n";
    QByteArray csv = "Date,Description,Amount\n";
    const QDate first(2015, 1, 1);
    for (int i = 0; i < kRecords; ++i) {
      const QByteArray date = first.addDays(i / 27).toString(Qt::ISODate).toLatin1();
      const QByteArray amount = QByteArray::number(-(i % 9000 + 100) / 100.0, 'f', 2);
      text += date + " Payee " + QByteArray::number(i % 400) + "\n    Assets:Bank:Checking    $" +
              amount + "\n    Expenses:Food\n\n";
      if (i >= kRecords - 4'500) {
        const QByteArray bank_date =
            first.addDays(i / 27 + (i % 3 == 0 ? 1 : 0)).toString(Qt::ISODate).toLatin1();
        csv += bank_date + ",Payee " + QByteArray::number(i % 400) + "," + amount + "\n";
      }
    }
    for (int i = 0; i < kRows - 4'500; ++i) {
      csv += first.addDays((kRecords - 1) / 27).toString(Qt::ISODate).toLatin1() + ",New " +
             QByteArray::number(i) + ",-1." + QByteArray::number(10 + i % 90) + "\n";
    }
    const QString main = folder.filePath(QStringLiteral("main.journal"));
    QFile journal_file(main);
    if (journal_file.open(QIODevice::WriteOnly)) journal_file.write(text);
    journal_file.close();
    statement = folder.filePath(QStringLiteral("checking.csv"));
    QFile csv_file(statement);
    if (csv_file.open(QIODevice::WriteOnly)) csv_file.write(csv);
    csv_file.close();
    RunToEnd(journal->LoadAsync(main));
  }
};

void BM_BankFileImportPickToReview(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    BankFileImportViewModel wizard(
        std::make_shared<CsvImporter>(setup.files), std::make_shared<OfxImporter>(setup.files),
        std::make_shared<OnePath>(setup.statement),
        ImportReviewServices{setup.records, setup.accounts, setup.bus, setup.formatter, setup.rules,
                             setup.config, setup.files});
    RunToEnd(Done(wizard.SelectFileCommand()->ExecuteAsync()));
    wizard.SetDefaultAccount(QStringLiteral("Assets:Bank:Checking"));
    RunToEnd(Done(wizard.GoNextCommand()->ExecuteAsync()));
    ImportReviewViewModel* review = wizard.ReviewViewModel();
    if (review == nullptr) {
      state.SkipWithError(wizard.ErrorMessageText().toStdString().c_str());
      return;
    }
    while (review->IsBusy()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::yieldCurrentThread();
    }
    state.counters["rows"] = review->Rows().rowCount();
  }
}
BENCHMARK(BM_BankFileImportPickToReview)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quintavel
