#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Application/Contracts/Roles/CommitFileChange.h"
#include "Application/Contracts/Roles/GitCommitInfo.h"
#include "Application/Contracts/Roles/PendingMerge.h"
#include "Application/ValueObjects/ConflictFileContent.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// The local git repository of the open journal folder: automatic commits of journal changes,
// undo, redo, restore, history, and the exchange with the sync remote. Every repository
// operation runs under one lock; paths are relative to the journal folder with "/" unless a
// member says otherwise.
class IGitService {
 public:
  virtual ~IGitService() = default;

  // Whether a repository is open.
  virtual bool IsRepositoryOpen() const = 0;
  // The short name of the branch HEAD names; nothing while no repository is open.
  virtual std::optional<QString> CurrentBranch() const = 0;
  // HEAD's branch has a commit with a parent.
  virtual bool CanUndo() const = 0;
  // At least one redo tag exists.
  virtual bool CanRedo() const = 0;

  // Opens the folder's repository, creating it when missing, and commits what is pending.
  virtual QCoro::Task<Result<>> InitializeAsync(QString folder, CancellationToken cancel = {}) = 0;
  // Stages everything and commits when something changed or a merge is in progress.
  virtual QCoro::Task<Result<>> CommitAsync(QString message, CancellationToken cancel = {}) = 0;
  // One page of the history, newest first. A page that starts where the previous one ended,
  // with the same tip, goes on from there instead of walking the history again.
  virtual QCoro::Task<Result<std::vector<GitCommitInfo>>> GetHistoryAsync(
      int skip, int take, CancellationToken cancel = {}) = 0;
  // Moves the branch back by up to `steps` commits; answers the full paths of the changed files.
  virtual QCoro::Task<Result<QStringList>> UndoAsync(int steps, CancellationToken cancel = {}) = 0;
  // Moves the branch forward by up to `steps` redo tags; answers the full paths of changed files.
  virtual QCoro::Task<Result<QStringList>> RedoAsync(int steps, CancellationToken cancel = {}) = 0;
  // Moves the branch to `sha`, keeping the left position as a redo tag; answers the full paths
  // of the changed files.
  virtual QCoro::Task<Result<QStringList>> RestoreToCommitAsync(QString sha,
                                                                CancellationToken cancel = {}) = 0;
  // Points the remote "sync" at `address` and fetches; answers the remote-tracking branch to
  // merge when its tip differs from the local branch's, else nothing.
  virtual QCoro::Task<Result<std::optional<QString>>> FetchFromRemoteAsync(
      QString address, std::optional<QString> user_name, std::optional<QString> token,
      CancellationToken cancel = {}) = 0;
  // Pushes the current branch to the same branch of "sync"; `force` overwrites it.
  virtual QCoro::Task<Result<>> PushToRemoteAsync(QString address, std::optional<QString> user_name,
                                                  std::optional<QString> token, bool force,
                                                  CancellationToken cancel = {}) = 0;
  // Merges the named branch; answers the conflicted paths, empty when the merge finished.
  virtual QCoro::Task<Result<QStringList>> MergeBranchAsync(QString branch_name,
                                                            CancellationToken cancel = {}) = 0;
  // Merges the named branch without committing, so that the caller can merge journal files its
  // own way first: nothing when there was nothing to merge (up to date, or fast-forwarded),
  // else the merge in progress, which a commit finishes.
  virtual QCoro::Task<Result<std::optional<PendingMerge>>> BeginMergeAsync(
      QString branch_name, CancellationToken cancel = {}) = 0;
  // The three versions of any path in the merge in progress: at the merge base, at HEAD and at
  // the merged commit; a version is absent where the file does not exist.
  virtual QCoro::Task<Result<ConflictFileContent>> GetMergeSidesAsync(
      QString path, CancellationToken cancel = {}) = 0;
  // Leaves a merge in progress.
  virtual QCoro::Task<Result<>> AbortMergeAsync(CancellationToken cancel = {}) = 0;
  // Resolves a conflicted path with one side whole: ours, or theirs when `take_theirs`.
  virtual QCoro::Task<Result<>> ResolveConflictAsync(QString path, bool take_theirs,
                                                     CancellationToken cancel = {}) = 0;
  // The three sides of a conflicted path.
  virtual QCoro::Task<Result<ConflictFileContent>> GetConflictContentAsync(
      QString path, CancellationToken cancel = {}) = 0;
  // Resolves a path with the caller's text.
  virtual QCoro::Task<Result<>> ResolveConflictWithContentAsync(QString path, QString content,
                                                                CancellationToken cancel = {}) = 0;
  // The full SHA of a branch's tip; nothing when there is no such branch or tip.
  virtual QCoro::Task<Result<std::optional<QString>>> GetBranchTipShaAsync(
      QString branch_name, CancellationToken cancel = {}) = 0;
  // Each file one commit changed, with its texts before and after.
  virtual QCoro::Task<Result<std::vector<CommitFileChange>>> GetCommitChangesAsync(
      QString sha, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
