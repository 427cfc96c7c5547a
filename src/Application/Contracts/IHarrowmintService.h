#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/ValueObjects/BankAccount.h"
#include "Application/ValueObjects/HarrowmintResults.h"
#include "Application/ValueObjects/HarrowmintState.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// The one service through which the application uses the companion bank tool: its installation
// and updates, sync runs, teach and test runs, and the saved bank scripts.
//
// State changes are announced on the thread that makes them (a pool thread during a sync);
// subscribers read State() when called and must not assume the UI thread. Failures come back in
// the results and in an Error state; the operations do not throw except where noted.
class IHarrowmintService {
 public:
  // A script name that stays inside the scripts folder: not empty, no path separator, no "..".
  static bool IsSafeScriptName(const QString& name);

  // Receives each line the tool prints while it runs, on a thread of the service's.
  using LineSink = std::function<void(const QString& line)>;
  // Dropping it ends the subscription.
  using Subscription = std::shared_ptr<void>;

  virtual ~IHarrowmintService() = default;

  virtual HarrowmintState State() const = 0;
  // Called with no data after every change of State().
  [[nodiscard]] virtual Subscription SubscribeStateChanged(std::function<void()> handler) = 0;

  // Loads the settings (throws when they cannot be loaded) and checks the installation.
  virtual QCoro::Task<> InitAsync(CancellationToken cancel = {}) = 0;
  // Reads what is at the effective path; blocks the caller while the version is read.
  virtual void CheckInstallation() = 0;
  virtual QCoro::Task<> CheckForUpdatesAsync(CancellationToken cancel = {}) = 0;
  // Downloads and verifies the tool when it is missing, else lets it update itself. A cancelled
  // update ends in OperationCancelled.
  virtual QCoro::Task<> InstallOrUpdateAsync(CancellationToken cancel = {}) = 0;

  virtual QCoro::Task<SyncResult> SyncAsync(std::vector<BankAccount> accounts, LineSink sink,
                                            CancellationToken cancel = {}) = 0;
  // Stops whichever run is current (sync, teach or test), its whole process tree included.
  virtual void CancelSync() = 0;

  virtual QCoro::Task<TeachResult> TeachAsync(QString bank_id, QString prompt_file_path, bool debug,
                                              LineSink sink, CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<RunScriptResult> RunScriptAsync(
      QString script_path, QString output_folder, LineSink sink,
      std::optional<QList<QPair<QString, QString>>> environment, CancellationToken cancel = {}) = 0;
  // Stores the script in the scripts folder as "<name>.csx" and answers its path; throws when
  // the name is not a plain file name or the file cannot be written.
  virtual QCoro::Task<QString> SaveScriptAsync(QString name, QString text,
                                               CancellationToken cancel = {}) = 0;

  // Where the tool is run from: the custom location unless blank, else the default path.
  virtual QString EffectiveExecutablePath() const = 0;
  virtual std::optional<QString> CustomExecutablePath() const = 0;
  // Stores a different location and checks the installation again; the same value does nothing.
  virtual void SetCustomExecutablePath(std::optional<QString> path) = 0;
  virtual QString DefaultExecutablePath() const = 0;
  virtual QString InstallDirectory() const = 0;
};

}  // namespace quintavel
