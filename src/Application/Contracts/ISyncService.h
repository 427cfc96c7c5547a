#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IConflictResolver.h"
#include "Application/ValueObjects/RemoteSyncResult.h"
#include "Application/ValueObjects/SyncConfig.h"
#include "Application/ValueObjects/SyncProgress.h"
#include "Common/CancellationToken.h"
#include "Common/Progress.h"
#include "Common/Result.h"

namespace quintavel {

// An SFTP server's host key that a connection refused because no known-hosts file lists it yet.
struct UntrustedHostKey {
  QString Host;
  int Port = 22;
  // "SHA256:" and the key's digest, as OpenSSH shows it.
  QString Fingerprint;
  bool operator==(const UntrustedHostKey&) const = default;

  // The failure code of a connection refused for an unknown key ("Sftp.UntrustedHostKey"), and
  // of one refused for good because another key was trusted ("Sftp.ChangedHostKey").
  static ErrorCode UnknownKeyCode() {
    return ErrorCode::Sftp::Code(QStringLiteral("UntrustedHostKey"));
  }
  static ErrorCode ChangedKeyCode() {
    return ErrorCode::Sftp::Code(QStringLiteral("ChangedHostKey"));
  }
};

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

  // The host key that the last test, sync or clone of this SFTP remote refused as unknown (that
  // run failed with UntrustedHostKey::UnknownKeyCode()); nothing otherwise. A changed key is never
  // answered here: it is refused for good.
  virtual std::optional<UntrustedHostKey> UntrustedHostKeyFor(const SyncConfig& /*config*/) const {
    return std::nullopt;
  }
  // Trusts the refused key of this remote from now on, when its fingerprint is the one the user
  // confirmed; fails for any other key.
  virtual QCoro::Task<Result<>> TrustHostKeyAsync(SyncConfig /*config*/, QString /*fingerprint*/,
                                                  CancellationToken /*cancel*/ = {}) {
    co_return Error{ErrorCode::Sftp::TestFailed, QStringLiteral("No host key to trust")};
  }
};

}  // namespace quintavel
