/*
 * Runs the settings service against real files below a temporary home folder. Loads, saves and
 * updates are started as tasks, and WaitFor returns their result or rethrows their exception. The
 * tests check the values that come back as well as the bytes and folder entries left on disk,
 * above all after a failure or a cancellation. The last ones let operations overlap and show that
 * a load or update begun during another one's write still sees that write.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <future>

#include "Common/Exceptions.h"
#include "Common/JsonWriter.h"
#include "Common/SynchronizationContext.h"
#include "Common/Tasks.h"
#include "Infrastructure/Settings/SettingsJson.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/ContextThread.h"
#include "Support/TempDirTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;
using testing::WaitUntil;

class SettingsServiceTest : public testing::TempDirTest {
 protected:
  // The home folder is the temporary folder: never the developer's own settings.
  QString AppFolder() const { return SettingsService::ApplicationFolderIn(Path()); }
  // Relative to the temporary folder, as ReadFile and WriteFile expect. Path(ConfigFile()) gives
  // the absolute form for calls that go to the system directly.
  QString ConfigFile() const { return QStringLiteral(".config/quintavel/config.json"); }

  // Initialized while the fixture is constructed, after its TempDirTest base and before SetUp, so
  // Path() must already be usable at that point.
  SettingsService service_{AppFolder()};
};

TEST_F(SettingsServiceTest, LivesInDotConfigQuintavelOfTheHomeFolder) {
  EXPECT_EQ(service_.ApplicationFolder(), Path(QStringLiteral(".config/quintavel")));
  EXPECT_EQ(service_.FilePath(), Path(ConfigFile()));
}

TEST_F(SettingsServiceTest, MissingFileGivesTheDefaultsAndCreatesNothing) {
  const Settings settings = WaitFor(service_.LoadAsync());
  EXPECT_FALSE(settings.TermsAccepted);
  // The one flag that is on by default, so a reader that merely zeroed the members would fail
  // here.
  EXPECT_TRUE(settings.AutoUpdateEnabled);
  EXPECT_EQ(settings.BufferingLookbackMonths, 0);
  EXPECT_FALSE(settings.BufferingExcludeCreditCards);
  EXPECT_EQ(settings.HarrowmintLocation, std::nullopt);
  EXPECT_EQ(settings.Theme, std::nullopt);
  EXPECT_EQ(settings.UserName, std::nullopt);
  EXPECT_EQ(settings.StorageRoot, std::nullopt);
  EXPECT_EQ(settings.RecentJournals, std::nullopt);
  // Loading must not create even the parent folder. That is left to the first save.
  EXPECT_FALSE(Exists(QStringLiteral(".config")));
}

TEST_F(SettingsServiceTest, SaveCreatesTheMissingFolderAndLoadReadsItBack) {
  Settings settings;
  settings.TermsAccepted = true;
  settings.RecentJournals = std::vector<JournalLocation>{
      JournalLocation::LocalPath{.Path = Path(QStringLiteral("books/main.journal"))}};
  WaitFor(service_.SaveAsync(settings));
  EXPECT_EQ(ReadFile(ConfigFile()), SettingsJson::Serialize(settings));
  // "$type" has to be the first member written, because the reader rejects a location where
  // another member precedes it.
  EXPECT_TRUE(ReadFile(ConfigFile()).contains("{\n      \"$type\": \"local\",\n"));
  EXPECT_EQ(WaitFor(service_.LoadAsync()), settings);
}

TEST_F(SettingsServiceTest, EveryLoadReadsTheFileAgain) {
  WaitFor(service_.SaveAsync(Settings{}));
  // Goes around the service, so a copy remembered from the save would still answer with no theme.
  WriteFile(ConfigFile(), R"({"Theme": "Dark"})");
  EXPECT_EQ(WaitFor(service_.LoadAsync()).Theme, QStringLiteral("Dark"));
}

TEST_F(SettingsServiceTest, GoldenFileSurvivesLoadAndSaveByteForByte) {
  QFile golden(
      testing::TestDataPath(QStringLiteral("Infrastructure/Settings/Fixtures/config.json")));
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  const QByteArray bytes = golden.readAll();
  WriteFile(ConfigFile(), bytes);
  // The inner WaitFor finishes the load before the save is started.
  WaitFor(service_.SaveAsync(WaitFor(service_.LoadAsync())));
  EXPECT_EQ(ReadFile(ConfigFile()), bytes);
}

// A rewrite goes to a new file renamed over the old one: a second link to the old file keeps the
// old bytes, where truncating and rewriting in place would have changed both.
TEST_F(SettingsServiceTest, SaveReplacesTheFileAtomicallyAndLeavesNoTemporaryFile) {
  WaitFor(service_.SaveAsync(Settings{}));
  const QByteArray old_bytes = ReadFile(ConfigFile());
  // The second name lies in the temporary folder itself, outside AppFolder(), so it doesn't show
  // up in the listing at the end. A hard link shares the file's content, not just its path.
  ASSERT_EQ(::link(QFile::encodeName(Path(ConfigFile())).constData(),
                   QFile::encodeName(Path(QStringLiteral("old-link.json"))).constData()),
            0);
  Settings changed;
  changed.Theme = QStringLiteral("Dark");
  WaitFor(service_.SaveAsync(changed));
  EXPECT_EQ(ReadFile(QStringLiteral("old-link.json")), old_bytes);
  EXPECT_EQ(WaitFor(service_.LoadAsync()), changed);
  // Hidden entries are listed too, so a leftover temporary file would be found even if its name
  // began with a dot.
  EXPECT_EQ(QDir(AppFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("config.json")});
}

TEST_F(SettingsServiceTest, MalformedFileRaisesAndIsNeverRewritten) {
  const QByteArray malformed = R"({"TermsAccepted": true,})";
  WriteFile(ConfigFile(), malformed);
  EXPECT_THROW(WaitFor(service_.LoadAsync()), JsonError);
  // Shows that an update loads first: when that fails, the change function isn't called and
  // nothing is saved.
  bool changed = false;
  EXPECT_THROW(WaitFor(service_.UpdateAsync([&](Settings settings) {
                 changed = true;
                 return settings;
               })),
               JsonError);
  EXPECT_FALSE(changed);
  EXPECT_EQ(ReadFile(ConfigFile()), malformed);
}

TEST_F(SettingsServiceTest, RememberedJournalWithoutTypeMakesTheFileUnreadable) {
  WriteFile(ConfigFile(), R"({"RecentJournals": [{"Path": "/home/me/books"}]})");
  EXPECT_THROW(WaitFor(service_.LoadAsync()), JsonError);
}

TEST_F(SettingsServiceTest, FolderThatCannotBeCreatedRaisesThePlatformError) {
  // A plain file named .config stands where a folder is needed, so creating .config/quintavel
  // below it must fail.
  WriteFile(QStringLiteral(".config"), "a file where the folder belongs");
  try {
    WaitFor(service_.SaveAsync(Settings{}));
    FAIL() << "saved";
  } catch (const Exception& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral(".config"))) << error.what();
  }
}

TEST_F(SettingsServiceTest, FileThatCannotBeReplacedRaisesAndStaysAsItWas) {
  ASSERT_TRUE(QDir().mkpath(Path(ConfigFile())));  // a folder in the file's place
  // With an entry inside, the folder can't be replaced by a file, and the entry also proves
  // afterwards that the folder wasn't emptied.
  WriteFile(ConfigFile() + QStringLiteral("/keep"), "kept");
  EXPECT_THROW(WaitFor(service_.SaveAsync(Settings{})), Exception);
  EXPECT_EQ(ReadFile(ConfigFile() + QStringLiteral("/keep")), "kept");
  // The failed save must clean up after itself: config.json, here a folder, is the only entry
  // left.
  EXPECT_EQ(QDir(AppFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("config.json")});
}

TEST_F(SettingsServiceTest, CancelledOperationsNeitherReadNorWrite) {
  WaitFor(service_.SaveAsync(Settings{}));
  const QByteArray before = ReadFile(ConfigFile());
  CancellationTokenSource source;
  // Cancelled before any operation starts, so each one is given a token that is already cancelled.
  source.Cancel();
  Settings changed;
  // Differs from the defaults on disk, so a save that went through would change the bytes compared
  // at the end.
  changed.TermsAccepted = true;
  EXPECT_THROW(WaitFor(service_.LoadAsync(source.Token())), OperationCancelled);
  EXPECT_THROW(WaitFor(service_.SaveAsync(changed, source.Token())), OperationCancelled);
  EXPECT_THROW(WaitFor(service_.UpdateAsync([](Settings s) { return s; }, source.Token())),
               OperationCancelled);
  EXPECT_EQ(ReadFile(ConfigFile()), before);
}

TEST_F(SettingsServiceTest, UpdateKeepsTheOtherSettingsAndAnswersWhatItSaved) {
  Settings first;
  first.UserName = QStringLiteral("Zoë");
  first.BufferingLookbackMonths = 3;
  WaitFor(service_.SaveAsync(first));
  // The change function receives what was loaded and returns the whole of what is to be saved. It
  // alters one member and hands back the rest, which is how UserName and the 3 months survive.
  const Settings saved = WaitFor(service_.UpdateAsync([](Settings settings) {
    settings.TermsAccepted = true;
    return settings;
  }));
  Settings expected = first;
  expected.TermsAccepted = true;
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(WaitFor(service_.LoadAsync()), expected);
}

// A save is written on the thread pool: a load asked for while it is written reads what it wrote.
TEST_F(SettingsServiceTest, ALoadAskedForWhileASaveIsWrittenReadsWhatItWrote) {
  Settings changed;
  changed.Theme = QStringLiteral("Dark");
  // QCoro tasks start running when called, so the save is under way before the load is asked for.
  // Neither has been waited for yet.
  QCoro::Task<> saving = service_.SaveAsync(changed);
  QCoro::Task<Settings> loading = service_.LoadAsync();
  EXPECT_EQ(WaitFor(std::move(loading)).Theme, QStringLiteral("Dark"));
  // The save must have ended before the fixture and its temporary folder are torn down.
  WaitFor(std::move(saving));
}

using testing::ContextThread;

// A coroutine that is started without anyone waiting for it, so both pointers must stay valid
// until finished_on is set. That store comes last and is the signal that the update is done.
QCoro::Task<> SetLookbackMonths(SettingsService* service, std::atomic<QThread*>* finished_on) {
  auto change = [](Settings settings) {
    settings.BufferingLookbackMonths = 6;
    return settings;
  };
  co_await service->UpdateAsync(std::move(change));
  // Records the thread on which the coroutine resumes after the update.
  finished_on->store(QThread::currentThread());
}

TEST_F(SettingsServiceTest, TwoUpdatesAtOnceOneFromAWorkerThreadBothPersist) {
  ContextThread worker;
  std::atomic<QThread*> worker_finished_on{nullptr};
  bool worker_started = false;
  // The worker's update begins while the main thread's update is between its load and its save:
  // the moment where an unserialised update would read the old file and lose one of the two.
  WaitFor(service_.UpdateAsync([&](Settings settings) {
    // The result is only noted here and asserted later, because ASSERT_TRUE can't be used in a
    // lambda that returns Settings.
    worker_started =
        worker.Run([&] { FireAndForget(SetLookbackMonths(&service_, &worker_finished_on)); });
    settings.Theme = QStringLiteral("Dark");
    return settings;
  }));
  ASSERT_TRUE(worker_started);
  // FireAndForget leaves no task to wait for, so the test waits for the store at the end of
  // SetLookbackMonths.
  ASSERT_TRUE(WaitUntil([&] { return worker_finished_on.load() != nullptr; }));
  // After the await the coroutine must be back on the thread that started it, not on the one that
  // did the writing.
  EXPECT_EQ(worker_finished_on.load(), &worker);

  const Settings loaded = WaitFor(service_.LoadAsync());
  // Both values present means that the second update read the file after the first had saved: it
  // found "Dark" and added the 6.
  EXPECT_EQ(loaded.Theme, QStringLiteral("Dark"));
  EXPECT_EQ(loaded.BufferingLookbackMonths, 6);
}

}  // namespace
}  // namespace quintavel
