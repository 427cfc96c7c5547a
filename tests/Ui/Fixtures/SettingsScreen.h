#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IHarrowmintService.h"
#include "Application/CurrencyChangedEvent.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Updates/ReleaseFolderUpdater.h"
#include "Infrastructure/Updates/UpdateService.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/ViewModels/Settings/SettingsViewModel.h"

namespace quintavel::testing {

// The companion tool as the settings screen sees it: a state the test sets, and the threads the
// installation checks ran on.
class FakeHarrowmint final : public IHarrowmintService {
 public:
  HarrowmintState State() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  Subscription SubscribeStateChanged(std::function<void()> handler) override {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
    return Subscription(nullptr, [](void*) {});
  }
  void SetState(HarrowmintState state) {
    std::vector<std::function<void()>> handlers;
    {
      std::lock_guard lock(mutex_);
      state_ = std::move(state);
      handlers = handlers_;
    }
    for (const auto& handler : handlers) handler();
  }

  QCoro::Task<> InitAsync(CancellationToken) override { co_return; }
  void CheckInstallation() override {
    {
      std::lock_guard lock(mutex_);
      check_threads_.push_back(QThread::currentThread());
    }
    SetState(HarrowmintState::InstalledState{QStringLiteral("1.2.0")});
  }
  QCoro::Task<> CheckForUpdatesAsync(CancellationToken) override {
    if (update_offered_) {
      SetState(HarrowmintState::UpdateAvailable{QStringLiteral("1.2.0"), QStringLiteral("1.3.0")});
    }
    co_return;
  }
  QCoro::Task<> InstallOrUpdateAsync(CancellationToken) override {
    SetState(HarrowmintState::InstalledState{QStringLiteral("1.3.0")});
    co_return;
  }
  QCoro::Task<SyncResult> SyncAsync(std::vector<BankAccount>, LineSink,
                                    CancellationToken) override {
    co_return SyncResult{};
  }
  void CancelSync() override {}
  QCoro::Task<TeachResult> TeachAsync(QString, QString, bool, LineSink,
                                      CancellationToken) override {
    co_return TeachResult{};
  }
  QCoro::Task<RunScriptResult> RunScriptAsync(QString, QString, LineSink,
                                              std::optional<QList<QPair<QString, QString>>>,
                                              CancellationToken) override {
    co_return RunScriptResult{};
  }
  QCoro::Task<QString> SaveScriptAsync(QString, QString, CancellationToken) override {
    co_return QString();
  }
  QString EffectiveExecutablePath() const override {
    const auto custom = CustomExecutablePath();
    return custom ? *custom : DefaultExecutablePath();
  }
  std::optional<QString> CustomExecutablePath() const override {
    std::lock_guard lock(mutex_);
    return custom_;
  }
  void SetCustomExecutablePath(std::optional<QString> path) override {
    {
      std::lock_guard lock(mutex_);
      if (custom_ == path) return;
      custom_ = std::move(path);
    }
    CheckInstallation();
  }
  QString DefaultExecutablePath() const override {
    return QStringLiteral("/home/alex/.config/quintavel/harrowmint/harrowmint");
  }
  QString InstallDirectory() const override {
    return QStringLiteral("/home/alex/.config/quintavel/harrowmint");
  }

  std::vector<QThread*> CheckThreads() const {
    std::lock_guard lock(mutex_);
    return check_threads_;
  }
  bool update_offered_ = false;

 private:
  mutable std::mutex mutex_;
  HarrowmintState state_;
  std::optional<QString> custom_;
  std::vector<std::function<void()>> handlers_;
  std::vector<QThread*> check_threads_;
};

// Secrets in memory; writes can be made to fail as a keychain without a service would.
class MemorySecrets final : public ICredentialStore {
 public:
  QCoro::Task<> DeleteCredentialAsync(QString, CancellationToken) override { co_return; }
  QCoro::Task<bool> HasCredentialAsync(QString, CancellationToken) override { co_return false; }
  QCoro::Task<bool> SetBankCredentialAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  QCoro::Task<bool> SetSecretAsync(QString key, QString value, CancellationToken) override {
    if (!writable) co_return false;
    values[key] = value;
    co_return true;
  }
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key, CancellationToken) override {
    const auto found = values.find(key);
    if (found == values.end()) co_return std::nullopt;
    // Named first: g++ 12 can empty a value converted in the co_return itself.
    std::optional<QString> value = found->second;
    co_return value;
  }

  std::map<QString, QString> values;
  bool writable = true;
};

// The settings screen over the shell's real services (settings file, git, journal service and
// its commodity directive, the journal folder's configuration) in a temporary folder, the real
// update service over a release folder served on this machine, and a stand-in companion tool.
class SettingsScreen {
 public:
  explicit SettingsScreen(bool installed_release = false)
      : shell_(folder_.path()),
        config_(std::make_shared<SyncConfigRepo>(
            [journal = shell_.journal] { return journal->MainJournalPath().value_or(QString()); },
            shell_.files)) {
    shell_.Make();
    ReleaseFolderUpdater::Options options;
    options.ReleaseFolder = server_.Url(QStringLiteral("/releases"));
    options.Version = QStringLiteral("1.2.0");
    options.Restart = [this](const QString&, const QStringList&) {
      ++restarts_;
      return true;
    };
    if (installed_release) {
      Write(QStringLiteral("release/quintavel.release"), "{}");
      Write(QStringLiteral("release/current/quintavel"), "program");
      options.ExecutablePath = Path(QStringLiteral("release/current/quintavel"));
    } else {
      Write(QStringLiteral("build/quintavel"), "program");
      options.ExecutablePath = Path(QStringLiteral("build/quintavel"));
    }
    updates_ = std::make_shared<UpdateService>(
        std::make_shared<ReleaseFolderUpdater>(std::make_shared<HttpClientFactory>(), options));
    currency_subscription_ = shell_.bus->Subscribe<CurrencyChangedEvent>(
        [this](CurrencyChangedEvent event) { currency_events_.push_back(event); });
    view_model_ = std::make_unique<SettingsViewModel>(
        shell_.dialogs, shell_.platform, shell_.settings, updates_, tool_, shell_.formatter,
        config_, shell_.git, shell_.bus, secrets_, JournalStorageModel{},
        [this](const QString& theme) { applied_themes_.append(theme); });
  }
  ~SettingsScreen() {
    view_model_.reset();
    currency_subscription_.Dispose();
  }

  // Serves a release 1.3.0 for this platform.
  void OfferRelease() {
    const QByteArray package = "a release package";
    const QByteArray hash = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    const QString base =
        QStringLiteral("/releases/") + ReleaseFolderUpdater::PlatformIdentifier() + u'/';
    server_.SetHandler([=](const RecordedRequest& request) {
      if (request.Path() == base + QStringLiteral("manifest.json")) {
        return CannedResponse::Json(
            R"({"version": "1.3.0", "package": "quintavel-1.3.0.zip", "sha256": ")" + hash +
            R"("})");
      }
      if (request.Path() == base + QStringLiteral("quintavel-1.3.0.zip")) {
        CannedResponse response;
        response.Body = package;
        return response;
      }
      return CannedResponse::Text("missing", 404);
    });
  }

  // Opens a journal folder under git whose currency is "$", as the program does.
  bool OpenJournal() {
    if (!Write(QStringLiteral("books/main.journal"),
               "commodity $1,000.00\n\n2024-01-05 * Cafe\n    Expenses:Food  $4.00\n    "
               "Assets:Cash\n")) {
      return false;
    }
    QProcess git;
    git.setWorkingDirectory(Path(QStringLiteral("books")));
    git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
    if (!git.waitForFinished()) return false;
    const auto opened = WaitFor(shell_.journals_service->OpenJournalFromPathAsync(
        Path(QStringLiteral("books/main.journal"))));
    return opened.IsOk();
  }
  // The subjects of the journal folder's commits, newest first.
  QStringList Commits() {
    QProcess git;
    git.setWorkingDirectory(Path(QStringLiteral("books")));
    git.start(QStringLiteral("git"), {QStringLiteral("log"), QStringLiteral("--format=%s")});
    git.waitForFinished();
    return QString::fromUtf8(git.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }

  QString Path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool Write(const QString& name, const QByteArray& text) {
    QDir().mkpath(QFileInfo(Path(name)).path());
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(text) == text.size();
  }
  Settings StoredSettings() { return WaitFor(shell_.settings->LoadAsync()); }
  void StoreSettings(Settings settings) {
    WaitFor(shell_.settings->SaveAsync(std::move(settings)));
  }

  SettingsViewModel& Vm() { return *view_model_; }
  SettingsViewModel* VmPtr() { return view_model_.get(); }
  ShellFixture& Shell() { return shell_; }
  FakeHarrowmint& Tool() { return *tool_; }
  MemorySecrets& Secrets() { return *secrets_; }
  UpdateService& Updates() { return *updates_; }
  const std::shared_ptr<SyncConfigRepo>& Config() const { return config_; }
  const QStringList& AppliedThemes() const { return applied_themes_; }
  const std::vector<CurrencyChangedEvent>& CurrencyEvents() const { return currency_events_; }
  int Restarts() const { return restarts_; }

 private:
  QTemporaryDir folder_;
  LocalHttpServer server_;
  ShellFixture shell_;
  std::shared_ptr<SyncConfigRepo> config_;
  std::shared_ptr<UpdateService> updates_;
  std::shared_ptr<FakeHarrowmint> tool_ = std::make_shared<FakeHarrowmint>();
  std::shared_ptr<MemorySecrets> secrets_ = std::make_shared<MemorySecrets>();
  QStringList applied_themes_;
  std::vector<CurrencyChangedEvent> currency_events_;
  int restarts_ = 0;
  Subscriber currency_subscription_;
  std::unique_ptr<SettingsViewModel> view_model_;
};

}  // namespace quintavel::testing
