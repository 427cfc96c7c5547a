#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IGitService.h"
#include "Application/Contracts/ISyncRemoteFactory.h"
#include "Application/Contracts/ISyncService.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Sync/ConflictAnalysisService.h"

namespace quintavel {

// The sync engine. A run commits what is pending, fetches the remote's branch into the journal
// folder's repository, merges it (journal files that both sides changed go block by block to the
// conflict resolver), pushes, and remembers the pushed tip per remote in a last-synced marker
// inside ".git". When the remote's branch still sits at that marker, nobody else pushed since,
// and the local branch replaces it with a forced push (so undo, redo and restore reach the
// remote); otherwise the run merges first.
//
// Holds no state between calls. Secrets stay in the secret store and in memory: the token goes
// to git through its credential callback only.
class SyncService final : public ISyncService {
 public:
  // The public sites of the forges whose server cannot be chosen, or whose server was left blank.
  static constexpr const char* kGitHubSiteUrl = "https://github.com";
  static constexpr const char* kGitLabServerUrl = "https://gitlab.com";
  // Inside ".git": the last-synced marker, followed by "-" and the remote's id when it has one.
  static constexpr const char* kLastSyncMarkerName = "quintavel-last-sync";

  // Where the git path fetches from and pushes to, and with what.
  struct GitCredentials {
    QString Address;
    QString UserName;
    QString Token;  // may be empty
    bool operator==(const GitCredentials&) const = default;
  };

  SyncService(std::shared_ptr<ICredentialStore> secrets,
              std::shared_ptr<SyncConfigRepo> config_repo, std::shared_ptr<IGitService> git,
              std::shared_ptr<IFileSystem> files,
              std::shared_ptr<ISyncRemoteFactory> remote_factory,
              std::shared_ptr<ConflictAnalysisService> conflict_analysis);

  QCoro::Task<Result<>> ConfigureRemotesAsync(std::vector<SyncConfig> remotes,
                                              CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> TestConnectionAsync(SyncConfig config,
                                            CancellationToken cancel = {}) override;
  QCoro::Task<Result<RemoteSyncResult>> SyncAsync(SyncConfig config,
                                                  std::shared_ptr<IConflictResolver> resolver,
                                                  std::shared_ptr<IProgress<SyncProgress>> progress,
                                                  CancellationToken cancel = {}) override;

  // The address, user name and token of a git-backed remote, from its configuration and the
  // secret store. Throws InvalidOperationException for a file-store configuration.
  QCoro::Task<GitCredentials> BuildGitCredentialsAsync(SyncConfig config,
                                                       CancellationToken cancel = {});
  // The marker file of a remote; nothing while no journal is loaded.
  std::optional<QString> LastSyncMarkerPath(const SyncConfig& config) const;

 private:
  using ProgressSink = std::shared_ptr<IProgress<SyncProgress>>;

  QCoro::Task<Result<RemoteSyncResult>> SyncViaGitAsync(SyncConfig config,
                                                        std::shared_ptr<ISyncRemote> remote,
                                                        std::shared_ptr<IConflictResolver> resolver,
                                                        ProgressSink progress,
                                                        CancellationToken cancel);
  QCoro::Task<Result<RemoteSyncResult>> SyncViaGitCoreAsync(
      SyncConfig config, QString address, std::optional<QString> user_name,
      std::optional<QString> token, std::shared_ptr<IConflictResolver> resolver,
      ProgressSink progress, CancellationToken cancel);
  QCoro::Task<Result<>> MergeAndResolveAsync(QString branch,
                                             std::shared_ptr<IConflictResolver> resolver,
                                             ProgressSink progress, CancellationToken cancel);
  QCoro::Task<Result<>> ResolveConflictsDetailedAsync(QStringList paths,
                                                      std::shared_ptr<IConflictResolver> resolver,
                                                      CancellationToken cancel);
  // A credential typed into a plain git address goes to the secret store, under the key the
  // remote reads its token from, unless a token is stored there already (the stored one stays);
  // the configuration comes back without it, with an error when the secret store refused it.
  struct MovedCredential {
    SyncConfig Config;
    std::optional<Error> Failure;
  };
  QCoro::Task<MovedCredential> MoveAddressCredentialAsync(SyncConfig config,
                                                          CancellationToken cancel);
  QCoro::Task<std::optional<QString>> ReadMarkerAsync(SyncConfig config, CancellationToken cancel);
  QCoro::Task<> WriteMarkerAsync(SyncConfig config, QString sha, CancellationToken cancel);
  QCoro::Task<std::optional<QString>> ReadBranchTipAsync(QString branch, CancellationToken cancel);

  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<SyncConfigRepo> config_repo_;
  std::shared_ptr<IGitService> git_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<ISyncRemoteFactory> remote_factory_;
  std::shared_ptr<ConflictAnalysisService> conflict_analysis_;
};

}  // namespace quintavel
