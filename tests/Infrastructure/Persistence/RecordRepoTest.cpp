/*
 * Exercises RecordRepo's listing, adding, updating, deleting, sorting and renaming on real files
 * in a temporary folder. A typical test writes a journal, calls Load, runs one operation to its
 * end through WaitFor, and then compares the file texts, the reloaded records and the commit
 * messages. The journal and the repository share one scripted file system, through which a test
 * counts writes or makes some of them fail. Load sets the reload counter back to zero, so later
 * checks see the operation's own reloads. The tests of block splitting and of paths call static
 * functions and need no journal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace record_repo_test {

using ::quintavel::testing::WaitFor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The real file system, with writes counted per file name and failures injected on request.
class ScriptedFileSystem final : public IFileSystem {
 public:
  // Gives a failure message for an operation ("SeekWrite", "AppendText", "WriteAllText") on a
  // path, or nothing to let it through.
  std::function<std::optional<QString>(const QString& operation, const QString& path)> fail;
  // Writes per file name ("2024.journal").
  QHash<QString, int> writes;

  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(
      QString path, CancellationToken cancel = {}) override {
    return real_.OpenReadAsync(path, cancel);
  }
  // Opening for writing is neither counted nor open to injected failures, and the same goes for
  // deleting and creating folders below. The counts therefore stand for the three text-writing
  // operations.
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenWriteAsync(
      QString path, CancellationToken cancel = {}) override {
    return real_.OpenWriteAsync(path, cancel);
  }
  QCoro::Task<Result<QString>> ReadAllTextAsync(QString path,
                                                CancellationToken cancel = {}) override {
    return real_.ReadAllTextAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> WriteAllTextAsync(QString path, QString content,
                                              CancellationToken cancel = {}) override {
    // The failure is asked for before the write is counted or passed on, so a refused write leaves
    // both the file and its count as they were.
    if (auto failure = Failure(QStringLiteral("WriteAllText"), path)) return Failed(*failure);
    Count(path);
    return real_.WriteAllTextAsync(path, content, cancel);
  }
  QCoro::Task<Result<Unit>> AppendTextAsync(QString path, QString content,
                                            CancellationToken cancel = {}) override {
    if (auto failure = Failure(QStringLiteral("AppendText"), path)) return Failed(*failure);
    Count(path);
    return real_.AppendTextAsync(path, content, cancel);
  }
  QCoro::Task<Result<Unit>> SeekWriteAsync(QString path, qint64 offset, QString content,
                                           CancellationToken cancel = {}) override {
    if (auto failure = Failure(QStringLiteral("SeekWrite"), path)) return Failed(*failure);
    Count(path);
    return real_.SeekWriteAsync(path, offset, content, cancel);
  }
  QCoro::Task<Result<bool>> FileExistsAsync(QString path, CancellationToken cancel = {}) override {
    return real_.FileExistsAsync(path, cancel);
  }
  QCoro::Task<Result<bool>> FolderExistsAsync(QString path,
                                              CancellationToken cancel = {}) override {
    return real_.FolderExistsAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> CreateFolderAsync(QString path,
                                              CancellationToken cancel = {}) override {
    return real_.CreateFolderAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> DeleteAsync(QString path, CancellationToken cancel = {}) override {
    return real_.DeleteAsync(path, cancel);
  }
  QCoro::Task<Result<QStringList>> ListFilesAsync(QString folder, QString pattern,
                                                  CancellationToken cancel = {}) override {
    return real_.ListFilesAsync(folder, pattern, cancel);
  }
  QCoro::Task<Result<std::vector<DirectoryEntry>>> ListDirectoryAsync(
      QString folder, CancellationToken cancel = {}) override {
    return real_.ListDirectoryAsync(folder, cancel);
  }
  QCoro::Task<QString> SaveFileToDeviceAsync(QString file_name, QString content) override {
    return real_.SaveFileToDeviceAsync(file_name, content);
  }

 private:
  std::optional<QString> Failure(const QString& operation, const QString& path) const {
    // Calling an empty std::function throws, so a test that sets no failure has to take the other
    // branch.
    return fail ? fail(operation, path) : std::nullopt;
  }
  // Counts under the last part of the path: a write to /tmp/x/includes/2024.journal adds one to
  // "2024.journal". Files of the same name in different folders would share a count.
  void Count(const QString& path) { ++writes[path.section(u'/', -1)]; }
  // The message is taken by value so that it lives in the coroutine's own frame; the optional it
  // comes from is gone once the calling function returns.
  static QCoro::Task<Result<Unit>> Failed(QString message) {
    co_return Error{ErrorCode::FileSystem::Code(QStringLiteral("Injected")), message};
  }

  DesktopFileSystem real_;
};

// A journal kept in year files: the entry file holds declarations, includes and one old record.
constexpr char kMainWithYearFiles[] =
    "; Household journal\n"
    "account Assets:Checking\n"
    "account Expenses:Food\n"
    "\n"
    "2022-06-01 Old shop\n"
    "    Expenses:Food    $1.00\n"
    "    Assets:Checking\n"
    "\n"
    "include includes/2023.journal\n"
    "include includes/2024.journal\n";

// This text ends with a blank line after its record, and the 2024 text doesn't. The expected
// results below depend on that difference.
constexpr char k2023[] =
    "; Transactions for 2023\n"
    "\n"
    "2023-03-01 Grocer\n"
    "    Expenses:Food    $20.00\n"
    "    Assets:Checking\n"
    "\n";

// Landlord stands between two other records, so a cut or a rewrite that is off by a line shows in
// a neighbour.
constexpr char k2024[] =
    "; Transactions for 2024\n"
    "\n"
    "2024-01-05 Grocer\n"
    "    Expenses:Food    $10.00\n"
    "    Assets:Checking\n"
    "\n"
    "2024-02-10 Landlord | February\n"
    "    Expenses:Rent    $900.00\n"
    "    Assets:Checking\n"
    "\n"
    "2024-03-15 Cafe\n"
    "    Expenses:Food    $4.50\n"
    "    Assets:Checking\n";

// A journal kept in one file.
constexpr char kSingleFile[] =
    "2024-01-05 Grocer\n"
    "    Expenses:Food    $10.00\n"
    "    Assets:Checking\n"
    "\n"
    "2024-03-15 Cafe\n"
    "    Expenses:Food    $4.50\n"
    "    Assets:Checking\n";

// The amount goes from text straight to Decimal, so 4.50 doesn't pass through a double.
Money Usd(const char* amount) {
  return Money(Decimal::Parse(QString::fromLatin1(amount)), Commodity("$"));
}

// Builds a record that has no place in a file yet. The second posting has no amount and takes the
// balance, as in the journal texts above. The fresh id doesn't last: once stored, the record is
// read back under an id that comes from its content.
Record NewRecord(QDate date, QString payee, const char* amount,
                 QString account = QStringLiteral("Expenses:Food")) {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Payee = std::move(payee);
  return record.WithPostings(std::vector<Posting>{
      Posting{.Account = AccountPath(account), .Amount = Usd(amount)},
      Posting{.Account = AccountPath(QStringLiteral("Assets:Checking"))},
  });
}

class RecordRepoTest : public testing::TempDirTest {
 protected:
  // Subscribes and loads nothing, so a test can pick its journal text first or check what happens
  // without a journal.
  RecordRepoTest() {
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.append(changed.CommitMessage); });
    loads_subscription_ = bus_->Subscribe<JournalLoadedEvent>([this]() -> QCoro::Task<> {
      ++loads_;
      co_return;
    });
  }

  void WriteYearFileJournal() {
    WriteFile("main.journal", kMainWithYearFiles);
    WriteFile("includes/2023.journal", k2023);
    WriteFile("includes/2024.journal", k2024);
  }

  // ASSERT inside a helper ends just the helper, so after a failed load the test body still goes
  // on.
  void Load() {
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Path("main.journal")));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
    // The load just made isn't part of what a test measures.
    loads_ = 0;
  }

  QString Text(const QString& relative) const { return QString::fromUtf8(ReadFile(relative)); }

  // The loaded records with this payee, in file order.
  std::vector<Record> WithPayee(const QString& payee) const {
    std::vector<Record> found;
    for (const Record& record : *journal_->Records()) {
      if (record.Payee == payee) found.push_back(record);
    }
    // Orders by file and then by offset within it. With the year files, Grocer therefore gives the
    // 2023 record at index 0 and the 2024 one at index 1. Loaded records have a source, which the
    // comparison relies on.
    std::sort(found.begin(), found.end(), [](const Record& left, const Record& right) {
      return std::pair(left.Source->File, left.Source->StartOffset) <
             std::pair(right.Source->File, right.Source->StartOffset);
    });
    return found;
  }

  // More or fewer than one match is reported, but the test goes on, with the first match or with a
  // default record when there is none.
  Record Only(const QString& payee) const {
    std::vector<Record> found = WithPayee(payee);
    EXPECT_EQ(found.size(), 1u) << payee.toStdString();
    return found.empty() ? Record{} : found.front();
  }

  static QString FileName(const Record& record) {
    // Keeps the last two parts of the path, so a file in the temporary folder compares as
    // "includes/2025.journal". A record without a source gives an empty string.
    return record.Source ? record.Source->File.Text().section(u'/', -2) : QString();
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  // Handed to both the journal and the repository, so an injected failure reaches the writes of
  // either.
  std::shared_ptr<ScriptedFileSystem> files_ = std::make_shared<ScriptedFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
  RecordRepo repo_{journal_, files_, serializer_, bus_};
  QStringList commits_;
  int loads_ = 0;
  // The subscriptions are declared after the list and the counter their handlers change, and are
  // destroyed before them.
  Subscriber commits_subscription_;
  Subscriber loads_subscription_;
};

// ---- listing ----

TEST_F(RecordRepoTest, ListsTheLoadedRecordsWithoutCopyingThem) {
  WriteYearFileJournal();
  Load();

  const Result<RecordRepo::SharedRecords> all = WaitFor(repo_.GetAllAsync());

  ASSERT_TRUE(all.IsOk());
  // Comparing addresses shows that the caller gets the snapshot's own list; an equal copy would
  // fail here.
  EXPECT_EQ(all.Value().get(), &journal_->Snapshot()->Records);
  // One record in the entry file, one in the 2023 file and three in the 2024 file. The earliest is
  // the one in the entry file, so the date can't come from the year files alone.
  EXPECT_EQ(all.Value()->size(), 5u);
  EXPECT_EQ(WaitFor(repo_.GetEarliestDateAsync()), QDate(2022, 6, 1));
}

TEST_F(RecordRepoTest, AnEmptyJournalHasNoEarliestDate) {
  WriteFile("main.journal", "; nothing yet\n");
  Load();
  // No records gives an empty optional, not an invalid QDate.
  EXPECT_EQ(WaitFor(repo_.GetEarliestDateAsync()), std::nullopt);
}

// ---- adding ----

TEST_F(RecordRepoTest, AddingARecordOfANewYearCreatesItsYearFileWithTheIncludeLine) {
  WriteYearFileJournal();
  Load();
  const Record bakery = NewRecord(QDate(2025, 1, 3), "Bakery", "3.20");

  const Result<Record> added = WaitFor(repo_.AddAsync(bakery));

  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  // A new year file starts with a heading and a blank line, followed by the record as the
  // serializer writes it.
  EXPECT_EQ(Text("includes/2025.journal"),
            "; Transactions for 2025\n\n" + serializer_->Serialize(bakery));
  // The entry file gets a blank line and the new include line at its end. Without the include, the
  // reload wouldn't read the new file and the record would be missing from the journal.
  EXPECT_EQ(Text("main.journal"),
            QString(kMainWithYearFiles) + "\ninclude includes/2025.journal\n");
  EXPECT_EQ(Text("includes/2024.journal"), k2024);
  EXPECT_EQ(FileName(added.Value()), "includes/2025.journal");
  EXPECT_EQ(added.Value().Payee, "Bakery");
  EXPECT_NE(added.Value().Id, bakery.Id) << "the stored record carries its content-derived id";
  EXPECT_THAT(commits_, ElementsAre("Add record: Bakery"));
}

TEST_F(RecordRepoTest, ARecordOfAYearKeptInTheEntryFileGoesThere) {
  WriteYearFileJournal();
  Load();

  // 2022 has no year file, but the entry file already holds a 2022 record, so the new one joins it
  // there and no second home for that year is made.
  const Result<Record> added = WaitFor(repo_.AddAsync(NewRecord(QDate(2022, 7, 1), "Kiosk", "2")));

  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  EXPECT_TRUE(RecordRepo::PathsEqual(added.Value().Source->File, Path("main.journal")));
  EXPECT_FALSE(Exists("includes/2022.journal"));
}

// With no year files in the journal, the one file takes every year and no includes folder appears.
// Bakery, dated February 1, is sorted in between January 5 and March 15. Fireworks belongs at the
// end, where a blank line has to part it from Cafe, whose text ends without one.
TEST_F(RecordRepoTest, ASingleFileJournalTakesANewYearAndSortsAnEarlierRecordIntoPlace) {
  WriteFile("main.journal", kSingleFile);
  Load();
  const Record bakery = NewRecord(QDate(2024, 2, 1), "Bakery", "3.00");
  const Record newyear = NewRecord(QDate(2025, 1, 1), "Fireworks", "50.00");

  ASSERT_TRUE(WaitFor(repo_.AddAsync(bakery)).IsOk());
  // With publish off the record is written all the same, but no commit message follows, which is
  // why just Bakery's appears below.
  ASSERT_TRUE(WaitFor(repo_.AddAsync(newyear, /*publish=*/false)).IsOk());

  EXPECT_EQ(Text("main.journal"),
            "2024-01-05 Grocer\n"
            "    Expenses:Food    $10.00\n"
            "    Assets:Checking\n"
            "\n" +
                serializer_->Serialize(bakery) +
                "2024-03-15 Cafe\n"
                "    Expenses:Food    $4.50\n"
                "    Assets:Checking\n"
                "\n" +
                serializer_->Serialize(newyear));
  EXPECT_FALSE(Exists("includes"));
  EXPECT_THAT(commits_, ElementsAre("Add record: Bakery"));
}

// Date, payee and postings are the same as the stored Grocer's, so a search by content alone could
// give back the old record. The new one is the second in file order, and its id differs even
// though the content doesn't.
TEST_F(RecordRepoTest, AddingALookAlikeGivesBackTheNewRecordNotTheOldOne) {
  WriteFile("main.journal", kSingleFile);
  Load();
  const Record old = Only("Grocer");

  Record twin = NewRecord(QDate(2024, 1, 5), "Grocer", "10.00");
  const Result<Record> added = WaitFor(repo_.AddAsync(twin));

  ASSERT_TRUE(added.IsOk());
  ASSERT_EQ(WithPayee("Grocer").size(), 2u);
  EXPECT_EQ(added.Value(), WithPayee("Grocer")[1]);
  EXPECT_NE(added.Value().Id, old.Id);
}

// Nothing is loaded here, so there is no entry file to write to.
TEST_F(RecordRepoTest, AddingWithoutAJournalFails) {
  const Result<Record> added = WaitFor(repo_.AddAsync(NewRecord(QDate(2024, 1, 1), "X", "1")));
  ASSERT_FALSE(added.IsOk());
  EXPECT_EQ(added.Error(), (Error{ErrorCode::RecordRepo::Add, "No journal file loaded"}));
}

TEST_F(RecordRepoTest, AddingARecordThatReadsBackDifferentlyFailsAndTakesItBack) {
  WriteFile("main.journal", kSingleFile);
  Load();
  // No header reads a date past the year 9999, so the written record is never found again.
  const Result<Record> added =
      WaitFor(repo_.AddAsync(NewRecord(QDate(10000, 6, 1), "Padded", "1.00")));

  ASSERT_FALSE(added.IsOk());
  EXPECT_EQ(added.Error(),
            (Error{ErrorCode::RecordRepo::Add, "Record added but not found after reload"}));
  // The record was written before the reload failed to find it, so the file has to be put back to
  // its earlier bytes. Otherwise a failed add would leave text in the journal that can't be read.
  EXPECT_EQ(Text("main.journal"), kSingleFile);
  EXPECT_FALSE(Text("main.journal").contains("Padded"));
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(RecordRepoTest, AFailedYearFileCreationIsReportedWithTheYear) {
  WriteYearFileJournal();
  Load();
  // Refuses any counted operation on the new year file, whichever of the three is used to create
  // it.
  files_->fail = [](const QString&, const QString& path) -> std::optional<QString> {
    if (path.endsWith("2025.journal")) return QStringLiteral("disk full");
    return std::nullopt;
  };

  const Result<Record> added = WaitFor(repo_.AddAsync(NewRecord(QDate(2025, 1, 1), "X", "1")));

  ASSERT_FALSE(added.IsOk());
  // The code is the one for adding many, even though a single record was added. Callers that look
  // at the code have to expect both.
  EXPECT_EQ(added.Error().Code, ErrorCode::RecordRepo::AddMany);
  EXPECT_EQ(added.Error().Message, "Failed to create year file for 2025: disk full");
}

// The batch mixes three years and isn't in date order. Within 2024, C (April) has to land before A
// (May), and B (2022) has to end up above the records that were already there. One reload and one
// commit cover all four.
TEST_F(RecordRepoTest, AddingManyWritesOneAppendPerYearInDateOrderAndReloadsOnce) {
  WriteFile("main.journal", kSingleFile);
  Load();
  // Starts the count afresh, so the check at the end sees the import's writes alone.
  files_->writes.clear();

  const Result<int> added = WaitFor(repo_.AddManyAsync({
      NewRecord(QDate(2024, 5, 1), "A", "1"),
      NewRecord(QDate(2022, 1, 1), "B", "2"),
      NewRecord(QDate(2024, 4, 1), "C", "3"),
      NewRecord(QDate(2025, 1, 1), "D", "4"),
  }));

  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  EXPECT_EQ(added.Value(), 4);
  EXPECT_EQ(loads_, 1);
  EXPECT_THAT(commits_, ElementsAre("Import 4 records"));
  QStringList in_file_order;
  for (const Record& record : *journal_->Records()) in_file_order.append(record.Payee);
  EXPECT_THAT(in_file_order, ElementsAre("B", "Grocer", "Cafe", "C", "A", "D"));
  // One write for each of the three years, the sort of the year that landed out of order in it.
  EXPECT_EQ(files_->writes.value("main.journal"), 3);
}

// The second year's write fails after the first year's landed: the import is all or nothing.
TEST_F(RecordRepoTest, AddingManyTakesBackTheYearsWrittenWhenALaterYearFails) {
  WriteYearFileJournal();
  Load();
  const QByteArray year_2024 = ReadFile("includes/2024.journal");
  // Lets the 2024 file be written and refuses writes to the 2023 file, so the batch fails halfway.
  files_->fail = [](const QString& operation, const QString& path) -> std::optional<QString> {
    if (operation != "ReadAllBytes" && path.endsWith("2023.journal")) {
      return QStringLiteral("disk full");
    }
    return std::nullopt;
  };

  const Result<int> added = WaitFor(repo_.AddManyAsync({
      NewRecord(QDate(2024, 9, 1), "First", "2"),
      NewRecord(QDate(2023, 1, 1), "Second", "1"),
  }));

  ASSERT_FALSE(added.IsOk());
  EXPECT_EQ(added.Error().Code, ErrorCode::RecordRepo::AddMany);
  EXPECT_THAT(added.Error().Message.toStdString(),
              HasSubstr("Nothing was added: Failed to append to"));
  EXPECT_THAT(added.Error().Message.toStdString(), HasSubstr("disk full"));
  // Both records have to be gone from memory as well as from the files, or the next operation
  // would work on records that no file holds.
  EXPECT_TRUE(WithPayee("First").empty());
  EXPECT_TRUE(WithPayee("Second").empty());
  EXPECT_EQ(ReadFile("includes/2024.journal"), year_2024);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(RecordRepoTest, AddingNothingTouchesNothingAndAddingWithoutAJournalFails) {
  // An empty batch gives 0 even though no journal is loaded, so it is answered before the journal
  // is asked for. One record in the same state is an error.
  EXPECT_EQ(WaitFor(repo_.AddManyAsync({})).Value(), 0);
  const Result<int> added = WaitFor(repo_.AddManyAsync({NewRecord(QDate(2024, 1, 1), "X", "1")}));
  ASSERT_FALSE(added.IsOk());
  EXPECT_EQ(added.Error(), (Error{ErrorCode::RecordRepo::AddMany, "No journal file loaded"}));
}

// ---- updating ----

TEST_F(RecordRepoTest, EditingChangesOnlyThatRecordsBlock) {
  WriteYearFileJournal();
  Load();
  const Record landlord = Only("Landlord");
  Record updated = landlord.WithMemo(QStringLiteral("March rent"));
  // The record's postings are replaced as a whole, so the list is copied out, changed and put
  // back.
  std::vector<Posting> postings = updated.Postings.ToVector();
  postings[0].Amount = Usd("950.00");
  updated = updated.WithPostings(std::move(postings));

  const Result<Record> saved = WaitFor(repo_.UpdateAsync(updated, landlord));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  // The expected text is the original with just this block replaced, so a change to any other byte
  // of the file fails the comparison.
  QString expected = k2024;
  expected.replace("2024-02-10 Landlord | February\n    Expenses:Rent    $900.00\n",
                   "2024-02-10 Landlord | March rent\n    Expenses:Rent    $950.00\n");
  EXPECT_EQ(Text("includes/2024.journal"), expected);
  EXPECT_EQ(Text("includes/2023.journal"), k2023);
  EXPECT_EQ(Text("main.journal"), kMainWithYearFiles);
  EXPECT_EQ(saved.Value().Memo(), "March rent");
  // The block grows, but nothing above it changes, so it still starts at the same offset.
  EXPECT_EQ(saved.Value().Source->StartOffset, landlord.Source->StartOffset);
  EXPECT_THAT(commits_, ElementsAre("Update record: Landlord"));
}

// The two blocks are the same character for character, and only their offsets tell them apart. The
// old record passed as the second argument carries the offset of the block that is meant.
TEST_F(RecordRepoTest, EditingTheSecondOfTwoLookAlikesChangesTheSecond) {
  constexpr char kTwins[] =
      "2024-01-05 Grocer\n"
      "    Expenses:Food    $10.00\n"
      "    Assets:Checking\n"
      "\n"
      "2024-01-05 Grocer\n"
      "    Expenses:Food    $10.00\n"
      "    Assets:Checking\n"
      "\n";
  WriteFile("main.journal", kTwins);
  Load();
  const std::vector<Record> twins = WithPayee("Grocer");
  ASSERT_EQ(twins.size(), 2u);

  const Result<Record> saved =
      WaitFor(repo_.UpdateAsync(twins[1].WithMemo(QStringLiteral("second")), twins[1]));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  EXPECT_EQ(Text("main.journal"),
            "2024-01-05 Grocer\n"
            "    Expenses:Food    $10.00\n"
            "    Assets:Checking\n"
            "\n"
            "2024-01-05 Grocer | second\n"
            "    Expenses:Food    $10.00\n"
            "    Assets:Checking\n"
            "\n");
  EXPECT_EQ(saved.Value().Source->StartOffset, twins[1].Source->StartOffset);
}

TEST_F(RecordRepoTest, EditingTheSecondOfTwoIdenticalRecordsWithoutChangingItsContent) {
  // A change the content key does not see (the cleared mark): the written record is found again
  // at its own place, not at its twin's.
  constexpr char kTwins[] =
      "2024-01-05 Grocer\n"
      "    Expenses:Food    $10.00\n"
      "    Assets:Checking\n"
      "\n"
      "2024-01-05 Grocer\n"
      "    Expenses:Food    $10.00\n"
      "    Assets:Checking\n";
  WriteFile("main.journal", kTwins);
  Load();
  const std::vector<Record> twins = WithPayee("Grocer");
  ASSERT_EQ(twins.size(), 2u);

  // No old record is given, so the location carried by the changed record itself has to pick the
  // block.
  const Result<Record> saved =
      WaitFor(repo_.UpdateAsync(twins[1].WithStatus(ClearedStatus::Cleared)));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  EXPECT_TRUE(Text("main.journal")
                  .endsWith("\n2024-01-05 * Grocer\n    Expenses:Food    $10.00\n"
                            "    Assets:Checking\n"));
  // The first twin still has no mark. An update that went by content would have changed this one.
  EXPECT_TRUE(Text("main.journal").startsWith("2024-01-05 Grocer\n"));
  EXPECT_EQ(saved.Value().Status, ClearedStatus::Cleared);
  EXPECT_EQ(saved.Value().Source->StartOffset, twins[1].Source->StartOffset);
}

// Moving Grocer from January 5 to February 20 puts it between Landlord (February 10) and Cafe
// (March 15). The heading stays on top, and Cafe still ends the file without a blank line.
TEST_F(RecordRepoTest, ADateChangeWithinTheYearSortsTheFile) {
  WriteYearFileJournal();
  Load();
  const Record grocer = WithPayee("Grocer")[1];
  // Makes sure that index 1 is the 2024 record before its date is changed.
  ASSERT_EQ(grocer.Date, QDate(2024, 1, 5));

  const Result<Record> saved =
      WaitFor(repo_.UpdateAsync(grocer.WithDate(QDate(2024, 2, 20)), grocer));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  EXPECT_EQ(Text("includes/2024.journal"),
            "; Transactions for 2024\n"
            "\n"
            "2024-02-10 Landlord | February\n"
            "    Expenses:Rent    $900.00\n"
            "    Assets:Checking\n"
            "\n"
            "2024-02-20 Grocer\n"
            "    Expenses:Food    $10.00\n"
            "    Assets:Checking\n"
            "\n"
            "2024-03-15 Cafe\n"
            "    Expenses:Food    $4.50\n"
            "    Assets:Checking\n");
  EXPECT_EQ(saved.Value().Date, QDate(2024, 2, 20));
  EXPECT_EQ(saved.Value().Source->StartLine, 7);
}

// A record lives in the file of its year, so a new year means adding it to one file and cutting it
// from another. Both happen under one commit, with the message given by the caller.
TEST_F(RecordRepoTest, AYearChangeMovesTheRecordBetweenFiles) {
  WriteYearFileJournal();
  Load();
  const Record cafe = Only("Cafe");

  const Result<Record> saved =
      WaitFor(repo_.UpdateAsync(cafe.WithDate(QDate(2023, 12, 30)), cafe, true, "Move cafe"));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  // One blank line after the file's last record, which brings its own.
  EXPECT_EQ(Text("includes/2023.journal"), QString(k2023) +
                                               "2023-12-30 Cafe\n"
                                               "    Expenses:Food    $4.50\n"
                                               "    Assets:Checking\n");
  // The blank line above Cafe belongs to Landlord's block and stays behind.
  EXPECT_EQ(
      Text("includes/2024.journal"),
      QString(k2024).remove("2024-03-15 Cafe\n    Expenses:Food    $4.50\n    Assets:Checking\n"));
  EXPECT_EQ(FileName(saved.Value()), "includes/2023.journal");
  // Reading the journal again has to find one Cafe, not one in each file.
  EXPECT_EQ(WithPayee("Cafe").size(), 1u);
  EXPECT_THAT(commits_, ElementsAre("Move cafe"));
}

// The 2023 file can still be written, so the copy may land there before the cut from the 2024 file
// is refused. It then has to be taken out again, or the record would be counted twice.
TEST_F(RecordRepoTest, AMoveWhoseCutFailsLeavesTheRecordOnlyWhereItWas) {
  WriteYearFileJournal();
  Load();
  const Record cafe = Only("Cafe");
  files_->fail = [](const QString& operation, const QString& path) -> std::optional<QString> {
    if ((operation == "SeekWrite" || operation == "WriteAllText") &&
        path.endsWith("2024.journal")) {
      return QStringLiteral("locked");
    }
    return std::nullopt;
  };

  const Result<Record> saved = WaitFor(repo_.UpdateAsync(cafe.WithDate(QDate(2023, 12, 30)), cafe));

  ASSERT_FALSE(saved.IsOk());
  // The file system's message reaches the caller as it is, with nothing put in front.
  EXPECT_EQ(saved.Error().Message, "locked");
  EXPECT_EQ(Text("includes/2023.journal"), k2023);
  EXPECT_EQ(Text("includes/2024.journal"), k2024);
  ASSERT_EQ(WithPayee("Cafe").size(), 1u);
  EXPECT_EQ(FileName(WithPayee("Cafe")[0]), "includes/2024.journal");
  EXPECT_THAT(commits_, IsEmpty());
}

// Three updates of one record. The first has publish off and leaves no message. The second passes
// only white space, which counts as no message, so the default text is used. The third uses the
// text it was given.
TEST_F(RecordRepoTest, CommitMessagesFollowThePublishFlagAndTheGivenMessage) {
  WriteYearFileJournal();
  Load();

  Record grocer = WithPayee("Grocer")[1];
  // Each result replaces the record in hand, because the next update has to start from the content
  // and place that are now in the file.
  grocer =
      WaitFor(repo_.UpdateAsync(grocer.WithStatus(ClearedStatus::Pending), grocer, false)).Value();
  grocer = WaitFor(repo_.UpdateAsync(grocer.WithStatus(ClearedStatus::Cleared), grocer, true,
                                     QStringLiteral("  \t")))
               .Value();
  WaitFor(repo_.UpdateAsync(grocer.WithStatus(ClearedStatus::Uncleared), grocer, true,
                            QStringLiteral("Clear 3 records")))
      .Value();

  EXPECT_THAT(commits_, ElementsAre("Update record: Grocer", "Clear 3 records"));
}

TEST_F(RecordRepoTest, UpdateFailsWhenTheStoredRecordCannotBeFoundOrReadBack) {
  WriteYearFileJournal();
  Load();
  const QString for_writing =
      "Unable to save changes: could not find the record for writing. Please try again. If the "
      "problem continues, please contact support.";
  const QString after_writing =
      "Unable to save changes: could not find the record after writing. Please try again. If the "
      "problem continues, please contact support.";

  // This record has no location and matches no stored content, so the update stops before anything
  // is written.
  const Result<Record> unknown =
      WaitFor(repo_.UpdateAsync(NewRecord(QDate(2024, 1, 5), "Nobody", "1.00")));
  ASSERT_FALSE(unknown.IsOk());
  EXPECT_EQ(unknown.Error(), (Error{ErrorCode::RecordRepo::Update, for_writing}));

  const Record cafe = Only("Cafe");
  // Keeps Cafe's place, so the block to rewrite is found. The new date can't be read back, so this
  // update fails at the later step, with the other message.
  Record unreadable = cafe;
  unreadable.Date = QDate(10000, 1, 5);
  const Result<Record> padded = WaitFor(repo_.UpdateAsync(unreadable, cafe));
  ASSERT_FALSE(padded.IsOk());
  EXPECT_EQ(padded.Error(), (Error{ErrorCode::RecordRepo::Update, after_writing}));
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(RecordRepoTest, AnUpdateWithoutTheOldRecordSearchesTheContentWhenTheLocationIsStale) {
  WriteFile("main.journal", kSingleFile);
  Load();
  Record cafe = Only("Cafe");
  // A location that no longer holds the record (as after a hand edit above it).
  SourceLocation stale = *cafe.Source;
  // Offset 0 is where Grocer's block starts. An update that trusted the location would put Cafe's
  // text over Grocer; comparing the content first turns it into a search that finds Cafe.
  stale.StartOffset = 0;

  const Result<Record> saved =
      WaitFor(repo_.UpdateAsync(cafe.WithSource(stale).WithStatus(ClearedStatus::Cleared)));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  EXPECT_EQ(saved.Value().Status, ClearedStatus::Cleared);
  // Grocer, at the offset the stale location names, is still uncleared.
  EXPECT_EQ(Only("Grocer").Status, ClearedStatus::Uncleared);
}

// ---- deleting ----

TEST_F(RecordRepoTest, DeletingRemovesTheBlockWithItsBlankLines) {
  WriteYearFileJournal();
  Load();

  const Result<Unit> deleted = WaitFor(repo_.DeleteAsync(Only("Landlord").Id));

  ASSERT_TRUE(deleted.IsOk()) << deleted.Error().Message.toStdString();
  // The blank line after the block goes with it, and the one above stays, so Grocer and Cafe are
  // still parted by a single blank line.
  EXPECT_EQ(Text("includes/2024.journal"),
            QString(k2024).remove("2024-02-10 Landlord | February\n    Expenses:Rent    $900.00\n"
                                  "    Assets:Checking\n\n"));
  EXPECT_TRUE(WithPayee("Landlord").empty());
  EXPECT_THAT(commits_, ElementsAre("Delete record"));
}

TEST_F(RecordRepoTest, DeletingAnUnknownIdFailsWithNotFound) {
  WriteYearFileJournal();
  Load();
  // A freshly made id that no stored record can have.
  const RecordId id = RecordId::NewV7();

  const Result<Unit> deleted = WaitFor(repo_.DeleteAsync(id));

  ASSERT_FALSE(deleted.IsOk());
  EXPECT_EQ(deleted.Error(), Error::NotFound("Record " + id.ToString() + " not found"));
  EXPECT_THAT(commits_, IsEmpty());
}

// Two of the three records are in the 2024 file, one above Landlord and one below. Cutting the
// upper one moves the text below it up, so offsets read beforehand no longer fit a second cut made
// on the shortened text. Landlord coming out whole shows that both cuts hit their blocks.
TEST_F(RecordRepoTest, DeletingManyRemovesThemAcrossFilesAndCommitsOnce) {
  WriteYearFileJournal();
  Load();

  const Result<int> deleted = WaitFor(repo_.DeleteManyAsync(
      {WithPayee("Grocer")[0].Id, Only("Cafe").Id, WithPayee("Grocer")[1].Id}));

  ASSERT_TRUE(deleted.IsOk()) << deleted.Error().Message.toStdString();
  EXPECT_EQ(deleted.Value(), 3);
  // The file stays, with its heading and blank line, even when its last record is gone.
  EXPECT_EQ(Text("includes/2023.journal"), "; Transactions for 2023\n\n");
  EXPECT_EQ(Text("includes/2024.journal"),
            "; Transactions for 2024\n"
            "\n"
            "2024-02-10 Landlord | February\n"
            "    Expenses:Rent    $900.00\n"
            "    Assets:Checking\n"
            "\n");
  EXPECT_EQ(loads_, 1);
  EXPECT_THAT(commits_, ElementsAre("Delete 3 records"));
}

// Once Landlord is cut, Cafe starts at the offset where it was. Cutting there a second time would
// delete Cafe. The repeated id is counted once, which also shows in the count and in the singular
// of the commit message.
TEST_F(RecordRepoTest, DeletingTheSameRecordTwiceInOneBatchNeverTakesItsNeighbour) {
  WriteYearFileJournal();
  Load();
  const RecordId landlord = Only("Landlord").Id;

  const Result<int> deleted = WaitFor(repo_.DeleteManyAsync({landlord, landlord}));

  ASSERT_TRUE(deleted.IsOk()) << deleted.Error().Message.toStdString();
  EXPECT_EQ(deleted.Value(), 1);
  EXPECT_EQ(WithPayee("Grocer").size(), 2u);
  EXPECT_EQ(WithPayee("Cafe").size(), 1u);
  EXPECT_THAT(commits_, ElementsAre("Delete 1 record"));
}

TEST_F(RecordRepoTest, DeletingManyReportsEachFailureAndDeletesNothingWhenAFileCannotBeWritten) {
  WriteYearFileJournal();
  Load();
  // The batch mixes three outcomes: an id that doesn't exist, a record whose file can be written,
  // and one whose file can't.
  const RecordId missing = RecordId::NewV7();
  const Record old_shop = Only("Old shop");
  files_->fail = [](const QString& operation, const QString& path) -> std::optional<QString> {
    // Deleting many writes each file once; a file that cannot be written keeps all its records.
    if ((operation == "SeekWrite" || operation == "WriteAllText") &&
        path.endsWith("main.journal")) {
      return QStringLiteral("locked");
    }
    return std::nullopt;
  };

  const Result<int> deleted =
      WaitFor(repo_.DeleteManyAsync({missing, Only("Cafe").Id, old_shop.Id}));

  ASSERT_FALSE(deleted.IsOk());
  // Both failures are named in one message, joined by a semicolon, and the words in front say that
  // the batch as a whole was dropped.
  EXPECT_EQ(deleted.Error(),
            (Error{ErrorCode::RecordRepo::DeleteMany,
                   "Nothing was deleted: Record " + missing.ToString() +
                       " not found; Failed to delete " + old_shop.Id.ToString() + ": locked"}));
  // The year file that was written gets its record back.
  EXPECT_EQ(WithPayee("Cafe").size(), 1u);
  EXPECT_EQ(WithPayee("Old shop").size(), 1u);
  // The journal is read once, even though the operation failed and a file was put back.
  EXPECT_EQ(loads_, 1);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(RecordRepoTest, DeletingNoIdsTouchesNothing) {
  // Needs no journal: an empty batch is done before one is asked for, as with adding.
  EXPECT_EQ(WaitFor(repo_.DeleteManyAsync({})).Value(), 0);
  EXPECT_THAT(commits_, IsEmpty());
}

// ---- sorting a file ----

TEST(RecordRepoSplitTest, CutsAFileIntoPreambleRecordsAndPiecesThatStay) {
  // Works on text alone. Put together in order, the preamble and the blocks give back the input,
  // the CR LF ending included, so a sort can move the pieces without losing a character.
  const RecordRepo::TransactionBlocks split = RecordRepo::SplitIntoTransactionBlocks(
      "; preamble\n"
      "\n"
      "2024-02-01 B\r\n"
      "    Expenses:Food  $1\n"
      "; a note under B\n"
      "P 2024-02-01 EUR $1.10\n"
      "2024/01/15 slashed\n"
      "comment\n"
      "2023-01-01 not a record\n"
      "end comment\n"
      "\n"
      "2024-01-01=2024-01-03 A\n");

  EXPECT_EQ(split.Preamble, "; preamble\n\n");
  using Block = RecordRepo::TransactionBlock;
  // The false at the end marks a piece that keeps its place; such pieces have an invalid date. A
  // header with two dates, as in 2024-01-01=2024-01-03, goes by the first.
  EXPECT_EQ(
      split.Blocks,
      (std::vector<Block>{
          Block{QDate(2024, 2, 1), "2024-02-01 B\r\n    Expenses:Food  $1\n; a note under B\n"},
          // A directive stays where it is, with nothing but its own lines.
          Block{QDate(), "P 2024-02-01 EUR $1.10\n", false},
          // Every header the parser reads starts a record, slashes and one-digit parts
          // included.
          Block{QDate(2024, 1, 15), "2024/01/15 slashed\n"},
          // A comment block is one piece that stays, dated lines and all.
          Block{QDate(), "comment\n2023-01-01 not a record\nend comment\n\n", false},
          Block{QDate(2024, 1, 1), "2024-01-01=2024-01-03 A\n"},
      }));
}

// The parser reads no record there (and reports the line), so it moves with the block above.
TEST(RecordRepoSplitTest, AHeaderWithAnImpossibleDateStartsNoBlock) {
  const RecordRepo::TransactionBlocks split =
      RecordRepo::SplitIntoTransactionBlocks("2024-01-01 A\n2024-02-30 Leap\n2024-3-1 B\n");
  ASSERT_EQ(split.Blocks.size(), 2u);
  EXPECT_EQ(split.Blocks[0].Text, "2024-01-01 A\n2024-02-30 Leap\n");
  // One-digit months and days are read as dates: 2024-3-1 starts a block of its own, while
  // February 30 above it doesn't.
  EXPECT_EQ(split.Blocks[1].Date, QDate(2024, 3, 1));
  // Text without a single valid header gives no blocks at all, so there is nothing to sort.
  EXPECT_EQ(RecordRepo::SplitIntoTransactionBlocks("2024-02-30x\n").Blocks.size(), 0u);
}

// A file already in order isn't written again, so its bytes stay the same and no needless change
// is made on disk.
TEST_F(RecordRepoTest, SortingAFileInOrderWritesNothing) {
  WriteFile("main.journal", kSingleFile);
  Load();
  files_->writes.clear();

  ASSERT_TRUE(WaitFor(repo_.SortFileByDateAsync(Path("main.journal"))).IsOk());

  EXPECT_TRUE(files_->writes.isEmpty());
  EXPECT_EQ(Text("main.journal"), kSingleFile);
}

// First and Second share a date and have to keep their order, which takes a stable sort. Lines
// below a record move with it: the note goes along with Late, and the three blank lines stay with
// Second even though it no longer ends the file. The line above the first record stays on top.
TEST_F(RecordRepoTest, SortingKeepsEqualDatesInOrderAndMovesLinesWithTheBlockAbove) {
  WriteFile("main.journal",
            "; top\n"
            "2024-03-01 Late\n"
            "    Expenses:Food    $3.00\n"
            "    Assets:Checking\n"
            "; a note that belongs to Late\n"
            "2024-01-01 First\n"
            "    Expenses:Food    $1.00\n"
            "    Assets:Checking\n"
            "\n"
            "2024-01-01 Second\n"
            "    Expenses:Food    $2.00\n"
            "    Assets:Checking\n"
            "\n\n\n");
  Load();

  ASSERT_TRUE(WaitFor(repo_.SortFileByDateAsync(Path("main.journal"))).IsOk());

  EXPECT_EQ(Text("main.journal"),
            "; top\n"
            "2024-01-01 First\n"
            "    Expenses:Food    $1.00\n"
            "    Assets:Checking\n"
            "\n"
            "2024-01-01 Second\n"
            "    Expenses:Food    $2.00\n"
            "    Assets:Checking\n"
            "\n\n\n"
            "2024-03-01 Late\n"
            "    Expenses:Food    $3.00\n"
            "    Assets:Checking\n"
            "; a note that belongs to Late\n");
  // The journal was re-read: its offsets are the sorted file's.
  EXPECT_EQ(Only("Late").Source->StartLine, 12);
}

// ---- paths ----

TEST(RecordRepoPathsTest, YearFileNamesAndPathEquality) {
  // A year file is named by its four digits and the extension alone, so "2024-old" doesn't count.
  // The extension matches in any case.
  EXPECT_TRUE(RecordRepo::IsYearJournalFileName("/j/includes/2024.journal"));
  EXPECT_TRUE(RecordRepo::IsYearJournalFileName("/j/1999.JOURNAL"));
  EXPECT_FALSE(RecordRepo::IsYearJournalFileName("/j/main.journal"));
  EXPECT_FALSE(RecordRepo::IsYearJournalFileName("/j/2024-old.journal"));

  // The ".." is resolved before comparing, but upper and lower case stay different, so
  // Main.journal and main.journal are two files.
  EXPECT_TRUE(RecordRepo::PathsEqual("/j/includes/../main.journal", "/j/main.journal"));
  EXPECT_FALSE(RecordRepo::PathsEqual("/j/Main.journal", "/j/main.journal"));
}

}  // namespace record_repo_test
}  // namespace quintavel

namespace quintavel {
namespace record_repo_test {

TEST_F(RecordRepoTest, RenamesRewriteThePostingsOfEveryFile) {
  WriteFile("main.journal",
            "2024-01-05 Cafe\n"
            "    Expenses:Food  $5.00\n"
            "    Assets:Checking\n"
            "\n"
            "2024-01-06 Grocer\n"
            "    Expenses:Food  $7.00\n"
            "    [Budget:Food]  $-7.00\n"
            "    Assets:Checking\n");
  Load();

  const Result<int> accounts = WaitFor(repo_.RenameAccountInRecordsAsync(
      AccountPath("Assets:Checking"), AccountPath("Assets:Bank")));
  ASSERT_TRUE(accounts.IsOk()) << accounts.Error().Message.toStdString();
  // Counts records, not postings.
  EXPECT_EQ(accounts.Value(), 2);
  // The first rename changed the text of both blocks, so the journal is read again to give the
  // second rename records that match the file.
  ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());

  // The category is the part of the account below its root, so Food is renamed under Expenses and
  // under Budget alike. The brackets of the budget posting have to stay around the new name.
  const Result<int> categories =
      WaitFor(repo_.RenameCategoryInRecordsAsync(QStringLiteral("Food"), QStringLiteral("Meals")));
  ASSERT_TRUE(categories.IsOk()) << categories.Error().Message.toStdString();
  // Three postings change, two of them in Grocer, yet the result is 2 because each record counts
  // once.
  EXPECT_EQ(categories.Value(), 2);
  const QString text = Text("main.journal");
  EXPECT_FALSE(text.contains(QStringLiteral("Food")));
  EXPECT_FALSE(text.contains(QStringLiteral("Checking")));
  EXPECT_TRUE(text.contains(QStringLiteral("[Budget:Meals]")));
  EXPECT_TRUE(text.contains(QStringLiteral("Assets:Bank")));
}

}  // namespace record_repo_test
}  // namespace quintavel
