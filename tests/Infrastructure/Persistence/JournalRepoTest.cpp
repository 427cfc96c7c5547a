#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Common/SynchronizationContext.h"
#include "Common/TaskCompletionSource.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Support/TempDirTest.h"
#include "Support/Unprivileged.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace journal_repo_test {

using testing::BlockedUntil;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::WaitFor;

QByteArray Txn(const char* date, const char* payee, const char* account = "Expenses:Food",
               const char* amount = "$10.00") {
  return QByteArray(date) + ' ' + payee + "\n    " + account + "  " + amount +
         "\n    Assets:Cash\n\n";
}

// The disk, where looking for a file first waits for the gate to open (while `closed`), so a
// load can be held inside the journal's lock. It notes when a look waits at the gate and the
// thread that last opened a file to read.
class GatedFileSystem final : public IFileSystem {
 public:
  bool closed = false;
  TaskCompletionSource<> gate;
  std::atomic<bool> waiting{false};
  std::atomic<QThread*> opened_on{nullptr};

  QCoro::Task<Result<bool>> FileExistsAsync(QString path, CancellationToken cancel) override {
    if (closed) {
      waiting = true;
      co_await gate.Task();
    }
    co_return co_await disk_.FileExistsAsync(path, cancel);
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(QString path,
                                                                CancellationToken cancel) override {
    opened_on = QThread::currentThread();
    return disk_.OpenReadAsync(path, cancel);
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenWriteAsync(
      QString path, CancellationToken cancel) override {
    return disk_.OpenWriteAsync(path, cancel);
  }
  QCoro::Task<Result<QString>> ReadAllTextAsync(QString path, CancellationToken cancel) override {
    return disk_.ReadAllTextAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> WriteAllTextAsync(QString path, QString content,
                                              CancellationToken cancel) override {
    return disk_.WriteAllTextAsync(path, content, cancel);
  }
  QCoro::Task<Result<Unit>> AppendTextAsync(QString path, QString content,
                                            CancellationToken cancel) override {
    return disk_.AppendTextAsync(path, content, cancel);
  }
  QCoro::Task<Result<Unit>> SeekWriteAsync(QString path, qint64 offset, QString content,
                                           CancellationToken cancel) override {
    return disk_.SeekWriteAsync(path, offset, content, cancel);
  }
  QCoro::Task<Result<bool>> FolderExistsAsync(QString path, CancellationToken cancel) override {
    return disk_.FolderExistsAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> CreateFolderAsync(QString path, CancellationToken cancel) override {
    return disk_.CreateFolderAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> DeleteAsync(QString path, CancellationToken cancel) override {
    return disk_.DeleteAsync(path, cancel);
  }
  QCoro::Task<Result<QStringList>> ListFilesAsync(QString folder, QString pattern,
                                                  CancellationToken cancel) override {
    return disk_.ListFilesAsync(folder, pattern, cancel);
  }
  QCoro::Task<Result<std::vector<DirectoryEntry>>> ListDirectoryAsync(
      QString folder, CancellationToken cancel) override {
    return disk_.ListDirectoryAsync(folder, cancel);
  }
  QCoro::Task<QString> SaveFileToDeviceAsync(QString file_name, QString content) override {
    return disk_.SaveFileToDeviceAsync(file_name, content);
  }

 private:
  DesktopFileSystem disk_;
};

class JournalRepoTest : public testing::TempDirTest {
 protected:
  JournalRepoTest() {
    bus_->Subscribe<JournalLoadedEvent>([this](JournalLoadedEvent e) { events_.push_back(e); });
  }

  Result<Unit> Load(const QString& entry = "main.journal") {
    return WaitFor(repo_->LoadAsync(Path(entry)));
  }

  QString Relative(const QString& path) const { return QDir(Path()).relativeFilePath(path); }

  std::vector<QString> Payees() const {
    std::vector<QString> payees;
    for (const Record& record : *repo_->Records()) payees.push_back(record.Payee);
    return payees;
  }

  std::vector<QString> AccountNames(const std::vector<Account>& accounts) const {
    std::vector<QString> names;
    for (const Account& account : accounts) names.push_back(account.Path.ToString());
    return names;
  }

  Record RecordNamed(const QString& payee) const {
    for (const Record& record : *repo_->Records()) {
      if (record.Payee == payee) return record;
    }
    ADD_FAILURE() << "no record " << payee.toStdString();
    return {};
  }

  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::unique_ptr<JournalRepo> repo_ = std::make_unique<JournalRepo>(files_, bus_);
  std::vector<JournalLoadedEvent> events_;
};

TEST_F(JournalRepoTest, LoadsAFolderWithAccountsYearFilesAndPrices) {
  WriteFile("main.journal",
            "include accounts.journal\n"
            "include includes/2023.journal\n"
            "include includes/2024.journal\n\n" +
                Txn("2024-02-01", "Main late") + Txn("2022-05-01", "Main early"));
  WriteFile("accounts.journal",
            "account Assets:Cash\n"
            "account Expenses:Food\n");
  WriteFile("includes/2023.journal", Txn("2023-06-01", "Mid", "expenses:RENT"));
  WriteFile("includes/2024.journal",
            Txn("2024-03-01", "Newest", "Expenses:Rent") +
                "2024-01-01 Budget\n    [Budget:Fun]  $5\n    [Budget:Pool]\n\n");
  WriteFile("prices.journal", "P 2024-01-05 EUR 1.10 USD\nP 2024-01-06 EUR 1.11 USD\n");

  const Result<Unit> loaded = Load();

  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  EXPECT_THAT(Payees(), ElementsAre("Main early", "Mid", "Budget", "Main late", "Newest"));
  EXPECT_THAT(AccountNames(*repo_->DeclaredAccounts()),
              ElementsAre("Assets:Cash", "Expenses:Food"));
  // Synthesized in the form met first, one per name ignoring case; budget-only accounts none.
  EXPECT_THAT(AccountNames(*repo_->Accounts()),
              ElementsAre("Assets:Cash", "Expenses:Food", "expenses:RENT"));
  ASSERT_EQ(repo_->Prices()->size(), 2u);
  EXPECT_EQ(repo_->Prices()->at(1).Rate, Decimal::Parse(QStringLiteral("1.11")));
  // The rate graph is built with the load and answers from the loaded prices.
  EXPECT_EQ(repo_->Snapshot()->Rates->GetRate("EUR", "USD", QDate(2024, 1, 7)),
            Decimal::Parse(QStringLiteral("1.11")));
  EXPECT_EQ(repo_->Snapshot()->Rates, repo_->Snapshot()->Rates);
  QStringList loaded_files;
  for (const QString& file : repo_->LoadedFiles()) loaded_files.append(Relative(file));
  EXPECT_EQ(loaded_files, (QStringList{"main.journal", "accounts.journal", "includes/2023.journal",
                                       "includes/2024.journal", "prices.journal"}));
  EXPECT_EQ(repo_->MainJournalPath(), Path("main.journal"));
  EXPECT_EQ(repo_->PricesJournalPath(), Path("prices.journal"));
  ASSERT_TRUE(repo_->AppendTargetPath().has_value());
  EXPECT_EQ(Relative(*repo_->AppendTargetPath()), "includes/2024.journal");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_TRUE(events_[0].Result.IsOk());
}

// A long journal's accounts are gathered a stretch of records at a time; the accounts still come
// in the order postings first name them, one per name ignoring case.
TEST_F(JournalRepoTest, AccountsOfALongJournalComeInTheOrderPostingsFirstNameThem) {
  QByteArray text = "account Assets:Savings\n\n";
  for (int i = 0; i < 40'000; ++i) {
    const char* account = i == 5        ? "Expenses:Rent"
                          : i == 30'000 ? "expenses:RENT"
                          : i == 31'000 ? "[Budget:Late]"
                          : i == 32'000 ? "Income:Late"
                          : i == 33'000 ? "assets:savings"
                          : i == 39'999 ? "Income:Last"
                                        : "Expenses:Food";
    text += Txn("2024-01-05", "Shop", account);
  }
  WriteFile("main.journal", text);

  const Result<Unit> loaded = Load();

  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  ASSERT_EQ(repo_->Records()->size(), 40'000u);
  EXPECT_THAT(AccountNames(*repo_->Accounts()),
              ElementsAre("Assets:Savings", "Expenses:Food", "Assets:Cash", "Expenses:Rent",
                          "Income:Late", "Income:Last"));
}

TEST_F(JournalRepoTest, PostingsWithoutAmountCarryTheInferredAmount) {
  WriteFile("main.journal", Txn("2024-01-01", "Shop", "Expenses:Food", "$12.50"));
  ASSERT_TRUE(Load().IsOk());
  const Posting& cash = repo_->Records()->at(0).Postings->at(1);
  ASSERT_TRUE(cash.Amount.has_value());
  EXPECT_EQ(cash.Amount->Amount, Decimal::Parse(QStringLiteral("-12.50")));
  EXPECT_TRUE(cash.IsInferred());
}

TEST_F(JournalRepoTest, PricesJournalIncludedByTheEntryFileIsReadOnce) {
  WriteFile("main.journal", "include prices.journal\n\n" + Txn("2024-01-01", "Shop"));
  WriteFile("prices.journal", "P 2024-01-05 EUR 1.10 USD\n");
  ASSERT_TRUE(Load().IsOk());
  EXPECT_EQ(repo_->Prices()->size(), 1u);
  EXPECT_EQ(repo_->LoadedFiles().size(), 2);
}

TEST_F(JournalRepoTest, AMissingIncludeIsLeftOutAndNamedWhileEverythingElseLoads) {
  WriteFile("other.journal", Txn("2024-05-01", "Later") + "include missing.journal\n" +
                                 Txn("2024-04-01", "Earlier"));
  const Result<Unit> loaded = Load("other.journal");

  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].Result, loaded);
  // Everything after the include line is read too, sorted as ever.
  EXPECT_THAT(Payees(), ElementsAre("Earlier", "Later"));
  EXPECT_EQ(repo_->Snapshot()->LoadProblems,
            QStringList{"The included file " + Path("missing.journal") +
                        " was not found, so its records are not shown."});
}

// Broken files a folder may hold: each loads what it can without a crash, names the file and
// its problem, and leaves every file as it was.
TEST_F(JournalRepoTest, BrokenIncludedFilesAreNamedWithTheirProblemAndLeftAsTheyAre) {
  QByteArray random_bytes;
  std::uint32_t seed = 89;
  for (int i = 0; i < 4096; ++i) {
    seed = seed * 1664525u + 1013904223u;
    random_bytes += static_cast<char>(seed >> 24);
  }
  struct Case {
    const char* what;
    QByteArray include;
    std::function<void()> make;
    QString problem;
  };
  const Case cases[] = {
      {"random bytes", "include noise.journal\n", [&] { WriteFile("noise.journal", random_bytes); },
       "The file " + Path("noise.journal") +
           " could not be read as a journal: none of its lines is a record or a directive, so "
           "nothing of it is shown."},
      {"a device", "include /dev/zero\n", [] {},
       "The included file /dev/zero is not a regular file, so its records are not shown."},
      {"a folder", "include sub\n", [&] { QDir().mkpath(Path("sub")); },
       "The included file " + Path("sub") +
           " is not a regular file, so its records are not "
           "shown."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const QByteArray main = c.include + Txn("2024-01-01", "Shop");
    WriteFile("main.journal", main);
    const QByteArray noise_before = ReadFile("noise.journal");

    const Result<Unit> loaded = Load();

    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
    EXPECT_THAT(Payees(), ElementsAre("Shop"));
    EXPECT_EQ(repo_->Snapshot()->LoadProblems, QStringList{c.problem});
    EXPECT_EQ(ReadFile("main.journal"), main);
    EXPECT_EQ(ReadFile("noise.journal"), noise_before);
  }
}

TEST_F(JournalRepoTest, AMissingEntryFileFailsTheLoadAndKeepsTheLastAppendTarget) {
  WriteFile("main.journal", Txn("2024-01-01", "Good"));
  ASSERT_TRUE(Load().IsOk());
  const std::optional<QString> previous_target = repo_->AppendTargetPath();

  const Result<Unit> loaded = Load("gone.journal");

  ASSERT_FALSE(loaded.IsOk());
  EXPECT_EQ(loaded.Error().Code, ErrorCode::JournalRepo::Load);
  EXPECT_THAT(
      loaded.Error().Message.toStdString(),
      ::testing::AllOf(::testing::StartsWith("File not found: "), EndsWith("gone.journal")));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].Result, loaded);
  EXPECT_EQ(repo_->AppendTargetPath(), previous_target);
}

TEST_F(JournalRepoTest, AppendTargetIsTheFileOfTheNewestRecordElseTheEntryFile) {
  WriteFile("empty.journal", "; nothing yet\naccount Assets:Cash\n");
  ASSERT_TRUE(Load("empty.journal").IsOk());
  EXPECT_EQ(repo_->AppendTargetPath(), Path("empty.journal"));

  WriteFile("main.journal", Txn("2024-06-01", "Main") + "include b.journal\n");
  WriteFile("b.journal", Txn("2024-06-01", "B") + Txn("2024-01-01", "Old"));
  ASSERT_TRUE(Load().IsOk());
  ASSERT_TRUE(repo_->AppendTargetPath().has_value());
  EXPECT_THAT((QStringList{Path("main.journal"), Path("b.journal")}),
              ::testing::Contains(*repo_->AppendTargetPath()));
}

TEST_F(JournalRepoTest, FindYearTargetPrefersTheYearFileThenTheNewestRecordsFile) {
  WriteFile("main.journal", "include includes/2023.journal\n\n" + Txn("2022-03-01", "Old") +
                                Txn("2022-09-01", "Older year, later"));
  WriteFile("includes/2023.journal", "; Transactions for 2023\n\n");
  ASSERT_TRUE(Load().IsOk());

  struct Case {
    int year;
    YearTarget expected;
  };
  const Case cases[] = {
      {2023, YearTarget::File{Path("includes/2023.journal")}},  // holds no records
      {2022, YearTarget::File{Path("main.journal")}},
      {2021, YearTarget::None{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repo_->FindYearTarget(c.year), c.expected) << c.year;
  }
}

TEST_F(JournalRepoTest, EnsureYearFileCreatesTheFileAndItsIncludeLineOnce) {
  const QByteArray main = Txn("2024-01-01", "Shop");
  WriteFile("main.journal", main);
  ASSERT_TRUE(Load().IsOk());

  const Result<Unit> ensured = WaitFor(repo_->EnsureYearFileAsync(2025));

  ASSERT_TRUE(ensured.IsOk()) << ensured.Error().Message.toStdString();
  EXPECT_EQ(ReadFile("includes/2025.journal"), "; Transactions for 2025\n\n");
  EXPECT_EQ(ReadFile("main.journal"), main + "\ninclude includes/2025.journal\n");
  EXPECT_EQ(repo_->FindYearTarget(2025),
            YearTarget(YearTarget::File{Path("includes/2025.journal")}));
  EXPECT_EQ(events_.size(), 2u);

  ASSERT_TRUE(WaitFor(repo_->EnsureYearFileAsync(2025)).IsOk());
  EXPECT_EQ(ReadFile("main.journal"), main + "\ninclude includes/2025.journal\n");
  EXPECT_EQ(events_.size(), 3u);  // reloaded
}

TEST_F(JournalRepoTest, ANewYearFileTakesTheModeOfTheEntryFile) {
  WriteFile("main.journal", Txn("2024-01-01", "Shop"));
  const QFileDevice::Permissions private_mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  ASSERT_TRUE(QFile::setPermissions(Path("main.journal"), private_mode));
  ASSERT_TRUE(Load().IsOk());

  ASSERT_TRUE(WaitFor(repo_->EnsureYearFileAsync(2025)).IsOk());

  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;
  EXPECT_EQ(QFile::permissions(Path("includes/2025.journal")),
            QFile::permissions(Path("main.journal")));
  EXPECT_FALSE(QFile::permissions(Path("includes/2025.journal")) & others);
}

// Every journal file a write creates is as private as the entry file, whichever writer makes it
// (the prices file, a file an import starts); a file that was there keeps its own mode.
TEST_F(JournalRepoTest, EveryNewJournalFileTakesTheModeOfTheEntryFile) {
  WriteFile("main.journal", Txn("2024-01-01", "Shop"));
  WriteFile("shared.journal", "");
  const QFileDevice::Permissions private_mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QFileDevice::Permissions shared_mode = private_mode | QFileDevice::ReadGroup;
  ASSERT_TRUE(QFile::setPermissions(Path("main.journal"), private_mode));
  ASSERT_TRUE(QFile::setPermissions(Path("shared.journal"), shared_mode));
  ASSERT_TRUE(Load().IsOk());
  const std::shared_ptr<IFileSystem> files = repo_->Guard(std::make_shared<DesktopFileSystem>());

  {
    JournalRepo::WriteTurn turn = WaitFor(repo_->BeginWriteAsync());
    ASSERT_TRUE(
        WaitFor(files->WriteAllTextAsync(Path("prices.journal"), "P 2024-01-01 € 1.1 $\n")).IsOk());
    ASSERT_TRUE(WaitFor(files->AppendTextAsync(Path("imported.journal"), "; imported\n")).IsOk());
    ASSERT_TRUE(WaitFor(files->WriteAllBytesAsync(Path("bytes.journal"), "; bytes\n")).IsOk());
    ASSERT_TRUE(WaitFor(files->AppendTextAsync(Path("shared.journal"), "; more\n")).IsOk());
    repo_->CompleteOperation();
  }

  for (const char* made : {"prices.journal", "imported.journal", "bytes.journal"}) {
    EXPECT_EQ(QFile::permissions(Path(made)), QFile::permissions(Path("main.journal"))) << made;
  }
  EXPECT_EQ(QFile::permissions(Path("shared.journal")) & shared_mode, shared_mode);
}

// "Permission denied" alone does not say where: the folder that may not be entered, or the file
// that may not be read, is named, and nothing is changed.
TEST_F(JournalRepoTest, APermissionDeniedLoadNamesTheFolderOrFile) {
  QUINTAVEL_RUN_UNPRIVILEGED();
  const QByteArray journal = Txn("2024-01-01", "Shop");
  // Its read and search permissions are taken away.
  for (const QString& locked : {Path("books"), Path("books/main.journal")}) {
    SCOPED_TRACE(locked.toStdString());
    WriteFile("books/main.journal", journal);
    const QFileDevice::Permissions old = QFile::permissions(locked);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const Result<Unit> loaded = Load("books/main.journal");
    QFile::setPermissions(locked, old);

    ASSERT_FALSE(loaded.IsOk());
    const QString message = loaded.Error().Message;
    EXPECT_TRUE(message.contains(locked) && message.contains("Permission denied"))
        << message.toStdString();
    EXPECT_EQ(ReadFile("books/main.journal"), journal);
  }
}

TEST_F(JournalRepoTest, OperationsNeedALoadedJournal) {
  const Result<Unit> results[] = {
      WaitFor(repo_->ReloadAsync()),
      WaitFor(repo_->ReparseFileAsync(Path("main.journal"))),
      WaitFor(repo_->ReloadChangedAsync({Path("main.journal")})),
  };
  for (const Result<Unit>& result : results) {
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.Error().Code, ErrorCode::JournalRepo::Reload);
    EXPECT_EQ(result.Error().Message, "No journal loaded");
  }
  const Result<Unit> ensured = WaitFor(repo_->EnsureYearFileAsync(2025));
  ASSERT_FALSE(ensured.IsOk());
  EXPECT_EQ(ensured.Error().Code, ErrorCode::JournalRepo::EnsureYearFile);
  EXPECT_EQ(ensured.Error().Message, "No journal loaded");
  EXPECT_TRUE(events_.empty());
}

// A journal that ends while its work waits (a re-read on the thread pool, a load on its thread,
// work queued behind them for its lock, a write turn held and one asked for): each wait ends
// cancelled and touches nothing of the journal, and the turn held gives its permit back.
TEST_F(JournalRepoTest, WorkThatOutlivesItsJournalEndsCancelled) {
  WriteFile("main.journal", Txn("2024-01-01", "A"));
  ASSERT_TRUE(Load().IsOk());
  WriteFile("main.journal", Txn("2024-01-01", "A") + Txn("2024-01-02", "B"));
  JournalRepo::WriteTurn turn = WaitFor(repo_->BeginWriteAsync());
  // The thread pool kept busy, so the re-read's work there is still to begin when the journal
  // ends (else it may be done before the re-read even waits for it).
  QSemaphore go;
  QThreadPool* pool = QThreadPool::globalInstance();
  const int busy = pool->maxThreadCount();
  for (int i = 0; i < busy; ++i) pool->start([&go] { go.acquire(); });
  std::vector<QCoro::Task<Result<Unit>>> waiting;
  waiting.push_back(repo_->ReparseFileAsync(Path("main.journal")));
  waiting.push_back(repo_->LoadAsync(Path("main.journal")));
  waiting.push_back(repo_->ReloadChangedAsync({Path("main.journal")}));
  QCoro::Task<JournalRepo::WriteTurn> next_turn = repo_->BeginWriteAsync();

  repo_.reset();
  turn.Release();
  go.release(busy);
  for (QCoro::Task<Result<Unit>>& task : waiting) {
    EXPECT_THROW(WaitFor(std::move(task)), OperationCancelled);
  }
  EXPECT_THROW(WaitFor(std::move(next_turn)), OperationCancelled);
  // Nothing of the old journal holds the folder: a new one (on a bus of its own, as a command
  // takes one receiver for good) reads it.
  repo_ = std::make_unique<JournalRepo>(files_, std::make_shared<LocalBus>());
  ASSERT_TRUE(Load().IsOk());
  EXPECT_THAT(Payees(), ElementsAre("A", "B"));
}

// A re-read in a write turn takes the bytes the turn's write put in place only while the file is
// as that write left it: a change after it (by anyone, through any path) is read from the disk.
TEST_F(JournalRepoTest, AReadAgainAfterAWriteInTheTurnSeesTheFileAsItIsOnDisk) {
  WriteFile("main.journal", Txn("2024-01-01", "A") + Txn("2024-01-02", "B"));
  ASSERT_TRUE(Load().IsOk());
  const std::shared_ptr<IFileSystem> guarded = repo_->Guard(files_);
  const struct {
    const char* name;
    QByteArray written;
    std::optional<QByteArray> afterwards;
    std::vector<QString> payees;
  } cases[] = {
      {"as written", Txn("2024-01-01", "A") + Txn("2024-01-02", "B2"), std::nullopt, {"A", "B2"}},
      {"changed after the write",
       Txn("2024-01-01", "A") + Txn("2024-01-02", "B3"),
       Txn("2024-01-01", "A outside") + Txn("2024-01-02", "B3"),
       {"A outside", "B3"}},
      {"grown after the write",
       Txn("2024-01-01", "A") + Txn("2024-01-02", "B4"),
       Txn("2024-01-01", "A") + Txn("2024-01-02", "B4") + Txn("2024-01-03", "C"),
       {"A", "B4", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      JournalRepo::WriteTurn turn = WaitFor(repo_->BeginWriteAsync());
      // Read first, as a writer does, so the turn holds the bytes before the write too.
      ASSERT_TRUE(WaitFor(guarded->ReadAllBytesAsync(Path("main.journal"))).IsOk());
      ASSERT_TRUE(WaitFor(guarded->WriteAllBytesAsync(Path("main.journal"), c.written)).IsOk());
      if (c.afterwards) WriteFile("main.journal", *c.afterwards);
      ASSERT_TRUE(WaitFor(repo_->ReparseFileAsync(Path("main.journal"))).IsOk());
    }
    EXPECT_EQ(Payees(), c.payees);
    // What was read is what a whole load of the file reads.
    const std::vector<QString> read_in_part = Payees();
    ASSERT_TRUE(Load().IsOk());
    EXPECT_EQ(Payees(), read_in_part);
  }
}

TEST_F(JournalRepoTest, ReparseOfRecordsOnlyPublishesNothingAndADirectiveReloadsEverything) {
  WriteFile("main.journal", "include b.journal\n\n" + Txn("2024-01-01", "Main"));
  WriteFile("b.journal", Txn("2024-02-01", "B"));
  ASSERT_TRUE(Load().IsOk());
  const auto before = repo_->Snapshot();

  WriteFile("b.journal", Txn("2024-02-01", "B") + "; note\n" + Txn("2023-12-01", "B early"));
  ASSERT_TRUE(WaitFor(repo_->ReparseFileAsync(Path("b.journal"))).IsOk());
  EXPECT_THAT(Payees(), ElementsAre("B early", "Main", "B"));
  EXPECT_EQ(events_.size(), 1u);
  // The snapshot a reader held is untouched.
  EXPECT_EQ(before->Records.size(), 2u);

  WriteFile("b.journal", "account Assets:Savings\n" + Txn("2024-02-01", "B"));
  ASSERT_TRUE(WaitFor(repo_->ReparseFileAsync(Path("b.journal"))).IsOk());
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_THAT(AccountNames(*repo_->DeclaredAccounts()), ElementsAre("Assets:Savings"));
  EXPECT_THAT(Payees(), ElementsAre("Main", "B"));

  const Result<Unit> missing = WaitFor(repo_->ReparseFileAsync(Path("gone.journal")));
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Message, "File not found: " + Path("gone.journal"));
}

TEST_F(JournalRepoTest, ReloadChangedReparsesEachFileAndPublishesOnce) {
  WriteFile("main.journal", "include b.journal\n\n" + Txn("2024-01-01", "Main"));
  WriteFile("b.journal", Txn("2024-02-01", "B"));
  ASSERT_TRUE(Load().IsOk());

  WriteFile("main.journal", "include b.journal\n\n" + Txn("2024-01-01", "Main 2"));
  WriteFile("b.journal", Txn("2024-02-01", "B 2"));
  // The entry file holds an include directive, so it falls back to a full reload.
  ASSERT_TRUE(WaitFor(repo_->ReloadChangedAsync({Path("b.journal"), Path("main.journal")})).IsOk());

  EXPECT_THAT(Payees(), ElementsAre("Main 2", "B 2"));
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(JournalRepoTest, FindByContentMatchesAccountsIgnoringCaseAndAmountsNumerically) {
  WriteFile("main.journal",
            "2024-01-01 Shop\n    [Budget:Food]  $-3\n    Expenses:Food  $10.00\n"
            "    Assets:Cash\n\n" +
                Txn("2024-01-01", "Shop", "Expenses:Fun", "$20") + "include b.journal\n");
  WriteFile("b.journal", Txn("2024-01-01", "Shop", "Expenses:Fun", "$20"));
  ASSERT_TRUE(Load().IsOk());
  const QDate day(2024, 1, 1);
  const auto file_of = [](const Option<Record>& found) {
    return found.HasValue() ? found.Value().Source->File.Text() : QString();
  };

  // A memo-less header reads as an empty memo; asking with none finds it too.
  const Option<Record> food =
      repo_->FindByContent(day, "Shop", std::nullopt, {"expenses:FOOD"}, Decimal(10), std::nullopt);
  ASSERT_TRUE(food.HasValue());
  EXPECT_EQ(food.Value().Postings->at(1).Account.ToString(), "Expenses:Food");

  EXPECT_TRUE(
      repo_->FindByContent(day, "Shop", QString(""), {"[budget:food]"}, std::nullopt, std::nullopt)
          .HasValue());
  // The first posting is virtual: the amount compared is the first real one's.
  EXPECT_FALSE(
      repo_->FindByContent(day, "Shop", std::nullopt, {}, Decimal(-3), std::nullopt).HasValue());
  EXPECT_FALSE(
      repo_->FindByContent(day, "shop", std::nullopt, {}, std::nullopt, std::nullopt).HasValue());
  EXPECT_FALSE(repo_->FindByContent(day, "Shop", QString("memo"), {}, std::nullopt, std::nullopt)
                   .HasValue());
  EXPECT_EQ(file_of(repo_->FindByContent(day, "Shop", std::nullopt, {"Expenses:Fun"}, Decimal(20),
                                         Path("b.journal"))),
            Path("b.journal"));
  EXPECT_EQ(file_of(repo_->FindByContent(day, "Shop", std::nullopt, {"Expenses:Fun"}, Decimal(20),
                                         std::nullopt)),
            Path("main.journal"));
}

TEST_F(JournalRepoTest, FindStoredTellsLookAlikesApartByLocation) {
  WriteFile("main.journal", Txn("2024-01-01", "Twin") + Txn("2024-01-01", "Twin"));
  ASSERT_TRUE(Load().IsOk());
  const Record second = repo_->Records()->at(1);
  ASSERT_GT(second.Source->StartOffset, 0);

  const Option<Record> found = repo_->FindStored(second);
  ASSERT_TRUE(found.HasValue());
  EXPECT_EQ(found.Value().Source->StartOffset, second.Source->StartOffset);
  EXPECT_EQ(found.Value().Id, second.Id);

  // The location no longer holds it (the file shifted): the content search answers.
  Record moved = second;
  SourceLocation elsewhere = *second.Source;
  elsewhere.StartOffset += 7;
  moved.Source = elsewhere;
  ASSERT_TRUE(repo_->FindStored(moved).HasValue());
  // A different record at that location does not count as the stored one.
  Record changed = second.WithPayee("Other");
  EXPECT_FALSE(repo_->FindStored(changed).HasValue());
}

TEST_F(JournalRepoTest, AHandlerOfTheLoadedEventMayReload) {
  WriteFile("main.journal", Txn("2024-01-01", "Shop"));
  std::vector<QString> order;
  bus_->Subscribe<JournalLoadedEvent>([&](JournalLoadedEvent) -> QCoro::Task<> {
    if (order.empty()) {
      order.push_back("handler reloads");
      const Result<Unit> reloaded = co_await repo_->ReloadAsync();
      EXPECT_TRUE(reloaded.IsOk());
      order.push_back("handler done");
    }
  });

  ASSERT_TRUE(Load().IsOk());
  order.push_back("load done");

  EXPECT_THAT(order, ElementsAre("handler reloads", "handler done", "load done"));
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(JournalRepoTest, ACancelledWaitForTheLockThrowsAndPublishesNothing) {
  WriteFile("main.journal", Txn("2024-01-01", "Shop"));
  auto gated = std::make_shared<GatedFileSystem>();
  auto bus = std::make_shared<LocalBus>();
  JournalRepo repo(gated, bus);
  int published = 0;
  bus->Subscribe<JournalLoadedEvent>([&](JournalLoadedEvent) { ++published; });
  gated->closed = true;
  QCoro::Task<Result<Unit>> first = repo.LoadAsync(Path("main.journal"));

  QCoro::Task<Result<Unit>> second = repo.ReloadAsync();
  CancellationTokenSource cancel;
  QCoro::Task<Result<Unit>> waiting = repo.LoadAsync(Path("main.journal"), cancel.Token());
  cancel.Cancel();
  EXPECT_THROW(WaitFor(std::move(waiting)), OperationCancelled);

  gated->closed = false;
  gated->gate.SetResult();
  EXPECT_TRUE(WaitFor(std::move(first)).IsOk());
  // The reload asked for during the first load waited for it and then ran.
  EXPECT_TRUE(WaitFor(std::move(second)).IsOk());
  EXPECT_EQ(repo.Records()->size(), 1u);
  EXPECT_EQ(published, 2);
}

// The caller's thread (the UI thread) stays free while the files are read and parsed; what was
// read is swapped in and announced there, where the screens take it.
TEST_F(JournalRepoTest, ALoadReadsOnAThreadOfItsOwnAndAnnouncesOnTheCallersThread) {
  WriteFile("main.journal", "include b.journal\n\n" + Txn("2024-01-01", "Shop"));
  WriteFile("b.journal", Txn("2024-01-02", "Bar"));
  auto gated = std::make_shared<GatedFileSystem>();
  auto bus = std::make_shared<LocalBus>();
  JournalRepo repo(gated, bus);
  QThread* announced_on = nullptr;
  std::size_t records_announced = 0;
  bus->Subscribe<JournalLoadedEvent>([&](JournalLoadedEvent) {
    announced_on = QThread::currentThread();
    records_announced = repo.Records()->size();
  });

  for (const char* load : {"load", "reload"}) {
    SCOPED_TRACE(load);
    gated->opened_on = nullptr;
    QCoro::Task<Result<Unit>> loading = load == std::string_view("load")
                                            ? repo.LoadAsync(Path("main.journal"))
                                            : repo.ReloadAsync();
    ASSERT_TRUE(WaitFor(std::move(loading)).IsOk());
    EXPECT_NE(gated->opened_on.load(), nullptr);
    EXPECT_NE(gated->opened_on.load(), QThread::currentThread());
    EXPECT_EQ(announced_on, QThread::currentThread());
    EXPECT_EQ(records_announced, 2u);
  }
}

TEST_F(JournalRepoTest, ALoadCancelledWhileItReadsOnItsThreadStopsAndChangesNothing) {
  WriteFile("main.journal", Txn("2024-01-01", "Shop"));
  auto gated = std::make_shared<GatedFileSystem>();
  auto bus = std::make_shared<LocalBus>();
  JournalRepo repo(gated, bus);
  ASSERT_TRUE(WaitFor(repo.LoadAsync(Path("main.journal"))).IsOk());
  WriteFile("main.journal", Txn("2024-01-01", "Shop") + Txn("2024-01-02", "Bar"));

  gated->closed = true;
  CancellationTokenSource cancel;
  QCoro::Task<Result<Unit>> loading = repo.LoadAsync(Path("main.journal"), cancel.Token());
  ASSERT_TRUE(BlockedUntil([&] { return gated->waiting.load(); }));
  cancel.Cancel();
  gated->closed = false;
  gated->gate.SetResult();
  EXPECT_THROW(WaitFor(std::move(loading)), OperationCancelled);
  EXPECT_EQ(repo.Records()->size(), 1u);
}

TEST_F(JournalRepoTest, CommandsLoadAndReload) {
  WriteFile("main.journal", Txn("2024-01-01", "Shop"));
  WaitFor(bus_->SendAsync(LoadJournalCommand(Path("main.journal"))));
  EXPECT_THAT(Payees(), ElementsAre("Shop"));

  WriteFile("main.journal", Txn("2024-01-01", "Shop") + Txn("2024-01-02", "Bar"));
  WaitFor(bus_->SendAsync(ReloadJournalCommand()));
  EXPECT_THAT(Payees(), ElementsAre("Shop", "Bar"));
  EXPECT_EQ(events_.size(), 2u);

  // Once disposed, the journal no longer answers the commands.
  repo_->Dispose();
  WaitFor(bus_->SendAsync(ReloadJournalCommand()));
  EXPECT_EQ(events_.size(), 2u);
}

// A worker thread (with its own event loop and context) reloads over and over while this thread
// reads and sometimes re-parses; every snapshot a reader sees is complete and sorted.
TEST_F(JournalRepoTest, ReadersSeeWholeSnapshotsWhileAnotherThreadReloads) {
  constexpr int kRecords = 300;
  QByteArray main = "include b.journal\n\n";
  QByteArray b;
  for (int i = 0; i < kRecords; ++i) {
    const QByteArray date = QDate(2024, 1, 1).addDays(i * 7 % 365).toString(Qt::ISODate).toUtf8();
    (i % 2 ? b : main) += Txn(date.constData(), "Payee", i % 3 ? "Expenses:Food" : "Expenses:Rent");
  }
  WriteFile("main.journal", main);
  WriteFile("b.journal", b);
  ASSERT_TRUE(Load().IsOk());

  constexpr int kReloads = 20;
  std::atomic<int> reloads_done{0};
  std::atomic<bool> failed{false};
  // A plain thread: joining it is a synchronisation the thread sanitizer sees.
  std::thread worker([&] {
    ScopedQtSynchronizationContext context;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<> {
      for (int i = 0; i < kReloads; ++i) {
        const Result<Unit> result = i % 2 ? co_await repo_->ReloadAsync()
                                          : co_await repo_->ReparseFileAsync(Path("b.journal"));
        if (!result.IsOk()) failed = true;
        ++reloads_done;
      }
      loop.quit();
    };
    QCoro::Task<> task = run();
    if (reloads_done < kReloads) loop.exec();
  });

  // Failures are noted, not asserted, so the worker is always joined before the test ends.
  int reads = 0;
  bool torn = false;
  const auto by_date = [](const Record& x, const Record& y) { return x.Date < y.Date; };
  while (reloads_done < kReloads && !torn) {
    const auto snapshot = repo_->Snapshot();
    torn = snapshot->Records.size() != static_cast<std::size_t>(kRecords) ||
           !std::is_sorted(snapshot->Records.begin(), snapshot->Records.end(), by_date) ||
           snapshot->Accounts.size() != 3u;
    const auto records = repo_->Records();
    torn = torn || !repo_->FindById(records->back().Id).HasValue();
    // Now and then this thread re-parses too, so the two threads take turns at the lock.
    if (++reads % 25 == 0)
      failed = failed || !WaitFor(repo_->ReparseFileAsync(Path("b.journal"))).IsOk();
  }
  worker.join();
  EXPECT_FALSE(torn) << "after " << reads << " reads";
  EXPECT_FALSE(failed);
}

QCoro::Task<std::optional<QString>> EntryFile(std::optional<QString> path) { co_return path; }

// The early reading runs on a thread of its own while the loading thread is busy, and shows
// nothing until the load of the same entry file takes what it read.
TEST_F(JournalRepoTest, ALoadBegunEarlyReadsWhileTheCallerIsBusyAndTheLoadOfItsFileTakesIt) {
  WriteFile("main.journal", Txn("2026-01-02", "Read early"));
  const QString entry = Path("main.journal");
  repo_->BeginEarlyLoad([entry] { return EntryFile(entry); });

  ASSERT_TRUE(
      BlockedUntil([&] { return repo_->EarlyLoadStage() != JournalRepo::EarlyStage::Reading; }));
  EXPECT_EQ(repo_->EarlyLoadStage(), JournalRepo::EarlyStage::Read);
  EXPECT_FALSE(repo_->MainJournalPath().has_value());
  EXPECT_TRUE(repo_->Records()->empty());
  EXPECT_TRUE(events_.empty());

  // Written after the early reading: the load publishes what that reading read, as a change made
  // just after any load is read by the next one.
  WriteFile("main.journal", Txn("2026-01-02", "Read early") + Txn("2026-01-03", "Written later"));
  ASSERT_TRUE(Load().IsOk());
  EXPECT_THAT(Payees(), ElementsAre("Read early"));
  ASSERT_EQ(events_.size(), 1U);
  EXPECT_TRUE(events_[0].Result.IsOk());
  EXPECT_EQ(repo_->EarlyLoadStage(), JournalRepo::EarlyStage::None) << "taken once";
  ASSERT_TRUE(WaitFor(repo_->ReloadAsync()).IsOk());
  EXPECT_THAT(Payees(), ElementsAre("Read early", "Written later"));
}

// Only a successful reading of the very file the load asks for is taken; anything else is read
// afresh, so the load says what it finds now.
TEST_F(JournalRepoTest, ALoadOfAnotherFileOrAfterAFailedEarlyReadingReadsAfresh) {
  struct Case {
    const char* name;
    std::optional<QString> early;  // the entry file read early, relative; none reads nothing
    const char* loaded;
  };
  const Case cases[] = {
      {"another file", QStringLiteral("other.journal"), "main.journal"},
      {"missing when read early", QStringLiteral("later.journal"), "later.journal"},
      {"nothing chosen", std::nullopt, "main.journal"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QFile::remove(Path("later.journal"));
    // A journal of its own each time: a bus takes one receiver of each of its commands.
    repo_ = std::make_unique<JournalRepo>(files_, std::make_shared<LocalBus>());
    WriteFile("main.journal", Txn("2026-01-02", "Main"));
    WriteFile("other.journal", Txn("2026-01-02", "Other"));
    const std::optional<QString> early =
        test.early ? std::optional(Path(*test.early)) : std::nullopt;
    repo_->BeginEarlyLoad([early] { return EntryFile(early); });
    ASSERT_TRUE(
        BlockedUntil([&] { return repo_->EarlyLoadStage() != JournalRepo::EarlyStage::Reading; }));
    EXPECT_EQ(repo_->EarlyLoadStage(),
              early ? JournalRepo::EarlyStage::Read : JournalRepo::EarlyStage::ReadNothing);
    WriteFile("later.journal", Txn("2026-01-04", "Later"));

    ASSERT_TRUE(Load(QString::fromLatin1(test.loaded)).IsOk());
    EXPECT_EQ(repo_->MainJournalPath(), Path(QString::fromLatin1(test.loaded)));
    EXPECT_THAT(Payees(),
                ElementsAre(test.loaded == QLatin1String("main.journal") ? "Main" : "Later"));
  }
}

}  // namespace journal_repo_test
}  // namespace quintavel
