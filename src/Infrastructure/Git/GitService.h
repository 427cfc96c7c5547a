#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Application/Contracts/IGitService.h"
#include "Application/Contracts/ISettingsService.h"
#include "Common/AsyncLock.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Common/CommitScheduler.h"

struct git_repository;
struct git_credential;
struct git_oid;
struct git_commit;
struct git_annotated_commit;

namespace quintavel {

struct JournalChangedEvent;

// The journal folder's git repository, through libgit2. Operations wait for one asynchronous
// lock and run their libgit2 work off the calling thread when it has a synchronisation context
// (the UI thread); on a pool thread they run it inline.
//
// Opening the repository and the properties live in GitService.cpp, commits in
// GitServiceCommit.cpp, undo, redo and restore in GitServiceMoves.cpp, reading the history in
// GitServiceLog.cpp, fetch, push and branch tips in GitServiceRemote.cpp, merges and their
// conflicts in GitServiceMerge.cpp; GitInternals.h and GitStaging.h have the libgit2 helpers
// they share.
//
// Owned through a shared_ptr: an automatic commit keeps the service until it ends, so the owner
// may let go of it at any time without waiting.
class GitService final : public IGitService, public std::enable_shared_from_this<GitService> {
 public:
  GitService(std::shared_ptr<ISettingsService> settings, std::shared_ptr<IBus> bus);
  ~GitService() override;
  GitService(const GitService&) = delete;
  GitService& operator=(const GitService&) = delete;

  bool IsRepositoryOpen() const override;
  std::optional<QString> CurrentBranch() const override;
  bool CanUndo() const override;
  bool CanRedo() const override;
  QCoro::Task<Result<>> InitializeAsync(QString folder, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> CommitAsync(QString message, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<GitCommitInfo>>> GetHistoryAsync(
      int skip, int take, CancellationToken cancel = {}) override;
  QCoro::Task<Result<QStringList>> UndoAsync(int steps, CancellationToken cancel = {}) override;
  QCoro::Task<Result<QStringList>> RedoAsync(int steps, CancellationToken cancel = {}) override;
  QCoro::Task<Result<QStringList>> RestoreToCommitAsync(QString sha,
                                                        CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::optional<QString>>> FetchFromRemoteAsync(
      QString address, std::optional<QString> user_name, std::optional<QString> token,
      CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> PushToRemoteAsync(QString address, std::optional<QString> user_name,
                                          std::optional<QString> token, bool force,
                                          CancellationToken cancel = {}) override;
  QCoro::Task<Result<QStringList>> MergeBranchAsync(QString branch_name,
                                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::optional<PendingMerge>>> BeginMergeAsync(
      QString branch_name, CancellationToken cancel = {}) override;
  QCoro::Task<Result<ConflictFileContent>> GetMergeSidesAsync(
      QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> AbortMergeAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> ResolveConflictAsync(QString path, bool take_theirs,
                                             CancellationToken cancel = {}) override;
  QCoro::Task<Result<ConflictFileContent>> GetConflictContentAsync(
      QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> ResolveConflictWithContentAsync(QString path, QString content,
                                                        CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::optional<QString>>> GetBranchTipShaAsync(
      QString branch_name, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<CommitFileChange>>> GetCommitChangesAsync(
      QString sha, CancellationToken cancel = {}) override;

  // Stands for the local machine in every commit's signature; not a real mailbox.
  static constexpr const char* kSignatureEmail = "quintavel@localhost.invalid";
  static constexpr const char* kDefaultAuthor = "Quintavel";
  static constexpr const char* kDefaultCommitMessage = "Update journal";
  // The first commit of a journal folder opened without a repository: the folder as it was
  // found, so that the program's first change to it is a step of its own.
  static constexpr const char* kStartHistoryMessage = "Start history";
  static constexpr const char* kNotInitialized = "Repository not initialized";
  static constexpr const char* kRedoTagPrefix = "quintavel-redo/";
  static constexpr const char* kSyncRemoteName = "sync";
  // Inside ".git": the message of an automatic commit requested and not yet made.
  static constexpr const char* kPendingFileName = "quintavel-pending-commit";
  // Inside ".git": present while a merge begun for a sync (BeginMergeAsync) is open.
  static constexpr const char* kSyncMergeFileName = "quintavel-sync-merge";
  // The marker's path for a repository.
  static QString SyncMergeMarkerPath(git_repository* repository);

 private:
  // Where the last history page ended (see GetHistoryAsync); used under the lock only.
  struct HistoryCursor;

  struct RepositoryDeleter {
    void operator()(git_repository* repository) const noexcept;
  };
  using RepositoryPtr = std::unique_ptr<git_repository, RepositoryDeleter>;

  // Author and committer of a commit, taken when the commit is asked for.
  struct CommitSignature {
    QString Name;
    QDateTime When;  // local time with its offset
  };

  // One redo tag: its number and the commit it names.
  struct RedoTag {
    QString Name;  // full reference name, "refs/tags/quintavel-redo/<n>"
    long long Number = 0;
    QByteArray TargetSha;  // hexadecimal
  };

  // The open repository for a locked operation (nullptr when none is open).
  git_repository* Repository() const;
  QString WorkingFolder() const;
  QString PendingPath() const;

  static void EnsurePackDir(const QString& git_folder);

  // Commits (GitServiceCommit.cpp).
  QCoro::Task<> OnJournalChanged(JournalChangedEvent event);
  // Publishes CommitStateEvent when a commit's outcome changes whether commits go through; a
  // commit put off on purpose changes nothing.
  QCoro::Task<> ReportCommitOutcomeAsync(Result<> committed);
  // An automatic commit (`automatic`) is refused while a merge is in progress.
  QCoro::Task<Result<>> CommitCoreAsync(QString message, bool automatic, CancellationToken cancel);
  QCoro::Task<> AutomaticCommitStepAsync(QString message);
  QCoro::Task<CommitSignature> CreateSignatureAsync();
  CommitScheduler& Scheduler();

  // Stages every path and commits when the folder differs from HEAD or a merge is in progress,
  // with HEAD and the merged commits as parents; refuses while the index has conflicts. A commit
  // ends the merge state and clears the redo tags. Answers whether a commit was made.
  static bool StageAndCommit(git_repository* repository, const QString& message,
                             const CommitSignature& signature);

  // History moves (GitServiceMoves.cpp).
  // A reference a history move sets (a target) or removes (none).
  struct RefChange {
    QByteArray Name;
    std::optional<QByteArray> TargetSha;
  };
  // Points the branch, the index and the working folder at `target` as one journal operation:
  // every file that differs from HEAD is replaced whole (or removed) under the journal's undo
  // log, which also covers the index and the references, and the branch moves only once every
  // file is in place. A failure puts everything back; a kill leaves the log, which the next load
  // of the journal undoes. `refs` are set or removed along with the branch.
  static void MoveTo(git_repository* repository, const QString& folder, const git_commit* target,
                     const std::vector<RefChange>& refs);
  // Refuses while a journal operation that was interrupted has not been undone yet: its files
  // are half written and must not be committed or moved over.
  static void RefuseIfInterrupted(const QString& folder);

  // What undo, redo and restore need before they move the branch.
  struct MoveContext {
    QString Folder;
    QString PendingPath;
    std::optional<CommitSignature> Signature;
    QString SignatureError;  // why there is no signature
  };
  QCoro::Task<MoveContext> CreateMoveContextAsync();
  // A hard reset would drop what the folder holds beyond HEAD, and carrying it over would leave
  // the folder disagreeing with the commit reached (the next commit re-applying what was undone).
  // Refuses while conflicts remain; commits whatever is uncommitted (an edit whose automatic
  // commit is pending or failed, a change made outside the program) with the pending message or
  // the default one, so that the move starts from a clean folder and the edit stays reachable.
  static void PrepareMove(git_repository* repository, const MoveContext& context);

  static std::vector<RedoTag> GetRedoTags(git_repository* repository);
  // The reference that pushing a redo tag for `commit` creates, `already` tags after the present
  // ones.
  static RefChange RedoTagFor(git_repository* repository, const git_oid* commit,
                              std::size_t already = 0);
  static void ClearRedoTags(git_repository* repository);

  // The sync remote (GitServiceRemote.cpp).
  static void EnsureRemote(git_repository* repository, const QString& address);

  // Merges (GitServiceMerge.cpp).
  // Merges `branch_name` into HEAD: a clean merge is committed when `commit_clean`, else left in
  // progress like a conflicted one; nothing when there was nothing to merge.
  QCoro::Task<Result<std::optional<PendingMerge>>> MergeAsync(QString branch_name,
                                                              bool commit_clean,
                                                              CancellationToken cancel);
  static Result<std::optional<PendingMerge>> MergeWork(git_repository* repository,
                                                       const QString& branch_name,
                                                       const CommitSignature& signature,
                                                       bool commit_clean);
  // The merge itself, once the undo log covers it (MergeWork).
  static std::optional<PendingMerge> MergeInPlace(
      git_repository* repository, const QString& branch_name, const CommitSignature& signature,
      bool commit_clean, const git_annotated_commit** heads, const git_commit* ours,
      const git_commit* base, const git_commit* theirs, QString& folder);
  // Leaves a merge in progress: every path the merge touched (conflicted or staged) gets HEAD's
  // version back in the folder and the index; other changes in the folder stay. False when no
  // merge was in progress. Removes the sync-merge marker either way.
  static bool RestoreBeforeMerge(git_repository* repository, const QString& folder);

  std::shared_ptr<ISettingsService> settings_;
  std::shared_ptr<IBus> bus_;
  Subscriber journal_changed_;
  AsyncLock lock_;
  std::unique_ptr<CommitScheduler> scheduler_;
  // Whether the scheduler's last commit went through (touched on the scheduler's thread only).
  bool last_automatic_commit_ok_ = true;
  // What stopped the last commit, as last published in a CommitStateEvent (state_mutex_).
  std::optional<QString> commit_problem_;

  // Swapped by InitializeAsync while it holds lock_; guarded by state_mutex_ so that the
  // properties read a consistent pair without the lock.
  mutable std::mutex state_mutex_;
  RepositoryPtr repository_;
  QString working_folder_;
  // A second handle on the same repository for the lock-free properties, so that they never
  // share a libgit2 object with an operation running on another thread.
  RepositoryPtr read_repository_;
  // Walks the open repository: declared after it, so that it goes first.
  std::shared_ptr<HistoryCursor> history_cursor_;
};

}  // namespace quintavel
