#pragma once

#include <QThread>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "Application/Contracts/IApplicationUpdater.h"
#include "Application/Contracts/IUpdateService.h"
#include "Common/AsyncLock.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// The application's self-update over an IApplicationUpdater: a check holds the update it finds and
// downloads it at once (found, downloading, ready: one state announcement each); a failed
// download returns to "held, not downloading" and reaches the caller. One check runs at a time: a
// check asked for while another runs (the background loop's and the settings screen's) waits for
// it to end first. The background loop runs on a thread of its own with an event loop, and stops
// when its cancellation is requested or the service is destroyed.
class UpdateService final : public IUpdateService {
 public:
  struct Options {
    std::chrono::milliseconds CheckInterval{std::chrono::minutes(30)};
  };

  explicit UpdateService(std::shared_ptr<IApplicationUpdater> updater)
      : UpdateService(std::move(updater), Options{}) {}
  UpdateService(std::shared_ptr<IApplicationUpdater> updater, Options options);
  ~UpdateService() override;

  // "1.4.2" from "1.4.2", "1.4.2.7" or "v1.4.2"; missing parts are 0; "0.0.0" for an empty or
  // unreadable text.
  static QString NormalizeVersion(const QString& version);

  QString CurrentVersion() const override;
  std::optional<QString> AvailableVersion() const override;
  bool IsInstalled() const override;
  bool IsUpdateAvailable() const override;
  bool IsDownloading() const override;
  int DownloadProgress() const override;
  bool IsUpdateReady() const override;
  Subscription SubscribeUpdateStateChanged(std::function<void()> handler) override;

  QCoro::Task<> CheckForUpdatesAsync(CancellationToken cancel = {}) override;
  void ApplyUpdateAndRestart() override;
  void StartBackgroundUpdates(CancellationToken cancel = {}) override;

 private:
  struct Handlers;
  QCoro::Task<> CheckCoreAsync(CancellationToken cancel);
  QCoro::Task<> BackgroundLoopAsync(CancellationToken cancel);
  void RaiseUpdateStateChanged();

  std::shared_ptr<IApplicationUpdater> updater_;
  Options options_;
  std::shared_ptr<Handlers> handlers_;

  mutable std::mutex mutex_;
  std::optional<ApplicationUpdate> held_;
  bool is_downloading_ = false;
  bool is_update_ready_ = false;
  int progress_ = 0;
  // One check at a time, whichever thread asks.
  AsyncLock check_lock_;

  CancellationTokenSource stop_;
  std::unique_ptr<QThread> loop_thread_;
};

}  // namespace quintavel
