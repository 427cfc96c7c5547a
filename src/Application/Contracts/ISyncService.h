#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "Application/Contracts/IConflictResolver.h"
#include "Application/ValueObjects/RemoteSyncResult.h"
#include "Application/ValueObjects/SyncConfig.h"
#include "Application/ValueObjects/SyncProgress.h"
#include "Common/CancellationToken.h"
#include "Common/Progress.h"
#include "Common/Result.h"

namespace quintavel {

// The sync engine behind the sync screen: the list of remotes, connection tests and sync runs.
// A run does blocking git work and waits for the user's conflict decisions; start it on a worker
// thread that has its own synchronisation context (it resumes there after every wait).
class ISyncService {
 public:
  virtual ~ISyncService() = default;

  // Stores the remote list in the journal-folder configuration and commits it.
  virtual QCoro::Task<Result<>> ConfigureRemotesAsync(std::vector<SyncConfig> remotes,
                                                      CancellationToken cancel = {}) = 0;
  // Whether the remote answers with the stored credentials.
  virtual QCoro::Task<Result<>> TestConnectionAsync(SyncConfig config,
                                                    CancellationToken cancel = {}) = 0;
  // One sync run with the remote: commit, fetch, merge (conflicts go to `resolver`, or keep the
  // local side without one), push. Progress goes to `progress` when given.
  virtual QCoro::Task<Result<RemoteSyncResult>> SyncAsync(
      SyncConfig config, std::shared_ptr<IConflictResolver> resolver,
      std::shared_ptr<IProgress<SyncProgress>> progress, CancellationToken cancel = {}) = 0;
  // Fills the new folder `folder` from the remote: its journal files, their history, and a
  // configuration file that names the remote.
  virtual QCoro::Task<Result<>> CloneFromRemoteAsync(
      SyncConfig config, QString folder, std::shared_ptr<IProgress<SyncProgress>> progress,
      CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
