#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Common/CancellationToken.h"

namespace quintavel {

// The application's self-update as the settings screen and the start-up use it: the running
// version, a check of the release folder that downloads what it finds at once, the restart into
// a downloaded release, and a background check every 30 minutes. Nothing happens unless the
// program runs from a release it installed itself (IsInstalled); the version still answers.
class IUpdateService {
 public:
  // Dropping it ends the subscription.
  using Subscription = std::shared_ptr<void>;

  virtual ~IUpdateService() = default;

  // "major.minor.build" of the running program; "0.0.0" when it carries no version.
  virtual QString CurrentVersion() const = 0;
  // The held update's version; none while no update is held.
  virtual std::optional<QString> AvailableVersion() const = 0;
  virtual bool IsInstalled() const = 0;
  virtual bool IsUpdateAvailable() const = 0;
  virtual bool IsDownloading() const = 0;
  // How much of the held update has arrived, 0 to 100, while it downloads.
  virtual int DownloadProgress() const = 0;
  virtual bool IsUpdateReady() const = 0;

  // Called with no data after every change of the state above, on the thread that changed it
  // (a pool thread in the background loop).
  [[nodiscard]] virtual Subscription SubscribeUpdateStateChanged(std::function<void()> handler) = 0;

  // Asks the release folder for a newer release and downloads (verifies and stages) it at once.
  // A failing check or download reaches the caller.
  virtual QCoro::Task<> CheckForUpdatesAsync(CancellationToken cancel = {}) = 0;
  // Puts the downloaded release in place and restarts into it; nothing unless one is ready.
  virtual void ApplyUpdateAndRestart() = 0;
  // Checks at once and then every 30 minutes until `cancel` is requested, on a pool thread;
  // failures are swallowed. Nothing unless installed.
  virtual void StartBackgroundUpdates(CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
