// Every journal operation is all-or-nothing: a write that fails at any point (an injected failure,
// a file-size limit, a read-only file or folder) is reported and leaves every journal file
// byte-identical; writes never leave the journal's folder; a year file is written in its own
// encoding; a year file without its include line heals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QStringEncoder>
#include <csignal>

#include "Application/Services/CurrencyFormatter.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Persistence/CrashScenario.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/Unprivileged.h"
#include "Support/WaitFor.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/statvfs.h>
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
  for (int kind = 0; kind < testing::kFaultOpCount; ++kind) {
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
// The limit lets one year file be rewritten but not the other, which a long comment makes
// larger: the rename fails for real (EFBIG) on the larger one, whichever it writes first.
TEST_F(JournalAtomicityTest, AFileSizeLimitReachedPartWayThroughLeavesEveryFileAsItWas) {
  testing::WriteCrashJournal(Folder());
  {
    QFile year(Folder() + QStringLiteral("/includes/2024.journal"));
    ASSERT_TRUE(year.open(QIODevice::Append));
    year.write("; " + QByteArray(4000, 'n') + "\n");
  }
  CrashWorld world(Folder());
  ASSERT_TRUE(world.Load().IsOk());
  const QMap<QString, QByteArray> before = JournalBytes(Folder());
  const qint64 largest = before.value(QStringLiteral("includes/2024.journal")).size();
  const qint64 smaller = before.value(QStringLiteral("includes/2023.journal")).size();
  ASSERT_GT(largest, 2 * smaller);

  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = static_cast<rlim_t>((largest + smaller) / 2);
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
  QUINTAVEL_RUN_UNPRIVILEGED();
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

// The writers of a journal on the real file system, for tests that pick the records themselves.
struct Writers {
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal = std::make_shared<JournalRepo>(files, bus);
  std::shared_ptr<RecordRepo> records = std::make_shared<RecordRepo>(
      journal, files, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
      bus);
  ~Writers() { journal->Dispose(); }

  // Every third record of every file: a delete that writes each year file.
  std::vector<RecordId> EveryThirdRecord() const {
    std::vector<RecordId> ids;
    int i = 0;
    for (const Record& record : *journal->Records()) {
      if (i++ % 3 == 0) ids.push_back(record.Id);
    }
    return ids;
  }
};

// A disk that stays broken from some write on: the delete fails, and so does putting its files
// back. The undo log stays, and opening the journal again puts every record back. Whatever write
// the disk breaks at, no record is lost.
TEST_F(JournalAtomicityTest, ADeleteManyWhoseUndoCannotFinishIsUndoneWhenTheJournalIsOpenedAgain) {
  DisarmAtEnd disarm;
  testing::WriteCrashJournal(Folder());
  const QMap<QString, QByteArray> before = JournalBytes(Folder());
  const QString main = Folder() + QStringLiteral("/main.journal");
  for (int broken_from = 1;; ++broken_from) {
    ASSERT_LT(broken_from, 40) << "the delete never finished";
    SCOPED_TRACE(QStringLiteral("the disk breaks at write %1").arg(broken_from).toStdString());
    Writers writers;
    ASSERT_TRUE(WaitFor(writers.journal->LoadAsync(main)).IsOk());
    const std::vector<RecordId> ids = writers.EveryThirdRecord();

    WriteFaults::Arm(WriteFaults::Kind::FailFrom, broken_from);
    const Result<int> deleted = WaitFor(writers.records->DeleteManyAsync(ids));
    const bool reached = WriteFaults::WritesSeen() >= broken_from;
    WriteFaults::Disarm();

    if (!reached) {
      ASSERT_TRUE(deleted.IsOk()) << deleted.Error().Message.toStdString();
      break;
    }
    ASSERT_FALSE(deleted.IsOk());
    const bool log_left = QFileInfo::exists(JournalIntent::LogPathFor(Folder()));
    if (log_left) {
      EXPECT_THAT(deleted.Error().Message.toStdString(),
                  HasSubstr("they will be when the journal is next opened"));
    } else {
      EXPECT_EQ(JournalBytes(Folder()), before);
    }
    Writers reopened;
    ASSERT_TRUE(WaitFor(reopened.journal->LoadAsync(main)).IsOk());
    ExpectUnchanged(before);
  }
}

#ifdef Q_OS_UNIX
// A full disk, for real: a small file system of its own (tmpfs in a mount namespace of this
// test's own, when the machine allows one) with just enough room for one year file's new version.
// The delete writes one year file, fails on the other, and every record is back at once: putting
// a file back needs no free space.
TEST_F(JournalAtomicityTest, ADeleteManyOnAFullDiskPutsEveryRecordBack) {
  const QByteArray small_disk = qgetenv("QUINTAVEL_TEST_SMALL_DISK");
  if (small_disk.isEmpty()) {
    const QString mount_point = Path(QStringLiteral("small-disk"));
    QDir().mkpath(mount_point);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUINTAVEL_TEST_SMALL_DISK"), mount_point);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-Urm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 97; exec \"$2\" "
                                "--gtest_filter=JournalAtomicityTest."
                                "ADeleteManyOnAFullDiskPutsEveryRecordBack"),
                 QStringLiteral("sh"), mount_point, QCoreApplication::applicationFilePath()});
    if (!child.waitForStarted(10000)) GTEST_SKIP() << "unshare is not available";
    ASSERT_TRUE(child.waitForFinished(-1));
    const QByteArray output = child.readAll();
    if (!output.contains("[ RUN      ]")) {
      GTEST_SKIP() << "no small file system could be mounted: " << output.toStdString();
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return;
  }

  const QString folder = QString::fromLocal8Bit(small_disk) + QStringLiteral("/journal");
  QDir().mkpath(folder + QStringLiteral("/.git"));
  QDir().mkpath(folder + QStringLiteral("/includes"));
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  };
  write(folder + QStringLiteral("/main.journal"),
        "include includes/2023.journal\ninclude includes/2024.journal\n");
  for (const int year : {2023, 2024}) {
    QByteArray text;
    for (int i = 0; i < 600; ++i) {
      text += QStringLiteral("%1-%2-%3 Payee %4\n    Expenses:Food  $%4.00\n    Assets:Bank\n\n")
                  .arg(year)
                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                  .arg(i)
                  .toUtf8();
    }
    write(folder + QStringLiteral("/includes/%1.journal").arg(year), text);
  }
  Writers writers;
  ASSERT_TRUE(WaitFor(writers.journal->LoadAsync(folder + QStringLiteral("/main.journal"))).IsOk());
  const QMap<QString, QByteArray> before = JournalBytes(folder);
  const QStringList state = [&] {
    QStringList lines;
    for (const Record& record : *writers.journal->Records()) lines.append(record.Payee);
    return lines;
  }();
  const std::vector<RecordId> ids = writers.EveryThirdRecord();
  const qint64 new_size = before.value(QStringLiteral("includes/2024.journal")).size() * 2 / 3;

  // Fill the disk up to room for one year file's new version and a little for the undo log.
  struct statvfs disk {};
  ASSERT_EQ(statvfs(QFile::encodeName(folder).constData(), &disk), 0);
  const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
  const qint64 room = new_size + 3 * 4096;
  ASSERT_GT(free, room);
  write(QString::fromLocal8Bit(small_disk) + QStringLiteral("/filler"),
        QByteArray(free - room, 'x'));

  const Result<int> deleted = WaitFor(writers.records->DeleteManyAsync(ids));

  ASSERT_FALSE(deleted.IsOk()) << "the disk was not full enough";
  EXPECT_THAT(deleted.Error().Message.toStdString(), HasSubstr("Nothing was deleted"));
  EXPECT_EQ(JournalBytes(folder), before);
  EXPECT_FALSE(QFileInfo::exists(JournalIntent::LogPathFor(folder)));
  QStringList now;
  for (const Record& record : *writers.journal->Records()) now.append(record.Payee);
  EXPECT_EQ(now, state);
  Writers reopened;
  ASSERT_TRUE(
      WaitFor(reopened.journal->LoadAsync(folder + QStringLiteral("/main.journal"))).IsOk());
  EXPECT_EQ(reopened.journal->Records()->size(), writers.journal->Records()->size());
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
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<RecordRepo> records_ = std::make_shared<RecordRepo>(
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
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

// One journal file (a year file, or the declarations) is a link to a file outside the folder:
// every operation, those over several files included, writes nothing through the link, and one
// that needs that file changes nothing anywhere.
TEST_F(JournalAtomicityTest, AJournalFileLinkedOutOfTheFolderIsNeverWrittenByAnyOperation) {
  for (const QString linked :
       {QStringLiteral("includes/2024.journal"), QStringLiteral("accounts.journal"),
        QStringLiteral("main.journal")}) {
    SCOPED_TRACE(linked.toStdString());
    QDir(Folder()).removeRecursively();
    QDir(Path(QStringLiteral("journal-old"))).removeRecursively();
    testing::WriteCrashJournal(Folder());
    const QString inside = Folder() + u'/' + linked;
    const QString outside = Path(QStringLiteral("journal-old/")) + QFileInfo(linked).fileName();
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("journal-old"))));
    ASSERT_TRUE(QFile::rename(inside, outside));
    ASSERT_TRUE(QFile::link(outside, inside));
    const QByteArray outside_bytes =
        ReadFile(QStringLiteral("journal-old/") + QFileInfo(linked).fileName());
    bool any_refused = false;
    for (int kind = 0; kind < testing::kFaultOpCount; ++kind) {
      const auto op = static_cast<CrashOp>(kind);
      SCOPED_TRACE(CrashOpName(op).toStdString());
      CrashWorld world(Folder());
      ASSERT_TRUE(world.Load().IsOk());
      const QMap<QString, QByteArray> before = JournalBytes(Folder());
      const QStringList state = world.State();

      const Result<Unit> result = world.Run(op, 700 + kind);

      EXPECT_EQ(ReadFile(QStringLiteral("journal-old/") + QFileInfo(linked).fileName()),
                outside_bytes);
      EXPECT_TRUE(QFileInfo(inside).isSymLink());
      if (!result.IsOk()) {
        any_refused = true;
        EXPECT_THAT(result.Error().Message.toStdString(), HasSubstr("outside the journal folder"));
        ExpectUnchanged(before);
        EXPECT_EQ(world.State(), state);
      }
    }
    EXPECT_TRUE(any_refused) << "no operation reached the linked file";
  }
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
  EXPECT_TRUE(added.Value().Source->File.Text().endsWith(QStringLiteral("2024.journal")));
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
