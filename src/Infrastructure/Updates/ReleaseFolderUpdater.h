#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "Application/Contracts/IApplicationUpdater.h"
#include "Application/Contracts/IHttpClientFactory.h"

namespace quintavel {

// The updater of a program installed from the release folder. The release folder holds, per
// platform ("linux-x64", ...), "manifest.json" ({"version": "1.4.0", "package":
// "quintavel-1.4.0-linux-x64.zip", "sha256": "<64 hex digits>"}) and the package, a ZIP archive
// of the program's folder. An installation it manages looks like this:
//
//   <root>/quintavel.release   marks the installation as the updater's own
//   <root>/current/            the running release (the program is current/<executable>)
//   <root>/staged/             a downloaded package whose SHA-256 matched, and update.json
//
// A program anywhere else (a build folder, a system package under /usr) is not installed: the
// updater then does nothing. The manifest is read over https only (plain http only from this
// machine's loopback address, for tests), every package is checked against the manifest's SHA-256
// after the download and again before it is unpacked, and no archive entry may leave its folder.
class ReleaseFolderUpdater final : public IApplicationUpdater {
 public:
  static constexpr const char* kMarkerFile = "quintavel.release";

  struct Options {
    QUrl ReleaseFolder{QStringLiteral("https://releases.quintavel.app/quintavel")};
    // The running program; the application's file when empty.
    QString ExecutablePath;
    // The running program's version; the application's version when empty.
    QString Version;
    // Starts `program` with `arguments` apart from this process and ends this one; answers
    // whether the start worked. The default starts it detached and quits the application.
    std::function<bool(const QString& program, const QStringList& arguments)> Restart;
  };

  ReleaseFolderUpdater(std::shared_ptr<IHttpClientFactory> http, Options options);

  // The platform's folder name in the release folder: "linux-x64", "osx-arm64", ...
  static QString PlatformIdentifier();
  // Whether `candidate` is a newer version than `running` (numbers compared part by part).
  static bool IsNewer(const QString& candidate, const QString& running);

  // The installation's folder; empty when the program is not installed by this updater.
  QString InstallRoot() const;
  QString StagedFolder() const;

  // Run first thing at start-up: removes what an earlier update left behind (the release it
  // replaced, a half-unpacked one).
  void RunStartHook() const;

  bool IsInstalled() const override;
  QString RunningVersion() const override;
  QCoro::Task<std::optional<ApplicationUpdate>> CheckForUpdatesAsync(
      CancellationToken cancel = {}) override;
  QCoro::Task<> DownloadUpdatesAsync(ApplicationUpdate update,
                                     std::function<void(int percent)> progress,
                                     CancellationToken cancel = {}) override;
  void ApplyUpdatesAndRestart(const ApplicationUpdate& update) override;

 private:
  QUrl ReleaseFileUrl(const QString& file) const;

  std::shared_ptr<IHttpClientFactory> http_;
  Options options_;
};

}  // namespace quintavel
