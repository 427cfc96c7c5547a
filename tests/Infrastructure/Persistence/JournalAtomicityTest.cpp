// Every journal operation is all-or-nothing: a write that fails at any point (an injected failure,
// a file-size limit, a read-only file or folder) is reported and leaves every journal file
// byte-identical; writes never leave the journal's folder; a year file is written in its own
// encoding; a year file without its include line heals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <csignal>

#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Persistence/CrashScenario.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace quintavel {
namespace {

using testing::CrashOp;
using testing::CrashOpName;
using testing::CrashWorld;
using ::testing::HasSubstr;
using testing::JournalBytes;
using testing::WaitFor;

struct DisarmAtEnd {
  ~DisarmAtEnd() { WriteFaults::Disarm(); }
};

class JournalAtomicityTest : public testing::TempDirTest {
 protected:
  QString Folder() const { return Path(QStringLiteral("journal")); }

  void ExpectUnchanged(const QMap<QString, QByteArray>& before) const {
    const QMap<QString, QByteArray> now = JournalBytes(Folder());
    EXPECT_EQ(now.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(JournalIntent::LogPathFor(Folder())));
  }
};

TEST_F(JournalAtomicityTest, AWriteFailingAtAnyPointIsReportedAndLeavesEveryFileAsItWas) {
  DisarmAtEnd disarm;
  testing::WriteCrashJournal(Folder());
  for (int kind = 0; kind < testing::kCrashOpCount; ++kind) {
    const auto op = static_cast<CrashOp>(kind);
    int fail_at = 1;
    for (;; ++fail_at) {
      ASSERT_LT(fail_at, 40) << CrashOpName(op).toStdString() << " never finished";
      SCOPED_TRACE(
          (CrashOpName(op) + QStringLiteral(" failing at write %1").arg(fail_at)).toStdString());
      CrashWorld world(Folder());
      ASSERT_TRUE(world.Load().IsOk());
      const QMap<QString, QByteArray> before = JournalBytes(Folder());
      const QStringList state = world.State();

      WriteFaults::Arm(WriteFaults::Kind::Fail, fail_at);
      const Result<Unit> result = world.Run(op, 500 + kind);
      const bool reached = WriteFaults::WritesSeen() >= fail_at;
      WriteFaults::Disarm();

      if (!reached) {
        // Every write of the operation went through: it is whole.
        EXPECT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
        break;
      }
      ASSERT_FALSE(result.IsOk());
      EXPECT_FALSE(result.Error().Message.isEmpty());
      ExpectUnchanged(before);
      // What the program shows is the files as they are.
      EXPECT_EQ(world.State(), state);
    }
    EXPECT_GT(fail_at, 1) << CrashOpName(op).toStdString() << " wrote nothing";
  }
  CrashWorld world(Folder());
  ASSERT_TRUE(world.Load().IsOk());
  QString said;
  EXPECT_TRUE(world.HledgerAccepts(&said)) << said.toStdString();
}

#ifdef Q_OS_UNIX
// The limit lets every journal file be rewritten but stops the undo log once it holds two of
// them: the rename has written one year file when the second write fails for real (EFBIG).
TEST_F(JournalAtomicityTest, AFileSizeLimitReachedPartWayThroughLeavesEveryFileAsItWas) {
  testing::WriteCrashJournal(Folder());
  CrashWorld world(Folder());
  ASSERT_TRUE(world.Load().IsOk());
  const QMap<QString, QByteArray> before = JournalBytes(Folder());
  qint64 largest = 0;
  for (const QByteArray& bytes : before) largest = std::max<qint64>(largest, bytes.size());

  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = static_cast<rlim_t>(largest * 3 / 2);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const Result<Unit> renamed = world.Run(CrashOp::RenameAccount, 7);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(renamed.IsOk());
  EXPECT_THAT(renamed.Error().Message.toStdString(), HasSubstr("Nothing was changed"));
  ExpectUnchanged(before);
}

TEST_F(JournalAtomicityTest, AReadOnlyYearFileOrFolderFailsTheWriteAndChangesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
  for (const QString target :
       {QStringLiteral("includes/2024.journal"), QStringLiteral("includes")}) {
    SCOPED_TRACE(target.toStdString());
    QDir(Folder()).removeRecursively();
    testing::WriteCrashJournal(Folder());
    CrashWorld world(Folder());
    ASSERT_TRUE(world.Load().IsOk());
    const QMap<QString, QByteArray> before = JournalBytes(Folder());
    const QString path = Folder() + u'/' + target;
    const QFileDevice::Permissions old = QFile::permissions(path);
    QFile::setPermissions(path, old & ~(QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                        QFileDevice::WriteOther | QFileDevice::WriteUser));
    // A rename that rewrites both year files.
    const Result<Unit> renamed = world.Run(CrashOp::RenameAccount, 7);
    QFile::setPermissions(path, old);

    EXPECT_FALSE(renamed.IsOk());
    ExpectUnchanged(before);
  }
}
#endif

class JournalConfinementTest : public testing::TempDirTest {
 protected:
  JournalConfinementTest() { testing::WriteCrashJournal(Folder()); }
  QString Folder() const { return Path(QStringLiteral("journal")); }

  Record NewRecord(int year) const {
    Record record;
    record.Id = RecordId::NewV7();
    record.Date = QDate(year, 3, 4);
    record.Payee = QStringLiteral("Newcomer");
    return record.WithPostings(std::vector<Posting>{
        Posting{.Account = AccountPath(QStringLiteral("Expenses:Food")),
                .Amount = Money(Decimal::Parse(QStringLiteral("4.00")), Commodity("$"))},
        Posting{.Account = AccountPath(QStringLiteral("Assets:Bank"))},
    });
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ =
      std::make_shared<JournalRepo>(files_, JournalParser(), bus_);
  std::shared_ptr<RecordRepo> records_ = std::make_shared<RecordRepo>(
      journal_, files_,
      std::make_shared<JournalSerializer>(std::make_shared<testing::PlainCurrencyFormatter>()),
      bus_);
};

TEST_F(JournalConfinementTest, AnIncludeThatLeavesTheFolderReceivesNothing) {
  WriteFile("outside/2025.journal", "; next year\n\n");
  QFile main(Folder() + QStringLiteral("/main.journal"));
  ASSERT_TRUE(main.open(QIODevice::Append));
  main.write("\ninclude ../outside/2025.journal\n");
  main.close();
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Folder() + QStringLiteral("/main.journal"))).IsOk());
  const QMap<QString, QByteArray> before = JournalBytes(Folder());

  const Result<Record> added = WaitFor(records_->AddAsync(NewRecord(2025)));

  ASSERT_FALSE(added.IsOk());
  EXPECT_THAT(added.Error().Message.toStdString(), HasSubstr("outside the journal folder"));
  EXPECT_EQ(ReadFile("outside/2025.journal"), "; next year\n\n");
  EXPECT_EQ(JournalBytes(Folder()), before);
}

TEST_F(JournalConfinementTest, AYearFolderLinkedOutsideReceivesNothing) {
  ASSERT_TRUE(QDir(Folder()).rename(QStringLiteral("includes"), Path(QStringLiteral("elsewhere"))));
  ASSERT_TRUE(
      QFile::link(Path(QStringLiteral("elsewhere")), Folder() + QStringLiteral("/includes")));
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Folder() + QStringLiteral("/main.journal"))).IsOk());
  const QByteArray outside = ReadFile(QStringLiteral("elsewhere/2024.journal"));

  const Result<Record> added = WaitFor(records_->AddAsync(NewRecord(2024)));
  // A new year would be created through the link too.
  const Result<Record> next_year = WaitFor(records_->AddAsync(NewRecord(2026)));

  ASSERT_FALSE(added.IsOk());
  EXPECT_THAT(added.Error().Message.toStdString(), HasSubstr("outside the journal folder"));
  EXPECT_FALSE(next_year.IsOk());
  EXPECT_EQ(ReadFile(QStringLiteral("elsewhere/2024.journal")), outside);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("elsewhere/2026.journal"))));
}

// A year file whose include line is missing (an older version was stopped between the two
// writes) takes records again: the line is added once.
TEST_F(JournalConfinementTest, AYearFileWithoutItsIncludeLineIsIncludedOnTheNextAdd) {
  WriteFile(QStringLiteral("journal/includes/2025.journal"), "; Transactions for 2025\n\n");
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Folder() + QStringLiteral("/main.journal"))).IsOk());

  const Result<Record> first = WaitFor(records_->AddAsync(NewRecord(2025)));
  const Result<Record> second = WaitFor(records_->AddAsync(NewRecord(2025)));

  ASSERT_TRUE(first.IsOk()) << first.Error().Message.toStdString();
  ASSERT_TRUE(second.IsOk()) << second.Error().Message.toStdString();
  EXPECT_EQ(ReadFile(QStringLiteral("journal/main.journal")).count("include includes/2025.journal"),
            1);
  EXPECT_EQ(ReadFile(QStringLiteral("journal/includes/2025.journal")).count("Newcomer"), 2);
}

TEST_F(JournalConfinementTest, AUtf16YearFileTakesTheNewRecordInUtf16) {
  QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  const QByteArray wide = encoder(QStringLiteral(
      "; Transactions for 2024\r\n\r\n2024-01-02 Seed\r\n    Expenses:Food  $3.00\r\n"
      "    Assets:Bank\r\n"));
  WriteFile(QStringLiteral("journal/includes/2024.journal"), wide);
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Folder() + QStringLiteral("/main.journal"))).IsOk());

  const Result<Record> added = WaitFor(records_->AddAsync(NewRecord(2024)));

  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  const QByteArray bytes = ReadFile(QStringLiteral("journal/includes/2024.journal"));
  ASSERT_TRUE(bytes.startsWith(wide));
  QStringDecoder decoder(QStringConverter::Utf16LE);
  const QString text = decoder(bytes.sliced(wide.size()));
  EXPECT_FALSE(decoder.hasError());
  EXPECT_EQ(bytes.size() % 2, 0);
  EXPECT_THAT(text.toStdString(), HasSubstr("Newcomer\r\n    Expenses:Food"));
  // Read back as the journal's own record.
  EXPECT_EQ(added.Value().Payee, QStringLiteral("Newcomer"));
  ASSERT_TRUE(added.Value().Source.has_value());
  EXPECT_TRUE(added.Value().Source->File.endsWith(QStringLiteral("2024.journal")));
}

// A date that is no calendar date elsewhere in the file must not turn the add into a failure
// (or a throw) once the record is written.
TEST_F(JournalConfinementTest, AnImpossibleDateElsewhereInTheFileDoesNotFailTheAdd) {
  WriteFile(QStringLiteral("journal/includes/2024.journal"),
            "2024-05-01 Later\n    Expenses:Food  $1.00\n    Assets:Bank\n\n"
            "2024-02-30 Impossible\n    Expenses:Food  $2.00\n    Assets:Bank\n\n");
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Folder() + QStringLiteral("/main.journal"))).IsOk());

  const Result<Record> added = WaitFor(records_->AddAsync(NewRecord(2024)));

  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  const QByteArray text = ReadFile(QStringLiteral("journal/includes/2024.journal"));
  EXPECT_EQ(text.count("Newcomer"), 1);
  EXPECT_THAT(text.toStdString(), HasSubstr("2024-02-30 Impossible"));
}

}  // namespace
}  // namespace quintavel
