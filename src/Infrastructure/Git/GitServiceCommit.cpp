// Commits: the ones asked for, the automatic ones that follow journal changes, and what they
// report.
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "Common/Bus/EventWrapper.h"
#include "Common/Bus/Events.h"
#include "Common/OffThread.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitStaging.h"
#include "Infrastructure/Persistence/JournalIntent.h"

namespace quintavel {

using namespace git;

namespace {

const QString kConflictsBlockCommit =
    QStringLiteral("Cannot commit while merge conflicts remain unresolved");
// Commits put off on purpose: the change goes into the next commit, nothing is wrong.
const QString kChangeStillWritten = QStringLiteral(
    "A journal change is still being written; it will be committed with the next "
    "change.");
const QString kMergeTakesChange =
    QStringLiteral("A sync's merge is in progress; the change will be committed with it.");

// A HEAD naming a commit that cannot be read (its objects emptied or gone): a commit now would
// begin a new history in place of the old one.
void RequireReadableHead(git_repository* repository) {
  git_oid oid;
  if (git_reference_name_to_id(&oid, repository, "HEAD") != 0) return;
  git_commit* commit = nullptr;
  const int found = git_commit_lookup(&commit, repository, &oid);
  if (found == 0) {
    git_commit_free(commit);
    return;
  }
  const git_error* why = git_error_last();
  throw Exception(QStringLiteral("The repository's last commit %1 cannot be read (%2): its "
                                 "objects are damaged or missing, so nothing is committed")
                      .arg(OidToSha(oid), why && why->message ? QString::fromUtf8(why->message)
                                                              : QStringLiteral("not found")));
}

}  // namespace

QCoro::Task<GitService::CommitSignature> GitService::CreateSignatureAsync() {
  const Settings settings = co_await settings_->LoadAsync();
  CommitSignature signature;
  signature.Name = settings.UserName && !settings.UserName->trimmed().isEmpty()
                       ? *settings.UserName
                       : QString::fromLatin1(kDefaultAuthor);
  signature.When = QDateTime::currentDateTime();
  co_return signature;
}

bool GitService::StageAndCommit(git_repository* repository, const QString& message,
                                const CommitSignature& signature) {
  RequireReadableHead(repository);
  IndexPtr index = OpenIndex(repository);
  // Staging would take the working files with their conflict markers as the resolution.
  if (git_index_has_conflicts(index.get())) throw Exception(kConflictsBlockCommit);

  StageChangedPaths(repository, index.get());
  Check(git_index_write(index.get()));

  git_oid tree_id;
  Check(git_index_write_tree(&tree_id, index.get()));
  CommitPtr head = HeadCommit(repository);
  const bool merging = git_repository_state(repository) == GIT_REPOSITORY_STATE_MERGE;
  bool dirty;
  if (head) {
    dirty = !git_oid_equal(&tree_id, git_commit_tree_id(head.get()));
  } else {
    dirty = git_index_entrycount(index.get()) > 0;
  }
  if (!dirty && !merging) return false;

  git_tree* tree = nullptr;
  Check(git_tree_lookup(&tree, repository, &tree_id));
  TreePtr owned_tree(tree);

  std::vector<CommitPtr> parents;
  if (head) parents.push_back(std::move(head));
  if (merging) {
    std::vector<git_oid> merged;
    auto collect = [](const git_oid* oid, void* payload) {
      static_cast<std::vector<git_oid>*>(payload)->push_back(*oid);
      return 0;
    };
    const int found = git_repository_mergehead_foreach(repository, collect, &merged);
    if (found != GIT_ENOTFOUND) Check(found);
    for (const git_oid& oid : merged) {
      CommitPtr commit = LookupCommit(repository, oid);
      if (!commit) Check(-1);
      parents.push_back(std::move(commit));
    }
  }
  std::vector<const git_commit*> parent_pointers;
  for (const CommitPtr& parent : parents) parent_pointers.push_back(parent.get());

  SignaturePtr sig = MakeSignature(signature.Name, signature.When);
  const QByteArray message_bytes = message.toUtf8();
  git_oid commit_id;
  Check(git_commit_create(&commit_id, repository, "HEAD", sig.get(), sig.get(), nullptr,
                          message_bytes.constData(), tree, parent_pointers.size(),
                          parent_pointers.data()));
  Check(git_repository_state_cleanup(repository));
  QFile::remove(SyncMergeMarkerPath(repository));
  ClearRedoTags(repository);
  return true;
}

QCoro::Task<Result<>> GitService::CommitAsync(QString message, CancellationToken cancel) {
  return CommitCoreAsync(std::move(message), false, std::move(cancel));
}

QCoro::Task<> GitService::AutomaticCommitStepAsync(QString message) {
  // The scheduler does not look at the outcome: a failed commit leaves the changes in the folder
  // (and the pending message in place) for the next commit to record.
  Result<> committed = co_await CommitCoreAsync(message, true, CancellationToken());
  // A journal operation begun after the change was announced (the declarations a save writes
  // next, say) holds the folder. The commit waits for it to be whole and then takes both, rather
  // than leave the change out of the history until some later edit happens to commit it.
  constexpr int kWriteWaitSteps = 500;
  constexpr std::chrono::milliseconds kWriteWaitStep{20};
  for (int step = 0; !committed.IsOk() && step < kWriteWaitSteps; ++step) {
    const QString folder = WorkingFolder();
    if (folder.isEmpty() || !QFileInfo::exists(JournalIntent::LogPathFor(folder))) break;
    co_await QCoro::sleepFor(kWriteWaitStep);
    committed = co_await CommitCoreAsync(message, true, CancellationToken());
  }
  last_automatic_commit_ok_ = committed.IsOk();
  co_await ReportCommitOutcomeAsync(std::move(committed));
}

QCoro::Task<> GitService::ReportCommitOutcomeAsync(Result<> committed) {
  std::optional<QString> problem;
  if (!committed.IsOk()) {
    const QString& why = committed.Error().Message;
    if (why == kChangeStillWritten || why == kMergeTakesChange) co_return;
    problem = why;
  }
  {
    // Said once when commits stop and once when they go through again, not on every commit.
    std::lock_guard guard(state_mutex_);
    if (problem == commit_problem_) co_return;
    commit_problem_ = problem;
  }
  const CommitStateEvent state(std::move(problem));
  co_await bus_->PublishCore(state);
}

QCoro::Task<Result<>> GitService::CommitCoreAsync(QString message, bool automatic,
                                                  CancellationToken cancel) {
  QString text = message.trimmed();
  if (text.isEmpty()) text = QString::fromLatin1(kDefaultCommitMessage);
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository || WorkingFolder().isEmpty()) {
    co_return NotInitializedError(ErrorCode::GitService::Commit);
  }
  // A journal operation still writing its files (its undo log is there) would be committed half
  // done; its files go into the next commit once it is whole.
  if (QFileInfo::exists(JournalIntent::LogPathFor(WorkingFolder()))) {
    co_return Error{ErrorCode::GitService::Commit, kChangeStillWritten};
  }
  CommitSignature signature;
  try {
    signature = co_await CreateSignatureAsync();
  } catch (...) {
    co_return Error::FromException(std::current_exception(), ErrorCode::GitService::Commit);
  }
  std::function<Result<>()> work = [repository, text, signature, automatic]() -> Result<> {
    // While a sync's merge is open, a journal edit is not committed on its own: that would end
    // the merge with whatever the folder holds (conflict markers, a half-merged journal). The
    // merge's own commit takes the edit along.
    if (automatic && QFileInfo::exists(SyncMergeMarkerPath(repository))) {
      return Error{ErrorCode::GitService::Commit, kMergeTakesChange};
    }
    StageAndCommit(repository, text, signature);
    return {};
  };
  co_return co_await RunOnPoolAsync(ErrorCode::GitService::Commit, std::move(work));
}

QCoro::Task<> GitService::OnJournalChanged(JournalChangedEvent event) {
  if (!Repository()) return CompletedTask();
  return Scheduler().ScheduleAsync(event.CommitMessage);
}

CommitScheduler& GitService::Scheduler() {
  if (!scheduler_) {
    scheduler_ = std::make_unique<CommitScheduler>(
        [this](QString message) { return AutomaticCommitStepAsync(std::move(message)); },
        [this](QString message) {
          WriteFileBytes(PendingPath(), message.toUtf8());
          return CompletedTask();
        },
        [this]() {
          // A refused commit keeps its message for the commit that takes the change along.
          const QString path = PendingPath();
          if (last_automatic_commit_ok_ && QFileInfo::exists(path)) QFile::remove(path);
          return CompletedTask();
        },
        // Held while a drain runs: the commit's worker and continuations use this object, so the
        // last owner letting go meanwhile ends it once the drain is done.
        [weak = weak_from_this()]() -> std::shared_ptr<const void> { return weak.lock(); });
  }
  return *scheduler_;
}

}  // namespace quintavel
