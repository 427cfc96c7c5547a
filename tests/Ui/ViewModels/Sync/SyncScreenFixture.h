/*
 * Builds whole sync devices for tests, with real git, files and sync engine, and with doubles only
 * for the dialogs, the journal service and the secret store. A `SyncDevice` wires these into one
 * `SyncViewModel`; its constructor prepares the folder, and `Open` must run before anything that
 * needs a git repository there. The services share one bus, on which the device itself answers
 * journal reloads. `RunGit` stands beside this as an independent way to inspect or change
 * repositories without going through the code under test.
 */
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "Application/ConfigService.h"
#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IJournalService.h"
#include "Application/Services/JournalLocationResolver.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/JournalFileTypes.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Settings/NullJournalStore.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Infrastructure/Sync/ConflictAnalysisService.h"
#include "Infrastructure/Sync/SyncRemoteFactory.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Sync/SyncViewModel.h"

namespace quintavel::testing {

// A folder picker that answers what the test put in `next` (none: the user cancelled).
class ScriptedDialogService final : public IDialogService {
 public:
  // Kept after a pick, so a second pick without a new value gets the same folder again.
  std::optional<QString> next;
  int folder_picks = 0;

  QCoro::Task<Result<std::optional<PickedLocation>>> PickFileAsync(QString, QStringList,
                                                                   std::optional<QString>,
                                                                   CancellationToken) override {
    // A cancelled pick is a successful result holding no location, not an error.
    co_return std::optional<PickedLocation>();
  }
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFolderAsync(QString,
                                                                     CancellationToken) override {
    ++folder_picks;
    // The pick is counted before this exit, so cancelled picks count as well.
    if (!next) co_return std::optional<PickedLocation>();
    PickedLocation picked;
    // The path is passed on without checking that it exists, so a test may name a folder that is
    // still to be created.
    picked.Path = *next;
    picked.DisplayName = QFileInfo(*next).fileName();
    co_return std::optional<PickedLocation>(picked);
  }
};

// Lists a folder's journal files as the journal service does; nothing else is asked of it here.
class ListingJournalService final : public IJournalService {
 public:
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
  // Searches the folder tree once per pattern and sorts within each pattern. The result is
  // therefore ordered by pattern first and by path second, whatever order the file system lists
  // entries in. A folder without matches gives an empty list.
  QCoro::Task<QStringList> FindJournalFilesAsync(QString folder, CancellationToken) override {
    QStringList found;
    for (const QString& pattern : JournalFileTypes::Patterns()) {
      QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
      QStringList of_pattern;
      while (it.hasNext()) {
        const QString path = it.next();
        // Files inside the repository's own `.git` folder are no journals of the user, even if a
        // name there matches a pattern.
        if (!path.contains(QStringLiteral("/.git/"))) of_pattern.append(path);
      }
      of_pattern.sort();
      found += of_pattern;
    }
    co_return found;
  }
  QCoro::Task<Result<Unit>> CreateNewJournalFromImportAsync(std::vector<Record>, QStringList,
                                                            QStringList, QString, QString,
                                                            CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<std::vector<StoredJournal>> GetStoredJournalsAsync(CancellationToken) override {
    co_return std::vector<StoredJournal>();
  }
  QCoro::Task<> AddRecentJournalAsync(JournalLocation, CancellationToken) override { co_return; }
  QCoro::Task<> RemoveRecentJournalAsync(JournalLocation, CancellationToken) override { co_return; }
};

// Runs the git command line in `folder` without the user's or the system's settings.
inline QString RunGit(const QString& folder, const QStringList& arguments,
                      int* exit_code = nullptr) {
  QProcess git;
  git.setWorkingDirectory(folder);
  // Starts from the inherited environment so that `PATH` still leads to git; the entries below
  // then override only what could make results differ between machines.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
  environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
  // With the global settings switched off git has no identity to fall back on, and a commit needs
  // one for both author and committer.
  environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Peer"));
  environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("peer@example.invalid"));
  environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Peer"));
  environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("peer@example.invalid"));
  git.setProcessEnvironment(environment);
  git.start(QStringLiteral("git"), arguments);
  // No time limit: the exit code and the output below are complete only once the process has
  // ended.
  git.waitForFinished(-1);
  if (exit_code) *exit_code = git.exitCode();
  // Trimming drops git's final newline, so a caller comparing whole file contents has to add it
  // back.
  return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

// One device: a journal folder with its own git service, configuration, secrets, sync engine
// and sync screen. A handler answers the screen's journal reloads (and counts them).
struct SyncDevice {
  // `forge_oauth` and `platform` (none by default) reach every card for its sign-in.
  SyncDevice(const QString& folder_path, const QString& app_folder,
             std::shared_ptr<IGitForgeOAuthService> forge_oauth = nullptr,
             std::shared_ptr<IPlatformService> platform = nullptr)
      : folder(folder_path) {
    // Only the folder is made here; it becomes a git repository in `Open`, which lets a test write
    // files first.
    QDir().mkpath(folder);
    // The members with initializers of their own (`bus`, `files`, `secrets`, `dialogs`) already
    // exist when this body runs. The others are made here in order of need: git and the
    // configuration before the sync engine, the engine before the screen.
    git = std::make_shared<GitService>(std::make_shared<SettingsService>(app_folder), bus);
    const QString main_journal = folder + QStringLiteral("/main.journal");
    // The lambda owns a copy of the path, since the repository keeps calling it after this
    // constructor has returned.
    config_repo = std::make_shared<SyncConfigRepo>([main_journal] { return main_journal; }, files);
    config_service = std::make_shared<ConfigService>(bus);
    factory = std::make_shared<SyncRemoteFactory>(nullptr, secrets, config_service);
    sync = std::make_shared<SyncService>(secrets, config_repo, git, files, factory,
                                         std::make_shared<ConflictAnalysisService>());
    // The handler captures `this`, so a device must stay at one address, and the subscription has
    // to end before the device does.
    reload = bus->Register<ReloadJournalCommand>([this](ReloadJournalCommand) -> QCoro::Task<> {
      ++reloads;
      co_return;
    });
    SyncViewModel::Services services;
    services.Sync = sync;
    services.Secrets = secrets;
    services.Dialogs = dialogs;
    services.Config = config_service;
    services.Locations =
        std::make_shared<JournalLocationResolver>(QString(), std::make_shared<NullJournalStore>());
    services.Journals = std::make_shared<ListingJournalService>();
    services.Files = files;
    services.Bus = bus;
    services.Remotes = config_repo;
    services.ForgeOAuth = std::move(forge_oauth);
    services.Platform = std::move(platform);
    screen = std::make_unique<SyncViewModel>(std::move(services));
  }
  // The screen goes first, while the bus and services it uses are still there. Then the reload
  // handler is removed, because it points into this device.
  ~SyncDevice() {
    screen.reset();
    reload.Dispose();
  }

  // A failed assertion leaves only this method, not the calling test, which then runs on and fails
  // at a later step.
  void Open() {
    const Result<> opened = WaitFor(git->InitializeAsync(folder));
    ASSERT_TRUE(opened.IsOk()) << opened.Error().Message.toStdString();
  }
  // Creates missing parent folders, so `old/prices.journal` works in an empty device, and replaces
  // the whole content of an existing file.
  void Write(const QString& relative, const QByteArray& bytes) const {
    const QString path = folder + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // A missing or unreadable file gives the same empty array as an empty file.
  QByteArray Read(const QString& relative) const {
    QFile file(folder + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QString folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<GitService> git;
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<SyncConfigRepo> config_repo;
  std::shared_ptr<MemoryCredentialStore> secrets = std::make_shared<MemoryCredentialStore>();
  std::shared_ptr<ConfigService> config_service;
  std::shared_ptr<SyncRemoteFactory> factory;
  std::shared_ptr<SyncService> sync;
  std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
  std::unique_ptr<SyncViewModel> screen;
  Subscriber reload;
  // Counts reload commands since construction, whichever action sent them.
  int reloads = 0;
};

}  // namespace quintavel::testing
