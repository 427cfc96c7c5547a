#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IHledgerImportService.h"
#include "Application/Contracts/IJournalService.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/TaskCompletionSource.h"
#include "Domain/Entities/Record.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Import/CsvImporter.h"
#include "Infrastructure/Import/OfxImporter.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/WaitFor.h"
#include "Ui/Services/Navigator.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/Import/HledgerImportViewModel.h"
#include "Ui/ViewModels/Import/ImportService.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel::testing {

// The hledger reader the import screens use, made in a source file so that the screens' tests
// need not parse the parser's header.
std::shared_ptr<IHledgerImportService> MakeHledgerReader(std::shared_ptr<IFileSystem> files);

// Every account's balance as hledger reports it for the journal at `path`.
inline QMap<QString, QString> HledgerBalances(const QString& path) {
  QProcess hledger;
  hledger.start(QStringLiteral("hledger"),
                {QStringLiteral("-f"), path, QStringLiteral("bal"), QStringLiteral("-N"),
                 QStringLiteral("-O"), QStringLiteral("csv")});
  hledger.waitForFinished(-1);
  EXPECT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
  QMap<QString, QString> balances;
  const QStringList lines =
      QString::fromUtf8(hledger.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QString line = lines[i];
    line.remove(u'"');
    const qsizetype comma = line.indexOf(u',');
    balances.insert(line.left(comma), line.mid(comma + 1));
  }
  return balances;
}

// True when every line of `before` is still in `after`, in the same order: the import added
// records and touched nothing else.
inline bool KeepsEveryLine(const QString& before, const QString& after) {
  const QStringList old_lines = before.split(u'\n');
  const QStringList new_lines = after.split(u'\n');
  qsizetype at = 0;
  for (const QString& line : old_lines) {
    if (line.trimmed().isEmpty()) continue;
    while (at < new_lines.size() && new_lines[at] != line) ++at;
    if (at == new_lines.size()) return false;
    ++at;
  }
  return true;
}

// A picker that answers the path it is given (none: the user cancels) and notes each call.
class ScriptedDialogs final : public IDialogService {
 public:
  std::optional<QString> next_file;
  std::optional<QString> next_folder;
  std::optional<Error> failure;
  // While set, every pick waits until it is opened.
  std::optional<TaskCompletionSource<>> gate;
  int calls = 0;
  QStringList last_extensions;

  QCoro::Task<Result<std::optional<PickedLocation>>> PickFileAsync(QString, QStringList extensions,
                                                                   std::optional<QString>,
                                                                   CancellationToken) override {
    ++calls;
    last_extensions = extensions;
    if (gate) {
      TaskCompletionSource<> held = *gate;
      co_await held.Task();
    }
    if (failure) co_return *failure;
    if (!next_file) co_return std::optional<PickedLocation>();
    co_return std::optional<PickedLocation>(PickedLocation{.Path = *next_file});
  }
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFolderAsync(QString,
                                                                     CancellationToken) override {
    ++calls;
    if (!next_folder) co_return std::optional<PickedLocation>();
    co_return std::optional<PickedLocation>(PickedLocation{.Path = *next_folder});
  }
};

// The journal service's new journal from imported data, noted instead of written.
class NotingJournalService final : public IJournalService {
 public:
  struct Created {
    std::vector<Record> records;
    QStringList accounts;
    QStringList categories;
    QString source;
    QString message;
  };
  std::vector<Created> created;
  Result<Unit> result = Unit{};

  QCoro::Task<Result<Unit>> CreateJournalAtAsync(PickedLocation, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> OpenJournalLocationAsync(JournalLocation, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> OpenJournalFromPathAsync(QString, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<bool>> PickAndOpenJournalAsync(CancellationToken) override { co_return false; }
  QCoro::Task<Result<Unit>> LoadDemoAsync(CancellationToken) override { co_return Unit{}; }
  QCoro::Task<Result<QString>> FindJournalEntryFileAsync(QString, CancellationToken) override {
    co_return QString();
  }
  QCoro::Task<QStringList> FindJournalFilesAsync(QString, CancellationToken) override {
    co_return QStringList();
  }
  QCoro::Task<Result<Unit>> CreateNewJournalFromImportAsync(std::vector<Record> records,
                                                            QStringList accounts,
                                                            QStringList categories, QString source,
                                                            QString message,
                                                            CancellationToken) override {
    created.push_back({std::move(records), accounts, categories, source, message});
    co_return Result<Unit>(result);
  }
  QCoro::Task<std::vector<StoredJournal>> GetStoredJournalsAsync(CancellationToken) override {
    co_return std::vector<StoredJournal>();
  }
  QCoro::Task<> AddRecentJournalAsync(JournalLocation, CancellationToken) override { co_return; }
  QCoro::Task<> RemoveRecentJournalAsync(JournalLocation, CancellationToken) override { co_return; }
};

// The bank-file and hledger imports over a real journal folder with its git repository: the
// repositories, the importers, the wizard, the hledger page, the import service and a navigator,
// with the bus's traffic noted.
class BankFileImportScreen {
 public:
  BankFileImportScreen() {
    records_after_import_ = bus->Register<NavigateToRecordsAfterImport>(
        [this](NavigateToRecordsAfterImport) -> QCoro::Task<> {
          ++records_shown;
          co_return;
        });
    sections_ = bus->Subscribe<ShowSectionRequested>(
        [this](ShowSectionRequested request) { sections.append(request.Section.Title); });
    changes_ = bus->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent event) { changes.append(event.CommitMessage); });
  }
  ~BankFileImportScreen() {
    // The git service's commit runs from the event loop after the change that asked for it; it
    // must not outlive the service.
    if (git) {
      WaitUntil([this] {
        return !QFile::exists(
            folder.filePath(QStringLiteral(".git/") + QLatin1String(GitService::kPendingFileName)));
      });
    }
    records_after_import_.Dispose();
    sections_.Dispose();
    changes_.Dispose();
    journal->Dispose();
  }

  QString Path(const QString& relative) const { return folder.filePath(relative); }
  // A bank statement, kept outside the journal folder.
  QString Statement(const QString& name, const QByteArray& bytes) const {
    const QString path = statements.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    return path;
  }

  void Write(const QString& relative, const QByteArray& bytes) const {
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  }

  QByteArray Read(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Picks the bank file, names the account and goes next: the review once it is ready, or none
  // (the wizard's error message says why).
  ImportReviewViewModel* OpenReview(const QString& path, const QString& account);

  // Writes main.journal, opens the folder's repository (committing the journal) and loads it.
  bool Load(const QByteArray& text, bool with_git = false) {
    Write(QStringLiteral("main.journal"), text);
    if (with_git) {
      git = std::make_shared<GitService>(settings, bus);
      if (!WaitFor(git->InitializeAsync(folder.path())).IsOk()) return false;
    }
    return WaitFor(journal->LoadAsync(Path(QStringLiteral("main.journal")))).IsOk();
  }

  // The subject of the newest commit of the journal folder.
  QString LastCommitSubject() const {
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral("git"),
                  {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  QTemporaryDir folder;
  QTemporaryDir statements;
  QTemporaryDir app_folder;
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
  std::shared_ptr<SyncConfigRepo> config = std::make_shared<SyncConfigRepo>(
      [weak = std::weak_ptr<JournalRepo>(journal)] {
        const auto loaded = weak.lock();
        return loaded ? loaded->MainJournalPath().value_or(QString()) : QString();
      },
      files);
  std::shared_ptr<RulesRepo> rules = std::make_shared<RulesRepo>(journal, files, config);
  std::shared_ptr<SettingsService> settings = std::make_shared<SettingsService>(app_folder.path());
  std::shared_ptr<GitService> git;
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<NotingJournalService> journals = std::make_shared<NotingJournalService>();
  std::shared_ptr<BankFileImportViewModel> wizard = std::make_shared<BankFileImportViewModel>(
      std::make_shared<CsvImporter>(files), std::make_shared<OfxImporter>(files), dialogs,
      ImportReviewServices{records, accounts, bus, formatter, rules, config, files});
  std::shared_ptr<IHledgerImportService> hledger_reader = MakeHledgerReader(files);
  std::shared_ptr<HledgerImportViewModel> hledger = std::make_shared<HledgerImportViewModel>(
      hledger_reader, dialogs,
      ImportReviewServices{records, accounts, bus, formatter, rules, config, files});
  std::shared_ptr<Navigator> navigator = std::make_shared<Navigator>();
  std::shared_ptr<ImportService> service = std::make_shared<ImportService>(
      navigator, bus, journals, formatter, wizard, dialogs, hledger_reader, hledger);

  int records_shown = 0;
  QStringList sections;
  QStringList changes;

 private:
  Subscriber records_after_import_;
  Subscriber sections_;
  Subscriber changes_;
};

}  // namespace quintavel::testing
