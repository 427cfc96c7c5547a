/*
 * Checks that a batch of record changes reaches the disk as one write per file, followed by one
 * reload and one commit message, and that a failed or cancelled run leaves no commit message. A
 * typical test writes journal files into a temporary folder, calls Load, pairs loaded records with
 * changed copies and passes the pairs to the bulk writer. The pairs should come from the latest
 * load, because a record's Source holds its file and start offset. A recording file system counts
 * writes or makes them fail, and two bus subscriptions count reloads and collect commit messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Common/Progress.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordModification.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace bulk_write_service_test {

using ::testing::ElementsAre;
using testing::WaitFor;

// Dates the record the given number of days after 2020-01-01, so Txn(1, "A") opens with
// "2020-01-02 * A". The text ends in a blank line, which lets calls be joined with + and still
// form separate records.
QByteArray Txn(int day, const QByteArray& payee, const char* amount = "$3.50") {
  const QDate date = QDate(2020, 1, 1).addDays(day);
  return date.toString(Qt::ISODate).toUtf8() + " * " + payee + "\n    Expenses:Coffee  " + amount +
         "\n    Assets:Cash\n\n";
}

class BulkWriteServiceTest : public testing::TempDirTest {
 protected:
  BulkWriteServiceTest() {
    changed_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent e) { commits_.push_back(e.CommitMessage); });
    loaded_subscription_ =
        bus_->Subscribe<JournalLoadedEvent>([this](JournalLoadedEvent) { ++loads_; });
  }

  // Sets loads_ back to zero after the first load, so later counts cover the reloads made by the
  // writer. A failed ASSERT leaves this method but not the calling test.
  void Load() {
    const auto loaded = WaitFor(journal_->LoadAsync(Path("main.journal")));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
    loads_ = 0;
  }

  // Returns copies, which outlive a reload of the journal; their offsets still describe the file
  // as it was when they were loaded.
  std::vector<Record> RecordsWithPayee(const QString& payee) const {
    std::vector<Record> found;
    for (const Record& record : *journal_->Records()) {
      if (record.Payee == payee) found.push_back(record);
    }
    return found;
  }

  std::vector<RecordModification> Renamed(const std::vector<Record>& records,
                                          const QString& payee) {
    std::vector<RecordModification> modifications;
    for (const Record& record : records) modifications.push_back({record, record.WithPayee(payee)});
    return modifications;
  }

  std::shared_ptr<testing::RecordingFileSystem> files_ =
      std::make_shared<testing::RecordingFileSystem>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
  std::shared_ptr<BulkWriteService> bulk_ =
      std::make_shared<BulkWriteService>(journal_, files_, serializer_, bus_);
  Subscriber changed_subscription_;
  Subscriber loaded_subscription_;
  std::vector<QString> commits_;
  int loads_ = 0;
};

TEST_F(BulkWriteServiceTest, RenamingFiveThousandRecordsWritesTheFileOnceWithRecordByRecordBytes) {
  QByteArray main = "include other.journal\n\n";
  // Tea is added for i = 0, 7, 14 and so on up to 4998, which makes 715 records. Where i divides
  // by 11, chop drops the final newline, so the next record follows without a blank line.
  for (int i = 0; i < 5000; ++i) {
    // Amount columns and blank lines vary, as in a hand-kept file.
    main += Txn(i, "Coffee", i % 3 == 0 ? "$3.50" : "$12.25");
    if (i % 7 == 0) main += Txn(i, "Tea");
    if (i % 11 == 0) main.chop(1);
  }
  WriteFile("main.journal", main);
  WriteFile("other.journal", Txn(1, "Coffee") + Txn(2, "Coffee"));
  Load();
  BulkRenameService rename(journal_, bulk_);

  // What one in-place rewrite per record, from the highest offset down, makes of the file; on a
  // memory-backed folder when there is one, since each rewrite replaces the whole file.
  std::vector<Record> in_main;
  // Offsets belong to one file, so the two records of other.journal are kept out of the reference.
  for (const Record& record : RecordsWithPayee("Coffee")) {
    if (record.Source->File == Path("main.journal")) in_main.push_back(record);
  }
  // Cafe is two bytes shorter than Coffee, so a rewrite shifts the bytes behind it. Working from
  // the end towards the start keeps the offsets still to be used valid.
  std::sort(in_main.begin(), in_main.end(), [](const Record& a, const Record& b) {
    return a.Source->StartOffset > b.Source->StartOffset;
  });
  QTemporaryDir reference_dir(QDir("/dev/shm").exists()
                                  ? "/dev/shm/quintavel-bulk-XXXXXX"
                                  : QDir::tempPath() + "/quintavel-bulk-XXXXXX");
  const QString reference = reference_dir.filePath("main.journal");
  DesktopFileSystem plain_files;
  // These writes go through a separate file system object and so don't enter the counts of files_
  // checked below.
  ASSERT_TRUE(WaitFor(plain_files.WriteAllTextAsync(reference, QString::fromUtf8(main))).IsOk());
  for (const Record& record : in_main) {
    ASSERT_TRUE(
        WaitFor(plain_files.SeekWriteAsync(reference, record.Source->StartOffset,
                                           serializer_->Serialize(record.WithPayee("Cafe"))))
            .IsOk());
  }

  const Result<int> written = WaitFor(rename.ExecuteAsync("Payees", "Coffee", "Cafe"));

  ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
  // 5000 records in main.journal plus the two in other.journal.
  EXPECT_EQ(written.Value(), 5002);
  EXPECT_EQ(files_->Writes(Path("main.journal")), 1);
  EXPECT_EQ(files_->Writes(Path("other.journal")), 1);
  QFile reference_file(reference);
  ASSERT_TRUE(reference_file.open(QIODevice::ReadOnly));
  // Compared as a bool, so a mismatch doesn't print two files of several hundred kilobytes.
  EXPECT_TRUE(ReadFile("main.journal") == reference_file.readAll());
  EXPECT_EQ(loads_, 1);
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Rename payee: \"Coffee\" \u2192 \"Cafe\"")));
  EXPECT_TRUE(RecordsWithPayee("Coffee").empty());
  EXPECT_EQ(RecordsWithPayee("Cafe").size(), 5002u);
  EXPECT_EQ(RecordsWithPayee("Tea").size(), 715u);
}

TEST_F(BulkWriteServiceTest,
       AFailedFileIsReportedAndTheFilesAlreadyWrittenAreRestoredWithoutACommit) {
  WriteFile("main.journal", "include other.journal\n\n" + Txn(1, "Main one") + Txn(2, "Main two"));
  WriteFile("other.journal", Txn(3, "Other one") + Txn(4, "Other two") + Txn(5, "Other three"));
  Load();
  const QByteArray main = ReadFile("main.journal");
  // The main file stays writable, which gives the run something to restore once the other file
  // fails.
  files_->FailWritesTo(Path("other.journal"));
  std::vector<int> reported;
  auto progress = std::make_shared<Progress<int>>([&](int count) { reported.push_back(count); });
  std::vector<Record> records;
  for (const Record& record : *journal_->Records()) records.push_back(record);

  const Result<int> written =
      WaitFor(bulk_->WriteModifiedRecordsAsync(Renamed(records, "X"), "Apply rule", progress));
  // Progress callbacks are queued to this thread and may still be waiting when the result arrives;
  // without draining them, the list checked at the end could be short.
  testing::DrainEvents();

  ASSERT_FALSE(written.IsOk());
  // Highest offset first over both files: the other file's records start further in than the
  // main file's.
  EXPECT_EQ(written.Error(),
            (Error{ErrorCode::BulkWrite,
                   "Nothing was changed: Failed to update Other three: disk full; Failed to "
                   "update Other two: disk full; Failed to update Other one: disk full"}));
  EXPECT_TRUE(RecordsWithPayee("X").empty());
  EXPECT_EQ(ReadFile("main.journal"), main);
  // The journal is reloaded after a failure too, so the records in memory match the restored
  // files.
  EXPECT_EQ(loads_, 1);
  EXPECT_TRUE(commits_.empty());
  // The two records of main.journal were counted as they were written, before the restore.
  // Progress isn't taken back, so a caller can have seen 2 although the result is an error.
  EXPECT_THAT(reported, ElementsAre(1, 2));
}

TEST_F(BulkWriteServiceTest, ProgressCountsEachWrittenRecordOnTheCreatingThread) {
  WriteFile("main.journal", Txn(1, "A") + Txn(2, "B") + Txn(3, "C"));
  Load();
  std::vector<int> reported;
  auto progress = std::make_shared<Progress<int>>([&](int count) { reported.push_back(count); });
  std::vector<Record> records(journal_->Records()->begin(), journal_->Records()->end());

  const Result<int> written =
      WaitFor(bulk_->WriteModifiedRecordsAsync(Renamed(records, "Y"), "Apply rule", progress));

  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 3);
  // Queued to this thread's event loop.
  ASSERT_TRUE(testing::WaitUntil([&] { return reported.size() == 3; }));
  // These are running totals per record, even though the three records share one file and one
  // write.
  EXPECT_THAT(reported, ElementsAre(1, 2, 3));
  EXPECT_THAT(commits_, ElementsAre("Apply rule"));
}

TEST_F(BulkWriteServiceTest, RecordsNeverWrittenToAFileAreSkipped) {
  WriteFile("main.journal", Txn(1, "A"));
  Load();
  const Record stored = journal_->Records()->at(0);
  // Both pairs below describe the same record, but this copy has lost its file position. The
  // writer passes over it without an error and leaves it out of the count, so the result is 1 and
  // the payee becomes B, not Z.
  Record unwritten = stored.WithSource(std::nullopt);

  const Result<int> written = WaitFor(bulk_->WriteModifiedRecordsAsync(
      {{unwritten, unwritten.WithPayee("Z")}, {stored, stored.WithPayee("B")}}, "Apply rule"));

  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 1);
  EXPECT_THAT(RecordsWithPayee("B"), ::testing::SizeIs(1));
  EXPECT_TRUE(RecordsWithPayee("Z").empty());
}

TEST_F(BulkWriteServiceTest, AnEmptyListTouchesNothing) {
  WriteFile("main.journal", Txn(1, "A"));
  Load();

  const Result<int> written = WaitFor(bulk_->WriteModifiedRecordsAsync({}, "Apply rule"));

  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 0);
  EXPECT_EQ(files_->TotalWrites(), 0);
  // With nothing to write, the reload and the commit message are left out as well, whereas a
  // successful run with changes has one of each.
  EXPECT_EQ(loads_, 0);
  EXPECT_TRUE(commits_.empty());
}

TEST_F(BulkWriteServiceTest, ACancelledRunRaisesBeforeWritingWithoutReloadOrCommit) {
  const QByteArray text = Txn(1, "A") + Txn(2, "B");
  WriteFile("main.journal", text);
  Load();
  std::vector<Record> records(journal_->Records()->begin(), journal_->Records()->end());
  CancellationTokenSource source;
  // The token is cancelled before the call, so this covers the check made before writing, not a
  // stop halfway. Cancellation arrives as an exception, while a write error comes back as a failed
  // Result.
  source.Cancel();

  EXPECT_THROW(WaitFor(bulk_->WriteModifiedRecordsAsync(Renamed(records, "Y"), "Apply rule",
                                                        nullptr, source.Token())),
               OperationCancelled);

  EXPECT_EQ(ReadFile("main.journal"), text);
  EXPECT_EQ(loads_, 0);
  EXPECT_TRUE(commits_.empty());
}

TEST_F(BulkWriteServiceTest, AFailedReloadIsTheResult) {
  WriteFile("main.journal", "include other.journal\n\n" + Txn(1, "A"));
  WriteFile("other.journal", Txn(2, "B"));
  Load();
  std::vector<Record> records = RecordsWithPayee("A");
  // An include chain deeper than the journal reads (a missing file would only be left out).
  for (int depth = 0; depth <= JournalRepo::kMaxIncludeDepth + 1; ++depth) {
    // Depth 0 overwrites other.journal, and each file includes the next one. With a limit of 2 the
    // loop would write other, deep1, deep2 and deep3. The chain is laid after Load, so the first
    // load succeeds and the reload following the write is the one that fails.
    const QString name =
        depth == 0 ? QStringLiteral("other.journal") : QStringLiteral("deep%1.journal").arg(depth);
    WriteFile(name, QStringLiteral("include deep%1.journal\n").arg(depth + 1).toUtf8());
  }

  const Result<int> written =
      WaitFor(bulk_->WriteModifiedRecordsAsync(Renamed(records, "Y"), "Apply rule"));

  ASSERT_FALSE(written.IsOk());
  // The reload's own error code comes through in place of a count of written records.
  EXPECT_EQ(written.Error().Code, ErrorCode::JournalRepo::Load);
  EXPECT_TRUE(commits_.empty());
}

}  // namespace bulk_write_service_test
}  // namespace quintavel
