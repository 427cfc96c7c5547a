#pragma once

#include <QString>
#include <memory>
#include <mutex>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/Roles/ISyncRemote.h"

struct git_repository;
struct git_remote;

namespace quintavel {

// A remote at any git URL, reached with a personal access token; no web API. The sync engine
// moves history to and from it through the git service; this remote serves the connection test,
// the start of a run and the clone, keeping a working clone of the server's "main" branch in a
// temporary folder for its file operations. The token is handed to libgit2's credential callback
// only: no address, configuration or file ever holds it.
class GenericGitRemote final : public ISyncRemote {
 public:
  // Author and committer of the remote's own commits (uploads and deletions).
  static constexpr const char* kCommitterName = "Quintavel Sync";
  static constexpr const char* kCommitterEmail = "sync@quintavel.invalid";
  // User name of the remote's own transfers.
  static constexpr const char* kUserName = "pat";

  explicit GenericGitRemote(std::shared_ptr<ICredentialStore> secrets);

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(
      QString folder, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(
      QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> UploadAsync(QString relative_path, std::shared_ptr<QIODevice> content,
                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> DeleteAsync(QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> InitializeClonedRepoAsync(QString folder, std::shared_ptr<IGitService> git,
                                                  CancellationToken cancel = {}) override;

  // The working clone's folder, made by InitializeAsync (empty before) and removed with the
  // remote.
  QString CloneFolder() const { return clone_folder_; }

 private:
  // The blocking side of the operations, run off the caller's context.
  struct State {
    // The working clone goes with the last user of it (the remote, or an operation still
    // running): a remote lives for one sync run, and every run would otherwise leave a full
    // clone of the server's history in the temporary folder.
    ~State();

    QString remote_url;
    QString token;
    QString clone_folder;
    // The operations share one working clone; they take turns on it.
    std::mutex mutex;
  };

  static void EnsureCloned(State& state);
  static void FetchAndCheckOutMain(git_repository* repository, git_remote* remote, State& state);
  static void CommitAndPush(State& state, const QString& relative_path, const char* message);

  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  QString clone_folder_;
};

}  // namespace quintavel
