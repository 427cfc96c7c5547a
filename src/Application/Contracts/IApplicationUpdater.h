#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "Common/CancellationToken.h"

namespace quintavel {

// A release newer than the running program, as its release folder's manifest describes it.
struct ApplicationUpdate {
  QString Version;
  // The package's file name in the release folder.
  QString Package;
  // The SHA-256 of the package that the manifest gives, lower-case hexadecimal.
  QByteArray Sha256;

  bool operator==(const ApplicationUpdate&) const = default;
};

// The platform's updater: what the update service needs of the installation it runs from and of
// the release folder. Downloads are checked against the manifest's SHA-256 before they count as
// downloaded, and again before they are applied.
class IApplicationUpdater {
 public:
  virtual ~IApplicationUpdater() = default;

  // Whether the program runs from a release this updater installed (not from a build folder or
  // a system package).
  virtual bool IsInstalled() const = 0;
  // The running program's version text, possibly empty.
  virtual QString RunningVersion() const = 0;
  // A release newer than the running one, or none. Throws when the release folder cannot be
  // read or its manifest is not valid.
  virtual QCoro::Task<std::optional<ApplicationUpdate>> CheckForUpdatesAsync(
      CancellationToken cancel = {}) = 0;
  // Downloads the update's package, checks its SHA-256 and stages it for applying; `progress`
  // gets 0 to 100 (on a thread of the download's). Throws on failure, a hash that does not match
  // and cancellation; nothing is staged then.
  virtual QCoro::Task<> DownloadUpdatesAsync(ApplicationUpdate update,
                                             std::function<void(int percent)> progress,
                                             CancellationToken cancel = {}) = 0;
  // Replaces the program with the staged release and starts it; throws when nothing valid is
  // staged for `update`.
  virtual void ApplyUpdatesAndRestart(const ApplicationUpdate& update) = 0;
};

}  // namespace quintavel
