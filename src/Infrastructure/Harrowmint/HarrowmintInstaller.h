#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Application/Contracts/IHarrowmintService.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// Puts the companion tool in place: a fresh install from the release folder (checked against the
// manifest's SHA-256), an installed tool's own update, the version it reports, and whether the
// release folder has a newer one. What it is doing is told through the service's state.
class HarrowmintInstaller final {
 public:
  struct Options {
    // The release folder; it holds "<platform>/manifest.json" and "<platform>/harrowmint".
    QUrl ReleaseFolder;
    // Longest the version command may take, output and exit together.
    std::chrono::milliseconds VersionTimeLimit{};
    // How long and how often an update waits for the tool to report the new version.
    std::chrono::milliseconds FinalizeWindow{};
    std::chrono::milliseconds FinalizePoll{};
  };
  // What the installer reads and sets of the service it works for.
  struct Host {
    std::function<QString()> EffectiveExecutablePath;
    std::function<HarrowmintState()> State;
    std::function<void(HarrowmintState)> SetState;
  };

  HarrowmintInstaller(std::shared_ptr<IHttpClient> http, QString install_directory,
                      QString default_executable_path, Options options, Host host);

  // The release folder's platform folder for this machine ("linux-x64", "osx-arm64", ...).
  static QString GetPlatformIdentifier();
  static void EnsureExecutable(const QString& path);
  QString VersionFilePath() const;

  // InstalledState with the version when the effective path holds a file, else NotInstalled.
  HarrowmintState StateOfInstallation() const;
  // The same, asking the tool for its version on the thread pool: running it waits for a child
  // process, which a coroutine resumed on the UI thread must not do there.
  QCoro::Task<HarrowmintState> StateOfInstallationAsync() const;
  // The installed tool's version without leading "v"s; none when it cannot be read, and when
  // the version command has not finished within the time limit (it is then killed).
  std::optional<QString> GetInstalledVersion() const;
  QCoro::Task<std::optional<QString>> InstalledVersionAsync() const;
  QCoro::Task<std::optional<QString>> GetVersionFromExecutableAsync(CancellationToken cancel);
  // Runs the version command of the executable at the default path.
  QCoro::Task<std::pair<bool, std::optional<QString>>> VerifyExecutableAsync(
      CancellationToken cancel);

  QCoro::Task<> CheckForUpdatesAsync(CancellationToken cancel);
  QCoro::Task<> FreshInstallAsync(HarrowmintState previous, CancellationToken cancel);
  QCoro::Task<> SelfUpdateAsync(HarrowmintState previous, CancellationToken cancel);

 private:
  QUrl ReleaseFileUrl(const QString& file) const;
  QString EffectiveExecutablePath() const { return host_.EffectiveExecutablePath(); }
  HarrowmintState State() const { return host_.State(); }
  void SetState(HarrowmintState state) { host_.SetState(std::move(state)); }

  std::shared_ptr<IHttpClient> http_;
  QString install_directory_;
  QString default_executable_path_;
  Options options_;
  Host host_;
};

}  // namespace quintavel
