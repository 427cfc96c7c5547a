#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IFileStoreSyncStrategy.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IGitService.h"
#include "Application/Contracts/ISyncRemoteFactory.h"
#include "Application/Contracts/ISyncService.h"
#include "Common/Tasks.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Sync/ConflictAnalysisService.h"
#include "Infrastructure/Sync/Remotes/SftpClient.h"

namespace quintavel {

// The sync engine. A run commits what is pending, fetches the remote's branch into the journal
// folder's repository, merges it (journal files that both sides changed go block by block to the
// conflict resolver), pushes, and remembers the pushed tip per remote in a last-synced marker
// inside ".git". When the remote's branch still sits at that marker, nobody else pushed since,
// and the local branch replaces it with a forced push (so undo, redo and restore reach the
// remote); otherwise the run merges first.
//
// File stores (S3, WebDAV, SFTP, Dropbox) know no git: the run moves the store's repository data
// (under ".git/") into a temporary bare repository, runs the same git core against it, uploads
// what changed there, mirrors the journal files and deletes what the mirror no longer holds.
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

  // Transfers of one wave in flight at once.
  static constexpr int kMaxParallelTransfers = 8;

  // Without `file_store`, the desktop strategy.
  SyncService(std::shared_ptr<ICredentialStore> secrets,
              std::shared_ptr<SyncConfigRepo> config_repo, std::shared_ptr<IGitService> git,
              std::shared_ptr<IFileSystem> files,
              std::shared_ptr<ISyncRemoteFactory> remote_factory,
              std::shared_ptr<ConflictAnalysisService> conflict_analysis,
              std::shared_ptr<IFileStoreSyncStrategy> file_store = nullptr);

  QCoro::Task<Result<>> ConfigureRemotesAsync(std::vector<SyncConfig> remotes,
                                              CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> TestConnectionAsync(SyncConfig config,
                                            CancellationToken cancel = {}) override;
  QCoro::Task<Result<RemoteSyncResult>> SyncAsync(SyncConfig config,
                                                  std::shared_ptr<IConflictResolver> resolver,
                                                  std::shared_ptr<IProgress<SyncProgress>> progress,
                                                  CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> CloneFromRemoteAsync(SyncConfig config, QString folder,
                                             std::shared_ptr<IProgress<SyncProgress>> progress,
                                             CancellationToken cancel = {}) override;
  std::optional<UntrustedHostKey> UntrustedHostKeyFor(const SyncConfig& config) const override;
  QCoro::Task<Result<>> TrustHostKeyAsync(SyncConfig config, QString fingerprint,
                                          CancellationToken cancel = {}) override;

  // Runs `operation` for every item, at most kMaxParallelTransfers at a time, and answers the
  // number of successes; `on_success` gets each succeeded item with the count so far. The first
  // failed result is the answer: items not started by then are skipped. An exception (a
  // cancellation included) ends the loop once the started items are done, and is rethrown.
  template <class T>
  static QCoro::Task<Result<int>> ForEachInParallelAsync(
      std::vector<T> items, std::function<QCoro::Task<Result<>>(T)> operation,
      std::function<void(const T&, int)> on_success, CancellationToken cancel = {});

  // Paths of a journal folder that are never mirrored to a file store nor deleted from it as
  // journal files: the ".git" folder and the desktop's own files.
  static bool IsExcludedPath(const QString& relative_path);

  // The address, user name and token of a git-backed remote, from its configuration and the
  // secret store. Throws InvalidStateError for a file-store configuration.
  QCoro::Task<GitCredentials> BuildGitCredentialsAsync(SyncConfig config,
                                                       CancellationToken cancel = {});
  // Where git reaches GitHub repositories; the public site unless set (tests point it at a fake).
  void SetGitHubSiteUrl(QString url) { github_site_url_ = std::move(url); }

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
  QCoro::Task<Result<RemoteSyncResult>> SyncViaFileStoreAsync(
      SyncConfig config, std::shared_ptr<ISyncRemote> remote,
      std::shared_ptr<IConflictResolver> resolver, ProgressSink progress, CancellationToken cancel);
  // The remotes listed in a cloned folder's settings; none when there are none or the file
  // cannot be read.
  QCoro::Task<std::vector<SyncConfig>> ClonedRemotesAsync(QString folder, CancellationToken cancel);
  // Every secret of the remote `from` stored again under the remote `to`.
  QCoro::Task<> CopySecretsAsync(QString from, QString to, CancellationToken cancel);
  QCoro::Task<Result<int>> DownloadJournalFilesAsync(std::shared_ptr<ISyncRemote> remote,
                                                     std::vector<SyncFileInfo> entries,
                                                     QString folder, ProgressSink progress,
                                                     CancellationToken cancel);
  QCoro::Task<Result<>> MergeAndResolveAsync(QString branch,
                                             std::shared_ptr<IConflictResolver> resolver,
                                             ProgressSink progress, CancellationToken cancel);
  // Finishes a merge left open: the configuration keeps the local side, journal files merge
  // record by record, other conflicted files are one hunk each; the user chooses where a hunk
  // is left, then the merge is committed.
  QCoro::Task<Result<>> ResolveConflictsDetailedAsync(PendingMerge merge,
                                                      std::shared_ptr<IConflictResolver> resolver,
                                                      CancellationToken cancel);
  // A credential typed into any field of a remote goes to the secret store, under the key the
  // remote reads it from, unless one is stored there already (the stored one stays); the
  // configuration comes back without it, with an error when the secret store refused it or a
  // field holds what cannot be stored.
  struct MovedCredential {
    SyncConfig Config;
    std::optional<Error> Failure;
  };
  QCoro::Task<MovedCredential> MoveAddressCredentialAsync(SyncConfig config,
                                                          CancellationToken cancel);
  // The remote of a configuration made and initialised, once a credential typed into its address
  // is in the secret store; the configuration comes back without that credential, with the
  // failure (a refused host key noted) when either step failed.
  struct OpenedRemote {
    SyncConfig Config;
    std::shared_ptr<ISyncRemote> Remote;
    std::optional<Error> Failure;
  };
  QCoro::Task<OpenedRemote> OpenRemoteAsync(SyncConfig config, CancellationToken cancel);
  // Stores `value` under `key` unless the store holds one there already.
  QCoro::Task<std::optional<Error>> KeepSecretAsync(QString key, QString value,
                                                    CancellationToken cancel);
  QCoro::Task<std::optional<QString>> ReadMarkerAsync(SyncConfig config, CancellationToken cancel);
  QCoro::Task<> WriteMarkerAsync(SyncConfig config, QString sha, CancellationToken cancel);
  QCoro::Task<std::optional<QString>> ReadBranchTipAsync(QString branch, CancellationToken cancel);

  // An SFTP remote's refused host key is kept (by host and port) for the screen to offer; the
  // failure's code tells an unknown key from a changed one.
  Error NoteRefusedHostKey(const ISyncRemote& remote, Error error);

  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<SyncConfigRepo> config_repo_;
  std::shared_ptr<IGitService> git_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<ISyncRemoteFactory> remote_factory_;
  std::shared_ptr<ConflictAnalysisService> conflict_analysis_;
  std::shared_ptr<IFileStoreSyncStrategy> file_store_;
  QString github_site_url_ = QString::fromLatin1(kGitHubSiteUrl);
  mutable std::mutex host_keys_mutex_;
  QHash<QString, SftpHostKey> refused_host_keys_;
};

namespace detail {

template <class T>
struct ParallelRun {
  std::vector<T> items;
  std::function<QCoro::Task<Result<>>(T)> operation;
  std::function<void(const T&, int)> on_success;
  std::atomic<std::size_t> next{0};
  std::atomic<int> completed{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::optional<Error> first_error;

  void Fail(const Error& error) {
    std::lock_guard lock(mutex);
    if (!first_error) first_error = error;
    failed = true;
  }
};

template <class T>
QCoro::Task<> ParallelWorker(std::shared_ptr<ParallelRun<T>> run, CancellationToken cancel) {
  for (;;) {
    const std::size_t index = run->next++;
    if (index >= run->items.size()) co_return;
    if (run->failed) continue;
    Result<> result;
    try {
      cancel.ThrowIfCancellationRequested();
      result = co_await run->operation(run->items[index]);
    } catch (...) {
      // The other workers start nothing more; WhenAll rethrows this once they are done.
      run->failed = true;
      throw;
    }
    if (!result.IsOk()) {
      run->Fail(result.Error());
      continue;
    }
    const int count = ++run->completed;
    if (run->on_success) run->on_success(run->items[index], count);
  }
}

}  // namespace detail

template <class T>
QCoro::Task<Result<int>> SyncService::ForEachInParallelAsync(
    std::vector<T> items, std::function<QCoro::Task<Result<>>(T)> operation,
    std::function<void(const T&, int)> on_success, CancellationToken cancel) {
  auto run = std::make_shared<detail::ParallelRun<T>>();
  const std::size_t workers =
      std::min(items.size(), static_cast<std::size_t>(kMaxParallelTransfers));
  run->items = std::move(items);
  run->operation = std::move(operation);
  run->on_success = std::move(on_success);
  std::vector<QCoro::Task<>> tasks;
  tasks.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) tasks.push_back(detail::ParallelWorker<T>(run, cancel));
  co_await WhenAll(std::move(tasks));
  if (run->first_error) co_return Error(*run->first_error);
  co_return run->completed.load();
}

}  // namespace quintavel
