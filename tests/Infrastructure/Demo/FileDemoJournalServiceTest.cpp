/*
 * Unpacks the demo journal that is built into the program and checks the result on disk, with a
 * chosen date standing in for today. The fixture reads the archive into memory once for the whole
 * suite, and the tests compare the unpacked files with those entries, or with what
 * DemoJournalTrimmer makes of them. Later tests hand the unpacked folder to git, hledger,
 * GitService and JournalRepo, so it must work as a real repository and journal and not only match
 * byte for byte. The last test runs the generator program twice and compares its output with the
 * built-in archive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <map>
#include <memory>

#include "../Git/GitServiceFixture.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Demo/DemoJournalTrimmer.h"
#include "Infrastructure/Demo/FileDemoJournalService.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::quintavel::testing::WaitFor;
using ::testing::Contains;

// Every entry of a ZIP archive, by name.
std::map<QString, QByteArray> ReadArchive(const QString& path) {
  // Reading through QFile first lets the path be a Qt resource, which libzip could not open by
  // name.
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = file.readAll();
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, so it reads straight from bytes, which must stay
  // alive until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(
      bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::map<QString, QByteArray> entries;
  if (!archive) {
    ADD_FAILURE() << "cannot open " << path.toStdString();
    // A failed open leaves the source with the caller. After a successful open the archive owns
    // it, and freeing it here would be a double free.
    zip_source_free(source);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    QByteArray content(static_cast<qsizetype>(stat.size), '\0');
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(entry, content.data(), stat.size);
    zip_fclose(entry);
    // The map keeps the names sorted, which SetUpTestSuite relies on when it collects the years.
    entries[QString::fromUtf8(stat.name)] = content;
  }
  // Closes the archive without writing anything back and releases the source with it.
  zip_discard(archive);
  return entries;
}

// ExitCode stays -1 when the program could not be started or crashed, so a check for 0 covers
// those cases too.
struct ProcessOutcome {
  int ExitCode = -1;
  QString Output;
};

ProcessOutcome RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // hledger needs a UTF-8 locale for the demo's accented payees.
  environment.insert("LC_ALL", "C.UTF-8");
  process.setProcessEnvironment(environment);
  // Error text lands in Output with the normal text, so a failed check can print the reason, and a
  // test that expects empty output also rules out warnings.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // -1 means no time limit. A program that cannot be started ends here with the default outcome.
  if (!process.waitForFinished(-1)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAll())};
}

// Each test gets its own temporary folder, while the archive's content is shared and must only be
// read.
class FileDemoJournalServiceTest : public testing::TempDirTest {
 protected:
  static void SetUpTestSuite() {
    archive_ =
        new std::map<QString, QByteArray>(ReadArchive(FileDemoJournalService::kArchiveResource));
    // The archive holds two consecutive years, whichever year it was built in.
    const QRegularExpression year_file(QStringLiteral("^includes/(\\d{4})\\.journal$"));
    // The walk goes in name order, so the years come out ascending: includes/2024.journal is met
    // before includes/2025.journal. FirstYear and LastYear depend on that order.
    for (const auto& [name, bytes] : *archive_) {
      const auto match = year_file.match(name);
      if (match.hasMatch()) years_.push_back(match.captured(1).toInt());
    }
  }
  static void TearDownTestSuite() {
    delete archive_;
    archive_ = nullptr;
  }

  int FirstYear() const { return years_.at(0); }
  int LastYear() const { return years_.at(1); }

  // The clock is passed in as a function, so a test can place today before, inside or after the
  // archive's years. The date is captured by value and outlives this call.
  std::unique_ptr<FileDemoJournalService> Service(QDate today) const {
    return std::make_unique<FileDemoJournalService>(Path("app"), [today] { return today; });
  }
  // Without an argument this gives the demo folder itself, which is what git's -C option and
  // InitializeAsync receive.
  QString Demo(const QString& relative = {}) const {
    return QDir(Path("app/demo-journal")).filePath(relative);
  }
  QByteArray DemoFile(const QString& relative) const {
    return ReadFile("app/demo-journal/" + relative);
  }
  // A name that is not in the archive makes at() throw, which fails the test instead of comparing
  // with an empty string.
  QString Entry(const QString& name) const { return QString::fromUtf8(archive_->at(name)); }
  QString YearEntry(int year) const {
    return Entry(QStringLiteral("includes/%1.journal").arg(year));
  }

  // The temporary service lives until the end of the full expression, so it is still there while
  // WaitFor waits for its task.
  void Extract(QDate today) const { WaitFor(Service(today)->ExtractDemoAsync()); }

  // Every file of the demo folder, relative to it.
  QStringList DemoFiles() const {
    QStringList files;
    // Without QDir::Hidden the walk would pass over .git, and the comparison with the archive's
    // entries would fail.
    QDirIterator it(Demo(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(Demo()).relativeFilePath(it.next()));
    files.sort();
    return files;
  }

  static std::map<QString, QByteArray>* archive_;
  static std::vector<int> years_;
};

std::map<QString, QByteArray>* FileDemoJournalServiceTest::archive_ = nullptr;
std::vector<int> FileDemoJournalServiceTest::years_;

TEST_F(FileDemoJournalServiceTest,
       TheArchiveHoldsAJournalFolderOfTwoConsecutiveYearsAndItsRepository) {
  // Must be an ASSERT, because FirstYear and LastYear index into this list and would throw on a
  // shorter one.
  ASSERT_EQ(years_.size(), 2u);
  EXPECT_EQ(LastYear(), FirstYear() + 1);
  EXPECT_TRUE(archive_->count("main.journal"));
  EXPECT_TRUE(archive_->count("accounts.journal"));
  EXPECT_TRUE(archive_->count(".git/HEAD"));
  EXPECT_TRUE(archive_->count(".git/refs/heads/main"));
  EXPECT_TRUE(archive_->count(".git/logs/HEAD"));
  for (const auto& [name, bytes] : *archive_) {
    // Only the journal files are checked for carriage returns. Git's objects are compressed binary
    // data, where that byte can occur by chance.
    if (name.endsWith(".journal")) {
      EXPECT_FALSE(bytes.contains('\r')) << name.toStdString();
    }
  }
  const QString main = Entry("main.journal");
  EXPECT_TRUE(main.contains(QStringLiteral("include includes/%1.journal\n").arg(FirstYear())));
  EXPECT_TRUE(main.contains(QStringLiteral("include includes/%1.journal\n").arg(LastYear())));
}

TEST_F(FileDemoJournalServiceTest, OnADayOfTheLaterYearThatYearIsCutAndTheEarlierKeptWhole) {
  const QDate today(LastYear(), 3, 15);
  Extract(today);

  const QString later =
      QString::fromUtf8(DemoFile(QStringLiteral("includes/%1.journal").arg(LastYear())));
  // This shows that the service passes the right date and text to the trimmer. The checks below
  // look at the content itself, so a mistake inside the trimmer cannot hide behind the same
  // mistake here.
  EXPECT_EQ(later, DemoJournalTrimmer::TrimJournalToDate(YearEntry(LastYear()), today));
  // The trimmed text ends in a line break that need not be at that place in the archive, so the
  // last character is dropped before testing that the rest is an unchanged beginning of the
  // archived year.
  EXPECT_TRUE(YearEntry(LastYear()).startsWith(later.chopped(1)));
  // The leading line break and the trailing space pin the date to the start of a record's first
  // line. A record on either the 15th or the 14th proves that the cut did not come too early.
  EXPECT_TRUE(later.contains(QStringLiteral("\n%1-03-15 ").arg(LastYear())) ||
              later.contains(QStringLiteral("\n%1-03-14 ").arg(LastYear())));
  EXPECT_FALSE(later.contains(QStringLiteral("\n%1-03-16 ").arg(LastYear())));
  EXPECT_FALSE(later.contains(QStringLiteral("\n%1-04-").arg(LastYear())));

  // A year that lies wholly before today must come out byte for byte, without even an added line
  // break.
  EXPECT_EQ(DemoFile(QStringLiteral("includes/%1.journal").arg(FirstYear())),
            archive_->at(QStringLiteral("includes/%1.journal").arg(FirstYear())));
  // Both includes stay, yet main.journal still gains one line break at its end. The tests on later
  // dates expect the same.
  EXPECT_EQ(QString::fromUtf8(DemoFile("main.journal")), Entry("main.journal") + u'\n');
}

TEST_F(FileDemoJournalServiceTest, OnADayOfTheEarlierYearTheLaterYearAndItsIncludeAreLeftOut) {
  const QDate today(FirstYear(), 6, 10);
  Extract(today);

  // With archive years 2024 and 2025 and today at 2024-06-10, includes/2025.journal must not be
  // written. Its include line has to go as well, or main.journal would name a file that is not
  // there.
  EXPECT_FALSE(QFileInfo::exists(Demo(QStringLiteral("includes/%1.journal").arg(LastYear()))));
  const QString main = QString::fromUtf8(DemoFile("main.journal"));
  EXPECT_FALSE(main.contains(QStringLiteral("includes/%1.journal").arg(LastYear())));
  EXPECT_TRUE(main.contains(QStringLiteral("include includes/%1.journal\n").arg(FirstYear())));
  const QString earlier =
      QString::fromUtf8(DemoFile(QStringLiteral("includes/%1.journal").arg(FirstYear())));
  EXPECT_EQ(earlier, DemoJournalTrimmer::TrimJournalToDate(YearEntry(FirstYear()), today));
  EXPECT_FALSE(earlier.contains(QStringLiteral("\n%1-06-11 ").arg(FirstYear())));
}

TEST_F(FileDemoJournalServiceTest, InALaterYearEveryFileIsWrittenAsArchivedAndGitFilesByteForByte) {
  // Three years on, nothing in the archive lies after today, so no record may be cut.
  Extract(QDate(LastYear() + 3, 1, 1));

  QStringList expected_files;
  for (const auto& [name, bytes] : *archive_) {
    expected_files.append(name);
    // main.journal is the one exception to the byte comparison, because of its added line break.
    if (name == "main.journal") {
      EXPECT_EQ(DemoFile(name), bytes + '\n');
    } else {
      EXPECT_EQ(DemoFile(name), bytes) << name.toStdString();
    }
  }
  expected_files.sort();
  // Comparing the full lists also catches extra files, which the loop over the archive's entries
  // cannot see.
  EXPECT_EQ(DemoFiles(), expected_files);
}

TEST_F(FileDemoJournalServiceTest, TheUnpackedRepositoryHasItsHistoryAndMatchesTheFolder) {
  Extract(QDate(LastYear() + 1, 1, 1));

  const ProcessOutcome log = RunProgram("git", {"-C", Demo(), "log", "--format=%s"});
  ASSERT_EQ(log.ExitCode, 0) << log.Output.toStdString();
  const QStringList subjects = log.Output.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(subjects.size(), 3);
  // git log prints the newest commit first, so the last subject belongs to the commit that started
  // the repository.
  EXPECT_EQ(subjects.last(), "Create new journal");

  const ProcessOutcome fsck = RunProgram("git", {"-C", Demo(), "fsck", "--no-dangling"});
  EXPECT_EQ(fsck.ExitCode, 0) << fsck.Output.toStdString();
  // The index matches the last commit, so only the trimmer's change to main.journal shows.
  const ProcessOutcome status = RunProgram("git", {"-C", Demo(), "status", "--porcelain"});
  ASSERT_EQ(status.ExitCode, 0) << status.Output.toStdString();
  EXPECT_EQ(status.Output, " M main.journal\n");
}

TEST_F(FileDemoJournalServiceTest, TheGitServiceOpensTheUnpackedRepositoryAndCommitsTheTrim) {
  // A date in the middle of the later year cuts that year's file, so the repository has real
  // changes waiting when the service opens it.
  Extract(QDate(LastYear(), 7, 1));
  GitService git(std::make_shared<testing::StubSettingsService>(), std::make_shared<LocalBus>());

  const Result<> opened = WaitFor(git.InitializeAsync(Demo()));
  ASSERT_TRUE(opened.IsOk()) << opened.Error().Message.toStdString();
  const Result<std::vector<GitCommitInfo>> history = WaitFor(git.GetHistoryAsync(0, 100));

  ASSERT_TRUE(history.IsOk()) << history.Error().Message.toStdString();
  QStringList messages;
  for (const GitCommitInfo& commit : history.Value()) messages.append(commit.Message);
  ASSERT_GE(messages.size(), 3);
  // The trimmed files, committed on opening, then the demo's own history.
  EXPECT_EQ(messages[1],
            QStringLiteral("Plan %1: budget allocations and scheduled records").arg(LastYear()));
  EXPECT_EQ(messages.last(), "Create new journal");
  EXPECT_EQ(git.CurrentBranch(), "main");
  const ProcessOutcome status = RunProgram("git", {"-C", Demo(), "status", "--porcelain"});
  // An empty status shows that the commit made on opening took in every trimmed file.
  EXPECT_EQ(status.Output, "");
}

TEST_F(FileDemoJournalServiceTest, HledgerAcceptsTheUnpackedJournal) {
  // One date falls in each archive year and one after both, which covers a dropped year, a cut
  // year and an untouched journal. Each round replaces the folder left by the one before.
  for (const QDate& today :
       {QDate(FirstYear(), 8, 20), QDate(LastYear(), 9, 30), QDate(LastYear() + 1, 1, 1)}) {
    Extract(today);
    const ProcessOutcome check = RunProgram("hledger", {"-f", Demo("main.journal"), "check"});
    EXPECT_EQ(check.ExitCode, 0) << today.toString(Qt::ISODate).toStdString() << ": "
                                 << check.Output.toStdString();
  }
}

TEST_F(FileDemoJournalServiceTest, TheUnpackedJournalLoadsWithRecordsPricesAndBudgetCategories) {
  // Today is after both years, so the minimum counts below apply to the whole journal.
  Extract(QDate(LastYear() + 1, 1, 1));
  auto bus = std::make_shared<LocalBus>();
  auto journal = std::make_shared<JournalRepo>(std::make_shared<DesktopFileSystem>(), bus);

  const Result<Unit> loaded = WaitFor(journal->LoadAsync(Demo("main.journal")));

  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  EXPECT_GT(journal->Records()->size(), 1000u);
  EXPECT_GE(journal->Prices()->size(), 24u * 3u);
  QStringList declared;
  for (const Account& account : *journal->DeclaredAccounts())
    declared.append(account.Path.ToString());
  EXPECT_THAT(declared, Contains("Budget:Food:Groceries"));
  EXPECT_THAT(declared, Contains("Liabilities:CreditCard:Visa"));
  EXPECT_THAT(declared, Contains("Assets:Euro Account"));
}

TEST_F(FileDemoJournalServiceTest, ExtractedOnlyOnceItHoldsMainJournal) {
  auto service = Service(QDate(LastYear(), 5, 1));
  EXPECT_EQ(service->GetDemoJournalPath(), Path("app/demo-journal"));
  // The same service is asked before and after unpacking, so the second answer also shows that the
  // first one is not remembered.
  EXPECT_FALSE(WaitFor(service->IsDemoExtractedAsync()));

  WaitFor(service->ExtractDemoAsync());

  EXPECT_TRUE(WaitFor(service->IsDemoExtractedAsync()));
}

TEST_F(FileDemoJournalServiceTest, UnpackingAgainReplacesTheFolder) {
  Extract(QDate(LastYear(), 5, 1));
  // One stray file lies at the top and one in a subfolder. Both must vanish, so unpacking cannot
  // simply write over what is there.
  WriteFile("app/demo-journal/mine.journal", "2020-01-01 * Mine\n");
  WriteFile("app/demo-journal/includes/2099.journal", "");

  Extract(QDate(LastYear(), 5, 1));

  EXPECT_FALSE(Exists("app/demo-journal/mine.journal"));
  EXPECT_FALSE(Exists("app/demo-journal/includes/2099.journal"));
  EXPECT_TRUE(Exists("app/demo-journal/main.journal"));
}

TEST_F(FileDemoJournalServiceTest, AMissingArchiveRaisesAfterTheOldFolderIsGone) {
  WriteFile("app/demo-journal/main.journal", "old\n");
  // The third argument replaces the built-in archive with a path where no file exists.
  FileDemoJournalService service(
      Path("app"), [] { return QDate(2025, 1, 1); }, Path("no-such-archive.zip"));
  // EXPECT_THROW could not look at the message, so the exception is caught by hand.
  try {
    WaitFor(service.ExtractDemoAsync());
    FAIL() << "expected an exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Demo journal resource not found");
  }
  // The old folder is removed before the archive is found to be missing, so a failed unpack leaves
  // no demo folder at all, neither the old one nor half of a new one.
  EXPECT_FALSE(Exists("app/demo-journal"));
}

// The generator sits beside the test programs in the build tree.
QString GeneratorPath() {
  // Built from the test program's own folder, so the working directory the tests are started from
  // does not matter.
  return QDir(QCoreApplication::applicationDirPath())
      .filePath("../tools/demo-journal/quintavel_demo_journal_generator");
}

TEST_F(FileDemoJournalServiceTest, TheGeneratorMakesTheSameArchiveEveryTime) {
  ASSERT_TRUE(QFileInfo(GeneratorPath()).isExecutable()) << GeneratorPath().toStdString();
  const QString year = QString::number(LastYear());

  const ProcessOutcome first =
      RunProgram(GeneratorPath(), {"--year", year, "--output", Path("a.zip")});
  const ProcessOutcome second =
      RunProgram(GeneratorPath(), {"--year", year, "--output", Path("b.zip")});

  ASSERT_EQ(first.ExitCode, 0) << first.Output.toStdString();
  ASSERT_EQ(second.ExitCode, 0) << second.Output.toStdString();
  // A successful run prints nothing, neither normal output nor warnings.
  EXPECT_TRUE(first.Output.isEmpty()) << first.Output.toStdString();
  // Equal bytes require that nothing in the archive depends on the moment of the run, including
  // file times and the commits inside .git.
  EXPECT_EQ(ReadFile("a.zip"), ReadFile("b.zip"));
  QFile embedded(FileDemoJournalService::kArchiveResource);
  ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
  // Ties the built-in archive to the current generator: a change in the generator's output fails
  // here until the archive is built again. It also shows that --year names the later of the two
  // years.
  EXPECT_EQ(ReadFile("a.zip"), embedded.readAll());
}

}  // namespace
}  // namespace quintavel
