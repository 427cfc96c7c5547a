#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IDialogService.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Application/ValueObjects/AccountMap.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Harrowmint/HarrowmintService.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Security/HarrowmintCredentialStore.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/StandInProcesses.h"
#include "Ui/ViewModels/Harrowmint/HarrowmintViewModel.h"

namespace quintavel::testing {

// A file picker that answers what the test queued (nothing chosen when the queue is empty) and
// records the titles and file types it was asked for.
class QueuedFilePicker final : public IDialogService {
 public:
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFileAsync(QString title,
                                                                   QStringList extensions,
                                                                   std::optional<QString>,
                                                                   CancellationToken) override {
    asked.append(title + QStringLiteral(" [") + extensions.join(u',') + u']');
    if (answers.empty()) co_return Result<std::optional<PickedLocation>>(std::nullopt);
    Result<std::optional<PickedLocation>> answer = std::move(answers.front());
    answers.pop_front();
    co_return answer;
  }
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFolderAsync(QString,
                                                                     CancellationToken) override {
    co_return Result<std::optional<PickedLocation>>(std::nullopt);
  }

  void Queue(const QString& path) {
    answers.push_back(Result<std::optional<PickedLocation>>(
        std::optional<PickedLocation>(PickedLocation{path, std::nullopt, path})));
  }

  std::deque<Result<std::optional<PickedLocation>>> answers;
  QStringList asked;
};

// The bank connections screen over the real services: a journal in a temporary git folder, its
// configuration file, the companion tool service with the stand-in tool (a shell script that
// follows the tool's command line, steered by STANDIN_* variables) installed in a temporary
// application folder, and the secret store that runs the same stand-in for bank logins.
class HarrowmintScreen {
 public:
  HarrowmintScreen()
      : bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<DesktopFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        formatter_(std::make_shared<CurrencyFormatter>()),
        serializer_(std::make_shared<JournalSerializer>(formatter_)),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)),
        config_(std::make_shared<SyncConfigRepo>(
            [journal = std::weak_ptr<JournalRepo>(journal_)] {
              const auto loaded = journal.lock();
              return loaded ? loaded->MainJournalPath().value_or(QString()) : QString();
            },
            files_)),
        rules_(std::make_shared<RulesRepo>(journal_, files_, config_)),
        settings_(std::make_shared<SettingsService>(AppFolder())),
        tool_(std::make_shared<HarrowmintService>(settings_, std::make_shared<HttpClientFactory>(),
                                                  AppFolder(), ToolOptions())),
        credentials_(std::make_shared<HarrowmintCredentialStore>(
            [tool = std::weak_ptr<HarrowmintService>(tool_)] {
              const auto service = tool.lock();
              return service ? service->EffectiveExecutablePath() : QString();
            },
            nullptr)),
        picker_(std::make_shared<QueuedFilePicker>()),
        git_(std::make_shared<GitService>(settings_, bus_)) {
    Env("STANDIN_LOG", Path(QStringLiteral("calls.log")));
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent event) { commits_.append(event.CommitMessage); });
    navigation_ = bus_->Register<NavigateToRecordsAfterImport>(
        [this](NavigateToRecordsAfterImport) -> QCoro::Task<> {
          ++register_shown_;
          co_return;
        });
    settings_navigation_ = bus_->Register<NavigateToSettingsHarrowmint>(
        [this](NavigateToSettingsHarrowmint) -> QCoro::Task<> {
          ++settings_shown_;
          co_return;
        });
    view_model_ = std::make_unique<HarrowmintViewModel>(
        tool_, credentials_,
        ImportReviewServices{records_, accounts_, bus_, formatter_, rules_, config_, files_},
        picker_);
  }
  ~HarrowmintScreen() {
    view_model_.reset();
    tool_->CancelSync();
    // A login listing the screen started may still be running; it writes into the folder.
    WaitUntil([this] { return !ToolRunning(); });
    journal_->Dispose();
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
      if (it->second) {
        qputenv(it->first.constData(), *it->second);
      } else {
        qunsetenv(it->first.constData());
      }
    }
  }

  // A stopped tool gets half a second before its tree is killed.
  static HarrowmintService::Options ToolOptions() {
    HarrowmintService::Options options;
    options.StopGrace = std::chrono::milliseconds(500);
    return options;
  }

  // A path inside the test's temporary folder.
  QString Path(const QString& relative) const { return folder_.filePath(relative); }
  QString AppFolder() const { return folder_.filePath(QStringLiteral("app")); }
  QString MainPath() const { return folder_.filePath(QStringLiteral("journal/main.journal")); }

  // Sets a variable the stand-in tool inherits, for the life of the screen.
  void Env(const char* name, const QString& value) {
    std::optional<QByteArray> before;
    if (qEnvironmentVariableIsSet(name)) before = qgetenv(name);
    saved_env_.emplace_back(QByteArray(name), before);
    qputenv(name, QFile::encodeName(value));
  }

  // Puts the stand-in at the tool's default location and checks the installation.
  void InstallTool() {
    QFile source(TestDataPath(QStringLiteral("Infrastructure/Harrowmint/harrowmint-standin.sh")));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    WriteFile(tool_->DefaultExecutablePath(), source.readAll());
    QFile::setPermissions(
        tool_->DefaultExecutablePath(),
        QFile::permissions(tool_->DefaultExecutablePath()) | QFileDevice::ExeOwner);
    tool_->CheckInstallation();
  }

  // Writes the journal, loads it and starts git in its folder.
  bool LoadJournal(const QByteArray& text) {
    WriteFile(MainPath(), text);
    if (!WaitFor(journal_->LoadAsync(MainPath())).IsOk()) return false;
    if (!git_started_) {
      if (!WaitFor(git_->InitializeAsync(QFileInfo(MainPath()).absolutePath())).IsOk()) {
        return false;
      }
      git_started_ = true;
    }
    return true;
  }

  // Stores the links as the configuration file holds them.
  void StoreLinks(std::vector<AccountMap::Harrowmint> links) {
    const Result<Unit> saved = WaitFor(config_->SaveAccountMapsAsync(std::move(links)));
    EXPECT_TRUE(saved.IsOk());
  }
  std::vector<AccountMap::Harrowmint> StoredLinks() {
    return WaitFor(config_->LoadAccountMapsAsync<AccountMap::Harrowmint>());
  }

  // A bank script file; its path.
  QString Script(const QString& name) {
    const QString path = Path(QStringLiteral("scripts/") + name);
    WriteFile(path, "// bank script\n");
    return path;
  }

  // A JSON file the stand-in's run puts into the output folder.
  void RunOutputFile(const QString& name, const QByteArray& json) {
    if (!run_files_set_) {
      Env("STANDIN_RUN_FILES", Path(QStringLiteral("out")));
      run_files_set_ = true;
    }
    WriteFile(Path(QStringLiteral("out/") + name), json);
  }

  // Each call's arguments as the stand-in logged them.
  QStringList Calls() const {
    QFile log(folder_.filePath(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  QStringList CallsStartingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& call : Calls()) {
      if (call.startsWith(prefix)) matching.append(call);
    }
    return matching;
  }
  void ClearCalls() { QFile::remove(folder_.filePath(QStringLiteral("calls.log"))); }

  // The messages of the git commits, oldest first, once posted commits have run.
  QStringList History() {
    // The pending-commit file goes once the last posted commit is made.
    DrainEvents();
    const QString pending = QFileInfo(MainPath()).absolutePath() + QStringLiteral("/.git/") +
                            QLatin1String(GitService::kPendingFileName);
    WaitUntil([&] { return !QFileInfo::exists(pending); });
    DrainEvents();
    Result<std::vector<GitCommitInfo>> history = WaitFor(git_->GetHistoryAsync(0, 1000));
    QStringList messages;
    if (!history.IsOk()) return messages;
    for (auto it = history.Value().rbegin(); it != history.Value().rend(); ++it) {
      messages.append(it->Message);
    }
    return messages;
  }

  QByteArray JournalText() const {
    QFile file(MainPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  HarrowmintViewModel& Vm() { return *view_model_; }
  HarrowmintViewModel* VmPtr() { return view_model_.get(); }
  HarrowmintService& Tool() { return *tool_; }
  QueuedFilePicker& Picker() { return *picker_; }
  const QStringList& Commits() const { return commits_; }
  int RegisterShown() const { return register_shown_; }
  int SettingsShown() const { return settings_shown_; }
  BankAccountViewModel* Row(int index) { return view_model_->Accounts().At(index); }
  int RowCount() { return static_cast<int>(view_model_->Accounts().Items().size()); }

  // Whether a process runs the stand-in of this screen.
  bool ToolRunning() const { return ProgramRunning(tool_->DefaultExecutablePath()); }

  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  }

 private:
  QTemporaryDir folder_;
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_env_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<CurrencyFormatter> formatter_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<AccountRepo> accounts_;
  std::shared_ptr<SyncConfigRepo> config_;
  std::shared_ptr<RulesRepo> rules_;
  std::shared_ptr<SettingsService> settings_;
  std::shared_ptr<HarrowmintService> tool_;
  std::shared_ptr<HarrowmintCredentialStore> credentials_;
  std::shared_ptr<QueuedFilePicker> picker_;
  std::shared_ptr<GitService> git_;
  Subscriber commits_subscription_;
  Subscriber navigation_;
  Subscriber settings_navigation_;
  std::unique_ptr<HarrowmintViewModel> view_model_;
  QStringList commits_;
  int register_shown_ = 0;
  int settings_shown_ = 0;
  bool git_started_ = false;
  bool run_files_set_ = false;
};

}  // namespace quintavel::testing
