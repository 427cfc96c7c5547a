#pragma once

#include <QMap>
#include <QUrl>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "Application/Contracts/IHarrowmintService.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/ISettingsService.h"
#include "Infrastructure/Harrowmint/HarrowmintInstaller.h"

namespace quintavel {

class ToolProcess;

// The companion tool service: installs the tool from the release folder (checked against the
// manifest's SHA-256), lets an installed tool update itself, and runs its sync, teach and test
// commands as child processes whose whole process tree is stopped on cancel.
class HarrowmintService final : public IHarrowmintService {
 public:
  struct Options {
    // The release folder; it holds "<platform>/manifest.json" and "<platform>/harrowmint".
    QUrl ReleaseFolder{QStringLiteral("https://releases.quintavel.app/harrowmint")};
    // Longest the version command may take, output and exit together.
    std::chrono::milliseconds VersionTimeLimit{5000};
    // After the interrupt signal, how long a stopped tool has before its tree is killed.
    std::chrono::milliseconds StopGrace{5000};
    // How long and how often an update waits for the tool to report the new version.
    std::chrono::milliseconds FinalizeWindow{30'000};
    std::chrono::milliseconds FinalizePoll{1000};
  };

  // `application_folder` is <home>/.config/quintavel; the tool is installed in its "harrowmint"
  // folder.
  HarrowmintService(std::shared_ptr<ISettingsService> settings,
                    std::shared_ptr<IHttpClientFactory> http, QString application_folder,
                    Options options);
  HarrowmintService(std::shared_ptr<ISettingsService> settings,
                    std::shared_ptr<IHttpClientFactory> http, QString application_folder)
      : HarrowmintService(std::move(settings), std::move(http), std::move(application_folder),
                          Options{}) {}
  ~HarrowmintService() override;

  HarrowmintState State() const override;
  Subscription SubscribeStateChanged(std::function<void()> handler) override;

  QCoro::Task<> InitAsync(CancellationToken cancel = {}) override;
  void CheckInstallation() override;
  QCoro::Task<> CheckForUpdatesAsync(CancellationToken cancel = {}) override;
  QCoro::Task<> InstallOrUpdateAsync(CancellationToken cancel = {}) override;

  QCoro::Task<SyncResult> SyncAsync(std::vector<BankAccount> accounts, LineSink sink,
                                    CancellationToken cancel = {}) override;
  void CancelSync() override;

  QCoro::Task<TeachResult> TeachAsync(QString bank_id, QString prompt_file_path, bool debug,
                                      LineSink sink, CancellationToken cancel = {}) override;
  QCoro::Task<RunScriptResult> RunScriptAsync(
      QString script_path, QString output_folder, LineSink sink,
      std::optional<QList<QPair<QString, QString>>> environment,
      CancellationToken cancel = {}) override;
  QCoro::Task<QString> SaveScriptAsync(QString name, QString text,
                                       CancellationToken cancel = {}) override;

  QString EffectiveExecutablePath() const override;
  std::optional<QString> CustomExecutablePath() const override;
  void SetCustomExecutablePath(std::optional<QString> path) override;
  QString DefaultExecutablePath() const override { return default_executable_path_; }
  QString InstallDirectory() const override { return install_directory_; }
  QString ScriptsDirectory() const;
  QString VersionFilePath() const;

  // The release folder's platform folder for this machine ("linux-x64", "osx-arm64", ...).
  static QString GetPlatformIdentifier();

  // Sync helpers.
  static std::optional<QString> TryExtractBankId(const std::optional<QString>& script_path);
  static QMap<QString, QString> BuildAccountFilterEnvVars(const std::vector<BankAccount>& accounts);
  // From each declared script bank id, in upper case, to its link's id.
  static QHash<QString, QString> BuildScriptBankIdMap(const std::vector<BankAccount>& accounts);
  static QString CollapseCarriageReturnLines(const QString& text);

 private:
  struct Subscribers;
  struct RunGuard;

  void SetState(HarrowmintState state);
  bool ExecutableExists() const;
  void SetCurrent(const std::shared_ptr<ToolProcess>& process);

  std::shared_ptr<ISettingsService> settings_;
  std::shared_ptr<IHttpClient> http_;
  QString install_directory_;
  QString default_executable_path_;
  Options options_;

  mutable std::mutex mutex_;
  HarrowmintState state_;
  std::optional<QString> custom_executable_path_;
  std::shared_ptr<ToolProcess> current_process_;
  std::shared_ptr<CancellationTokenSource> current_cancel_;
  std::shared_ptr<Subscribers> subscribers_;
  HarrowmintInstaller installer_;
};

}  // namespace quintavel
