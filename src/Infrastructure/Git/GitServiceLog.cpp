// Reading the history: its pages and what a commit changed.
#include "Common/OffThread.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitService.h"

namespace quintavel {

using namespace git;

// The walk kept between calls to GetHistoryAsync, so that a later page need not start again from
// the tip. The fields change together: Position counts the commits taken from Walk since it was
// started at Tip.
struct GitService::HistoryCursor {
  RevwalkPtr Walk;
  git_oid Tip{};
  // Commits the walk has handed out.
  int Position = 0;
};

QCoro::Task<Result<std::vector<GitCommitInfo>>> GitService::GetHistoryAsync(
    int skip, int take, CancellationToken cancel) {
  // Held until the pool work has finished, so two page requests cannot move the shared walk at the
  // same time.
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return NotInitializedError(ErrorCode::GitService::GetHistory);
  if (!history_cursor_) history_cursor_ = std::make_shared<HistoryCursor>();
  using History = std::vector<GitCommitInfo>;
  std::function<Result<History>()> work = [repository, skip, take,
                                           cursor = history_cursor_]() -> Result<History> {
    History history;
    CommitPtr tip = HeadCommit(repository);
    if (!tip) {
      // Without a HEAD commit the history is empty, which is a normal result and not an error. A
      // walk kept from an earlier tip is of no use any more.
      cursor->Walk.reset();
      return history;
    }
    const git_oid tip_id = *git_commit_id(tip.get());
    try {
      // The same tip gives the same sequence: a page that starts at or after where the last one
      // ended goes on with that walk; any other starts a new one from the tip.
      if (!cursor->Walk || !git_oid_equal(&cursor->Tip, &tip_id) || skip < cursor->Position) {
        // With pages of 50, skip 0 leaves Position at 50. Skip 50 then reads straight on, skip 60
        // first drops ten commits, and skip 20 comes here, because a walk cannot go back.
        cursor->Walk.reset();
        git_revwalk* walk = nullptr;
        Check(git_revwalk_new(&walk, repository));
        cursor->Walk.reset(walk);
        Check(git_revwalk_sorting(walk, GIT_SORT_TIME));
        Check(git_revwalk_push(walk, &tip_id));
        cursor->Tip = tip_id;
        cursor->Position = 0;
      }
      git_revwalk* walk = cursor->Walk.get();
      git_oid id;
      while (cursor->Position < skip && git_revwalk_next(&id, walk) == 0) ++cursor->Position;
      while (static_cast<int>(history.size()) < take && git_revwalk_next(&id, walk) == 0) {
        // Counted as soon as the walk hands the commit out, so that Position and the walk stay in
        // step.
        ++cursor->Position;
        CommitPtr commit = LookupCommit(repository, id);
        if (!commit) Check(-1);
        const git_signature* author = git_commit_author(commit.get());
        const char* summary = git_commit_summary(commit.get());
        GitCommitInfo info;
        info.Sha = OidToSha(id);
        info.Message = summary ? QString::fromUtf8(summary) : QString();
        // libgit2 gives the author's offset in minutes and Qt takes seconds: +02:00 arrives as 120
        // and becomes 7200.
        info.Timestamp = DateTimeOffset::FromQDateTime(QDateTime::fromSecsSinceEpoch(
            author->when.time, Qt::OffsetFromUTC, author->when.offset * 60));
        info.IsCurrent = git_oid_equal(&id, &tip_id);
        info.Author = QString::fromUtf8(author->name);
        history.push_back(std::move(info));
      }
    } catch (...) {
      // A walk that failed half-way is not trusted for the next page.
      cursor->Walk.reset();
      throw;
    }
    return history;
  };
  co_return co_await RunOnPoolAsync(ErrorCode::GitService::GetHistory, std::move(work));
}

QCoro::Task<Result<std::vector<CommitFileChange>>> GitService::GetCommitChangesAsync(
    QString sha, CancellationToken cancel) {
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return NotInitializedError(ErrorCode::GitService::GetCommitChanges);
  using Changes = std::vector<CommitFileChange>;
  std::function<Result<Changes>()> work = [repository, sha]() -> Result<Changes> {
    CommitPtr commit = FindCommit(repository, sha);
    if (!commit) {
      return Error{ErrorCode::GitService::GetCommitChanges, QStringLiteral("Commit not found")};
    }
    // A merge commit is compared with its first parent only. A root commit has no parent, so its
    // old tree stays null.
    const bool has_parent = git_commit_parentcount(commit.get()) > 0;
    TreePtr old_tree = has_parent ? CommitTree(FirstParent(commit.get()).get()) : nullptr;
    TreePtr new_tree = CommitTree(commit.get());
    git_diff* diff = nullptr;
    // A null old tree counts as an empty one, so a root commit shows each of its files as added.
    // Renames are not searched for: a moved file gives one deletion and one addition.
    Check(git_diff_tree_to_tree(&diff, repository, old_tree.get(), new_tree.get(), nullptr));
    DiffPtr owned(diff);
    auto text_of = [repository](const git_diff_file& file) -> std::optional<QString> {
      // A zero id marks the side on which the file does not exist. An added file therefore has no
      // OldContent and a deleted one no NewContent; binary files have neither.
      if (git_oid_is_zero(&file.id)) return std::nullopt;
      git_blob* blob = nullptr;
      if (git_blob_lookup(&blob, repository, &file.id) != 0) return std::nullopt;
      BlobPtr owned_blob(blob);
      if (git_blob_is_binary(blob)) return std::nullopt;
      return DecodeText(BlobBytes(blob));
    };
    Changes changes;
    const size_t count = git_diff_num_deltas(diff);
    for (size_t i = 0; i < count; ++i) {
      const git_diff_delta* delta = git_diff_get_delta(diff, i);
      const char* path = delta->new_file.path ? delta->new_file.path : delta->old_file.path;
      CommitFileChange change;
      change.Path = QString::fromUtf8(path);
      if (has_parent) change.OldContent = text_of(delta->old_file);
      change.NewContent = text_of(delta->new_file);
      changes.push_back(std::move(change));
    }
    return changes;
  };
  co_return co_await RunOnPoolAsync(ErrorCode::GitService::GetCommitChanges, std::move(work));
}

}  // namespace quintavel
