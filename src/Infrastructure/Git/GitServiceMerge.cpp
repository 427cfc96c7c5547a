// Merging a branch into HEAD and the conflicts a merge leaves: their sides, their resolution, and
// leaving the merge.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Persistence/JournalIntent.h"

namespace quintavel {

using git::Check;
using git::FindBranch;
using git::HeadBranchName;
using git::WorkFolderOf;

namespace {

// The full path of `relative` inside the working folder; a path that leads outside it is refused.
QString PathInside(const QString& folder, const QString& relative) {
  // Both paths are cleaned before they are compared, so ".." is already folded away. With the root
  // /j, "a/../b" becomes /j/b and passes, while "../x" becomes /x and is refused.
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString full = QDir::cleanPath(root + QLatin1Char('/') + relative);
  // The slash after the root matters: "../j2/a" becomes /j2/a, which starts with /j but not with
  // /j/.
  if (relative.isEmpty() || QDir::isAbsolutePath(relative) ||
      !full.startsWith(root + QLatin1Char('/'))) {
    throw BadArgumentError(QStringLiteral("Path '%1' is outside the journal folder").arg(relative));
  }
  return full;
}

// The three index entries of a conflicted path; Found is false when the path has no conflict.
struct ConflictEntries {
  bool Found = false;
  std::optional<git_index_entry> Sides[3];  // ancestor, ours, theirs
};

// Looks the path up in the index and copies the entries it finds. The copies are shallow: their
// path pointers still lead into the index, so only plain values such as the id may be used once
// the index has changed or closed.
ConflictEntries ReadConflict(git_index* index, const QString& path) {
  const git_index_entry* ancestor = nullptr;
  const git_index_entry* ours = nullptr;
  const git_index_entry* theirs = nullptr;
  const int result =
      git_index_conflict_get(&ancestor, &ours, &theirs, index, path.toUtf8().constData());
  ConflictEntries entries;
  // A missing conflict is an ordinary answer that the callers report themselves; other failures go
  // through Check.
  if (result == GIT_ENOTFOUND) return entries;
  Check(result);
  entries.Found = true;
  const git_index_entry* sides[3] = {ancestor, ours, theirs};
  for (int i = 0; i < 3; ++i) {
    // A side without an entry did not have the file. If they deleted a file that we edited,
    // ancestor and ours are set and theirs stays empty.
    if (sides[i]) entries.Sides[i] = *sides[i];
  }
  return entries;
}

Error NoConflict(ErrorCode code, const QString& path) {
  return Error{std::move(code), QStringLiteral("No conflict for '%1'").arg(path)};
}

// A failed lookup gives null here instead of going through Check, so each caller has to test the
// result.
git::BlobPtr LookupBlob(git_repository* repository, const git_oid& oid) {
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, repository, &oid) != 0) return nullptr;
  return git::BlobPtr(blob);
}

// Hands out the repository's own index, not a private copy: changes made through it are seen by
// later users of the same repository.
git::IndexPtr OpenIndex(git_repository* repository) {
  git_index* index = nullptr;
  Check(git_repository_index(&index, repository));
  return git::IndexPtr(index);
}

// Stages the working file of `path`, or its deletion when the file is gone; either removes the
// path's conflict entries.
void StagePath(git_index* index, const QString& full_path, const QString& relative) {
  const QByteArray utf8 = relative.toUtf8();
  // The disk decides what is staged, so callers must write or delete the working file before they
  // call.
  if (QFileInfo::exists(full_path)) {
    Check(git_index_add_bypath(index, utf8.constData()));
  } else {
    Check(git_index_remove_bypath(index, utf8.constData()));
  }
  // The calls above change the index in memory only; without this write the resolution would be
  // lost when the repository closes.
  Check(git_index_write(index));
}

}  // namespace

namespace {

// A path's text in a commit's tree; nothing when the commit or the path is missing.
std::optional<QString> TextAt(git_repository* repository, const git_commit* commit,
                              const QString& path) {
  // MergeBase gives null for unrelated histories, and that null may be passed straight in here.
  if (!commit) return std::nullopt;
  git_tree* raw_tree = nullptr;
  Check(git_commit_tree(&raw_tree, commit));
  git::TreePtr tree(raw_tree);
  git_tree_entry* raw_entry = nullptr;
  const int found = git_tree_entry_bypath(&raw_entry, tree.get(), path.toUtf8().constData());
  if (found == GIT_ENOTFOUND) return std::nullopt;
  Check(found);
  // The id lies inside the entry, so it is copied before the entry is freed.
  const git_oid id = *git_tree_entry_id(raw_entry);
  const bool is_blob = git_tree_entry_type(raw_entry) == GIT_OBJECT_BLOB;
  git_tree_entry_free(raw_entry);
  // The path may also name a folder or a submodule, and neither has text.
  if (!is_blob) return std::nullopt;
  git::BlobPtr blob = LookupBlob(repository, id);
  if (!blob) return std::nullopt;
  return git::DecodeText(git::BlobBytes(blob.get()));
}

// The commit where HEAD and `other` parted; nothing when they share no history.
git::CommitPtr MergeBase(git_repository* repository, const git_oid& head, const git_oid& other) {
  git_oid base;
  const int found = git_merge_base(&base, repository, &head, &other);
  if (found == GIT_ENOTFOUND) return nullptr;
  Check(found);
  return git::LookupCommit(repository, base);
}

// Every path whose content differs between the two commits (either may be missing: an empty
// tree).
void AddChangedPaths(git_repository* repository, const git_commit* from, const git_commit* to,
                     QStringList& paths) {
  // A tree left null stands for the empty tree, so a missing `from` makes each file of `to` count
  // as changed.
  git::TreePtr trees[2];
  const git_commit* commits[2] = {from, to};
  for (int i = 0; i < 2; ++i) {
    if (!commits[i]) continue;
    git_tree* raw = nullptr;
    Check(git_commit_tree(&raw, commits[i]));
    trees[i].reset(raw);
  }
  git_diff* raw_diff = nullptr;
  Check(git_diff_tree_to_tree(&raw_diff, repository, trees[0].get(), trees[1].get(), nullptr));
  git::DiffPtr diff(raw_diff);
  const std::size_t count = git_diff_num_deltas(diff.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    // Both names are looked at and each is added once. `paths` is not cleared first, so calls with
    // the same list build a union.
    for (const char* path : {delta->old_file.path, delta->new_file.path}) {
      if (!path) continue;
      const QString text = QString::fromUtf8(path);
      if (!paths.contains(text)) paths.append(text);
    }
  }
}

}  // namespace

namespace {

// Records, before the merge changes anything, every file it may write: the working files that
// `paths` name (written in place by the checkout, so copied) and what git keeps of the merge.
void ProtectMerge(JournalIntent& intent, git_repository* repository, const QString& folder,
                  const QStringList& paths) {
  const QString git_folder = QDir(folder).filePath(QStringLiteral(".git/"));
  // Looks HEAD up without following it, which also works on a branch that has no commit yet.
  git_reference* raw_head = nullptr;
  Check(git_reference_lookup(&raw_head, repository, "HEAD"));
  git::ReferencePtr head(raw_head);
  // On a branch, the file that moves is the one HEAD points to, such as refs/heads/main, and its
  // name doubles as its path below .git. A detached HEAD holds the commit id itself.
  const QString branch = git_reference_type(raw_head) == GIT_REFERENCE_SYMBOLIC
                             ? QString::fromUtf8(git_reference_symbolic_target(raw_head))
                             : QStringLiteral("HEAD");
  for (const QString& name :
       {QStringLiteral("index"), QStringLiteral("packed-refs"), branch,
        QStringLiteral("MERGE_HEAD"), QStringLiteral("MERGE_MSG"), QStringLiteral("MERGE_MODE"),
        QStringLiteral("ORIG_HEAD"), QString::fromLatin1(GitService::kSyncMergeFileName)}) {
    intent.Protect(git_folder + name);
  }
  // PathInside throws for a path that leads out of the folder, which stops the merge before the
  // checkout has written anything.
  for (const QString& path : paths) intent.Protect(PathInside(folder, path), /*in_place=*/true);
}

// A kill point at each file the checkout writes (a kill only: nothing may be thrown through
// libgit2).
void NoteCheckoutWrite(const char* path, size_t, size_t, void* payload) {
  // libgit2 also reports progress without naming a file.
  if (!path) return;
  // The payload is the folder's QString, passed by address, so the caller's string must outlive
  // the checkout.
  WriteFaults::BeforeWrite(
      QDir(*static_cast<const QString*>(payload)).filePath(QString::fromUtf8(path)),
      /*can_fail=*/false);
}

}  // namespace

// Does the whole merge synchronously, on a pool thread with MergeAsync holding the lock. No value
// in the result means that nothing is left open: HEAD already had the commits, was fast-forwarded,
// or the merge was committed. A value means that the merge waits for a resolution or a commit.
Result<std::optional<PendingMerge>> GitService::MergeWork(git_repository* repository,
                                                          const QString& branch_name,
                                                          const CommitSignature& signature,
                                                          bool commit_clean) {
  const QString folder = WorkFolderOf(repository);
  RefuseIfInterrupted(folder);
  git::ReferencePtr branch = FindBranch(repository, branch_name);
  if (!branch) throw Exception(QStringLiteral("Branch '%1' not found").arg(branch_name));
  git_annotated_commit* raw_head = nullptr;
  Check(git_annotated_commit_from_ref(&raw_head, repository, branch.get()));
  git::AnnotatedCommitPtr their_head(raw_head);
  const git_annotated_commit* heads[] = {their_head.get()};

  git_merge_analysis_t analysis = GIT_MERGE_ANALYSIS_NONE;
  git_merge_preference_t preference = GIT_MERGE_PREFERENCE_NONE;
  Check(git_merge_analysis(&analysis, &preference, repository, heads, 1));
  // Returns before the journal log is opened, since nothing will be written.
  if (analysis & GIT_MERGE_ANALYSIS_UP_TO_DATE) return std::optional<PendingMerge>();

  git::CommitPtr ours = git::HeadCommit(repository);
  git::CommitPtr theirs = git::LookupCommit(repository, *git_annotated_commit_id(their_head.get()));
  if (!theirs) throw Exception(QStringLiteral("The merged commit is missing"));
  // A branch without commits has no `ours`, hence no base either; the unborn case below then takes
  // the fast-forward path.
  git::CommitPtr base =
      ours ? MergeBase(repository, *git_commit_id(ours.get()), *git_commit_id(theirs.get()))
           : nullptr;
  // Git's configuration can forbid fast-forwards (merge.ff set to false). The unborn case ignores
  // that, because there is nothing to merge with.
  const bool may_fast_forward = !(preference & GIT_MERGE_PREFERENCE_NO_FASTFORWARD);
  const bool fast_forward = (analysis & GIT_MERGE_ANALYSIS_UNBORN) ||
                            ((analysis & GIT_MERGE_ANALYSIS_FASTFORWARD) && may_fast_forward);

  // The merge is one journal operation: a failure or a kill before it is whole (committed, or
  // left open with its marker for the sync's resolution) puts back every file it touched.
  QStringList touched;
  // A fast-forward turns our tree into theirs, so the files that differ between those two are
  // written. A real merge brings in what they changed since the base: if we changed a.md and they
  // changed b.md, only b.md is touched.
  AddChangedPaths(repository, fast_forward ? ours.get() : base.get(), theirs.get(), touched);
  JournalIntent intent(folder);
  QString checkout_folder = folder;
  try {
    // Has to come before the first write, because a rollback can restore only what was recorded by
    // then.
    ProtectMerge(intent, repository, folder, touched);
    std::optional<PendingMerge> outcome;
    if (fast_forward) {
      git_checkout_options checkout = GIT_CHECKOUT_OPTIONS_INIT;
      checkout.checkout_strategy = GIT_CHECKOUT_SAFE;
      checkout.progress_cb = NoteCheckoutWrite;
      checkout.progress_payload = &checkout_folder;
      // The files go first and the branch second. A safe checkout compares the folder with HEAD's
      // tree; if the branch had moved already, the old files would look like local edits and would
      // be left alone.
      Check(git_checkout_tree(repository, reinterpret_cast<const git_object*>(theirs.get()),
                              &checkout));
      const QByteArray local =
          (QStringLiteral("refs/heads/") + HeadBranchName(repository)).toUtf8();
      WriteFaults::BeforeWrite(QDir(folder).filePath(QStringLiteral(".git/")) +
                               QString::fromUtf8(local));
      git_reference* moved = nullptr;
      // The 1 is the force flag: it lets the call replace the existing branch. On an unborn HEAD
      // the same call creates the branch.
      Check(git_reference_create(&moved, repository, local.constData(), git_commit_id(theirs.get()),
                                 1, "merge: fast-forward"));
      git::ReferencePtr owned(moved);
    } else {
      outcome = MergeInPlace(repository, branch_name, signature, commit_clean, heads, ours.get(),
                             base.get(), theirs.get(), checkout_folder);
    }
    // Reached for a conflicted merge too: conflicts are a valid outcome that must stay on disk,
    // not a failure to roll back.
    intent.Finish();
    return outcome;
  } catch (...) {
    // A failing rollback is swallowed here so that the `throw` below still passes on the error
    // that stopped the merge.
    try {
      intent.RollBack();
    } catch (...) {
      // The log stays: the next load of the journal puts the files back.
    }
    throw;
  }
}

// Runs the real, three-way merge inside the intent opened by MergeWork. Exceptions are left to
// that caller, which rolls the files back, so there is no cleanup of its own here.
std::optional<PendingMerge> GitService::MergeInPlace(
    git_repository* repository, const QString& branch_name, const CommitSignature& signature,
    bool commit_clean, const git_annotated_commit** heads, const git_commit* ours,
    const git_commit* base, const git_commit* theirs, QString& folder) {
  PendingMerge pending;
  if (!commit_clean) {
    // What each side changed since the two parted, read before the merge touches anything.
    AddChangedPaths(repository, base, ours, pending.Changed);
    // Adds to the same list: if we changed a and b and they changed b and c, Changed holds a, b,
    // c.
    AddChangedPaths(repository, base, theirs, pending.Changed);
    // The merge stays open for the sync's own resolution: until it is committed or undone, no
    // automatic commit may end it, and a start after a crash undoes it. Written before the first
    // file changes.
    const QString marker_path = SyncMergeMarkerPath(repository);
    WriteFaults::BeforeWrite(marker_path);
    // The file stays empty; its presence is the whole message. ProtectMerge has listed its name,
    // so a rollback covers it as well.
    QFile marker(marker_path);
    if (!marker.open(QIODevice::WriteOnly)) {
      throw Exception(QStringLiteral("Cannot write '%1'").arg(marker.fileName()));
    }
    marker.close();
  }

  git_merge_options merge = GIT_MERGE_OPTIONS_INIT;
  merge.file_flags = GIT_MERGE_FILE_STYLE_MERGE;
  git_checkout_options checkout = GIT_CHECKOUT_OPTIONS_INIT;
  // Local edits are not overwritten, and a text conflict is left in the working file between
  // conflict markers, with our side and theirs.
  checkout.checkout_strategy =
      GIT_CHECKOUT_SAFE | GIT_CHECKOUT_ALLOW_CONFLICTS | GIT_CHECKOUT_CONFLICT_STYLE_MERGE;
  checkout.progress_cb = NoteCheckoutWrite;
  checkout.progress_payload = &folder;
  // Updates the folder and the index and records MERGE_HEAD and MERGE_MSG, but makes no commit.
  // The repository stays in the merge state until a commit or a cleanup.
  Check(git_merge(repository, heads, 1, &merge, &checkout));

  git::IndexPtr index = OpenIndex(repository);
  if (!git_index_has_conflicts(index.get())) {
    // Even without conflicts the caller gets a value, with Conflicted empty, because the merge is
    // still uncommitted.
    if (!commit_clean) return std::optional<PendingMerge>(std::move(pending));
    git_buf message = GIT_BUF_INIT;
    QString text;
    // Reads the message that git_merge prepared. A missing or empty one is replaced by the text
    // below.
    if (git_repository_message(&message, repository) == 0) {
      text = QString::fromUtf8(message.ptr, static_cast<qsizetype>(message.size));
    }
    git_buf_dispose(&message);
    if (text.isEmpty()) {
      text = QStringLiteral("Merge branch '%1'").arg(branch_name);
    }
    WriteFaults::BeforeWrite(QDir(folder).filePath(QStringLiteral(".git/index")));
    StageAndCommit(repository, text, signature);
    return std::optional<PendingMerge>();
  }

  git_index_conflict_iterator* raw_iterator = nullptr;
  Check(git_index_conflict_iterator_new(&raw_iterator, index.get()));
  git::ConflictIteratorPtr iterator(raw_iterator);
  const git_index_entry* ancestor = nullptr;
  const git_index_entry* our_entry = nullptr;
  const git_index_entry* their_entry = nullptr;
  int result = 0;
  while ((result = git_index_conflict_next(&ancestor, &our_entry, &their_entry, iterator.get())) ==
         0) {
    // Any side that exists can name the path. For a file we deleted and they edited, `our_entry`
    // is null and the name comes from theirs.
    const git_index_entry* side = our_entry ? our_entry : their_entry ? their_entry : ancestor;
    const QString path = side && side->path ? QString::fromUtf8(side->path) : QString();
    if (!path.isEmpty()) pending.Conflicted.append(path);
  }
  // GIT_ITEROVER is the normal end of the list; another code means that the list may be
  // incomplete.
  if (result != GIT_ITEROVER) Check(result);
  return std::optional<PendingMerge>(std::move(pending));
}

// Shared by MergeBranchAsync and BeginMergeAsync, which differ in `commit_clean`. The lock is held
// over both pool steps and the signature, so no other operation that takes it can come between
// them.
QCoro::Task<Result<std::optional<PendingMerge>>> GitService::MergeAsync(QString branch_name,
                                                                        bool commit_clean,
                                                                        CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::Merge;
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return git::NotInitializedError(code);

  // Checked ahead of the merge so that an unknown branch gives a plain error before a signature is
  // asked for. MergeWork looks the branch up again for its own use.
  std::function<Result<bool>()> find = [repository, branch_name]() -> Result<bool> {
    return FindBranch(repository, branch_name) != nullptr;
  };
  const Result<bool> found = co_await RunOnPoolAsync(code, std::move(find));
  if (!found.IsOk()) co_return found.Error();
  if (!found.Value()) {
    co_return Error{code, QStringLiteral("Branch '%1' not found").arg(branch_name)};
  }

  CommitSignature signature;
  try {
    // Awaited here because the work on the pool is a plain function that cannot await. Its
    // exceptions arise outside RunOnPoolAsync and are turned into an Error on the spot.
    signature = co_await CreateSignatureAsync();
  } catch (...) {
    co_return Error::FromException(std::current_exception(), code);
  }

  std::function<Result<std::optional<PendingMerge>>()> work =
      [repository, branch_name, signature, commit_clean]() -> Result<std::optional<PendingMerge>> {
    return MergeWork(repository, branch_name, signature, commit_clean);
  };
  co_return co_await RunOnPoolAsync(code, std::move(work));
}

// Gives the conflicted paths. An empty list means that the branch is merged or had nothing new.
QCoro::Task<Result<QStringList>> GitService::MergeBranchAsync(QString branch_name,
                                                              CancellationToken cancel) {
  Result<std::optional<PendingMerge>> merged = co_await MergeAsync(branch_name, true, cancel);
  if (!merged.IsOk()) co_return merged.Error();
  if (!merged.Value()) co_return QStringList();
  // With `commit_clean` true a value comes back only for conflicts, as a clean merge has been
  // committed by then.
  co_return merged.Value()->Conflicted;
}

// Leaves even a clean merge uncommitted, so a value with no conflicts still has to be committed or
// aborted. No value means up to date or fast-forwarded.
QCoro::Task<Result<std::optional<PendingMerge>>> GitService::BeginMergeAsync(
    QString branch_name, CancellationToken cancel) {
  co_return co_await MergeAsync(branch_name, false, cancel);
}

// Takes the three texts from the commits and not from the index, so it also answers for paths that
// merged cleanly or were already resolved and staged.
QCoro::Task<Result<ConflictFileContent>> GitService::GetMergeSidesAsync(QString path,
                                                                        CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::GetConflictContent;
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return git::NotInitializedError(code);

  std::function<Result<ConflictFileContent>()> work = [repository, path,
                                                       code]() -> Result<ConflictFileContent> {
    std::optional<git_oid> merged;
    // libgit2 takes a plain function pointer, so the lambda captures nothing and returns the id
    // through the payload. Only the first merged commit is kept; the 0 lets the iteration go on.
    auto first = [](const git_oid* oid, void* payload) {
      auto* target = static_cast<std::optional<git_oid>*>(payload);
      if (!*target) *target = *oid;
      return 0;
    };
    const int found = git_repository_mergehead_foreach(repository, first, &merged);
    if (found != GIT_ENOTFOUND) Check(found);
    if (!merged) return Error{code, QStringLiteral("No merge in progress")};
    git::CommitPtr ours = git::HeadCommit(repository);
    git::CommitPtr theirs = git::LookupCommit(repository, *merged);
    if (!ours || !theirs) throw Exception(QStringLiteral("The merged commits are missing"));
    git::CommitPtr base = MergeBase(repository, *git_commit_id(ours.get()), *merged);
    // The order is ancestor, ours, theirs, as in GetConflictContentAsync. Unrelated histories give
    // no ancestor text.
    return ConflictFileContent{TextAt(repository, base.get(), path),
                               TextAt(repository, ours.get(), path),
                               TextAt(repository, theirs.get(), path)};
  };
  co_return co_await RunOnPoolAsync(code, std::move(work));
}

// git_repository_path ends with a slash, so the name can be appended directly.
QString GitService::SyncMergeMarkerPath(git_repository* repository) {
  return QString::fromUtf8(git_repository_path(repository)) + QLatin1String(kSyncMergeFileName);
}

// Takes an open merge back to HEAD, path by path. Returns true when a merge was undone and false
// when none was open; a marker found without a merge is removed as well.
bool GitService::RestoreBeforeMerge(git_repository* repository, const QString& folder) {
  QFile::remove(SyncMergeMarkerPath(repository));
  if (git_repository_state(repository) != GIT_REPOSITORY_STATE_MERGE) return false;
  git::CommitPtr head = git::HeadCommit(repository);
  if (!head) throw Exception(QStringLiteral("The branch has no commit to return to"));
  git_tree* raw_tree = nullptr;
  Check(git_commit_tree(&raw_tree, head.get()));
  git::TreePtr head_tree(raw_tree);
  git::IndexPtr index = OpenIndex(repository);
  // Picks up an index that was changed on disk since it was loaded; the 0 keeps the loaded one if
  // the file is the same.
  Check(git_index_read(index.get(), 0));

  // What the merge touched: the conflicted paths and what it staged beyond HEAD. Everything
  // else in the folder (an edit made while the merge waited) stays as it is.
  QStringList paths;
  git_index_conflict_iterator* raw_iterator = nullptr;
  Check(git_index_conflict_iterator_new(&raw_iterator, index.get()));
  git::ConflictIteratorPtr iterator(raw_iterator);
  const git_index_entry* sides[3] = {nullptr, nullptr, nullptr};
  int next = 0;
  while ((next = git_index_conflict_next(&sides[0], &sides[1], &sides[2], iterator.get())) == 0) {
    for (const git_index_entry* side : sides) {
      if (side && side->path) {
        const QString path = QString::fromUtf8(side->path);
        if (!paths.contains(path)) paths.append(path);
        // The sides of one conflict share their path, so the first one present is enough.
        break;
      }
    }
  }
  if (next != GIT_ITEROVER) Check(next);
  // Let go before the loop below stages files, which changes the index that the iterator reads.
  iterator.reset();
  git_diff* raw_diff = nullptr;
  // Finds the files that merged cleanly: they are staged and differ from HEAD, but have no
  // conflict entry.
  Check(git_diff_tree_to_index(&raw_diff, repository, head_tree.get(), index.get(), nullptr));
  git::DiffPtr diff(raw_diff);
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    for (const char* raw : {delta->old_file.path, delta->new_file.path}) {
      if (!raw) continue;
      const QString path = QString::fromUtf8(raw);
      if (!paths.contains(path)) paths.append(path);
    }
  }

  for (const QString& path : paths) {
    const QString full_path = PathInside(folder, path);
    git_tree_entry* raw_entry = nullptr;
    const int found = git_tree_entry_bypath(&raw_entry, head_tree.get(), path.toUtf8().constData());
    // HEAD does not know the path, so the merge brought it in, and undoing it means deleting the
    // file.
    if (found == GIT_ENOTFOUND) {
      if (QFileInfo::exists(full_path) && !QFile::remove(full_path)) {
        throw Exception(QStringLiteral("Cannot delete '%1'").arg(path));
      }
    } else {
      Check(found);
      const git_oid id = *git_tree_entry_id(raw_entry);
      git_tree_entry_free(raw_entry);
      if (git::BlobPtr blob = LookupBlob(repository, id)) {
        git::WriteFileBytes(full_path, git::BlobBytes(blob.get()));
      }
    }
    // Runs after the file is back in its HEAD state, so the index entry returns to that state too
    // and the conflict entries go.
    StagePath(index.get(), full_path, path);
  }
  // Comes last on purpose: if a step above throws, the repository is still in the merge state and
  // another call can go on with the restore.
  Check(git_repository_state_cleanup(repository));
  return true;
}

QCoro::Task<Result<>> GitService::AbortMergeAsync(CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::AbortMerge;
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  // With no repository there is no merge to undo, so aborting succeeds.
  if (!repository) co_return Result<>();

  const QString folder = WorkingFolder();
  std::function<Result<>()> work = [repository, folder]() -> Result<> {
    // Whether a merge was open makes no difference to the caller, so the returned bool is dropped.
    RestoreBeforeMerge(repository, folder);
    return Result<>();
  };
  co_return co_await RunOnPoolAsync(code, std::move(work));
}

// Settles one conflict by taking a whole side. It stages the result but does not commit, so the
// merge stays open for the remaining paths.
QCoro::Task<Result<>> GitService::ResolveConflictAsync(QString path, bool take_theirs,
                                                       CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::Resolve;
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  const QString folder = WorkingFolder();
  if (!repository || folder.isEmpty()) co_return git::NotInitializedError(code);

  std::function<Result<>()> work = [repository, folder, path, take_theirs, code]() -> Result<> {
    const QString full_path = PathInside(folder, path);
    git::IndexPtr index = OpenIndex(repository);
    const ConflictEntries conflict = ReadConflict(index.get(), path);
    if (!conflict.Found) return NoConflict(code, path);

    // Sides holds ancestor, ours and theirs at 0, 1 and 2. The reference is read before StagePath
    // removes the conflict from the index.
    const std::optional<git_index_entry>& side = conflict.Sides[take_theirs ? 2 : 1];
    // The chosen side deleted the file, so taking that side means deleting it here too; StagePath
    // then records the deletion.
    if (!side) {
      if (QFileInfo::exists(full_path) && !QFile::remove(full_path)) {
        throw Exception(QStringLiteral("Cannot delete '%1'").arg(path));
      }
    } else if (git::BlobPtr blob = LookupBlob(repository, side->id)) {
      // The side's bytes exactly as committed: no decoding, no line break added.
      git::WriteFileBytes(full_path, git::BlobBytes(blob.get()));
    }
    StagePath(index.get(), full_path, path);
    return Result<>();
  };
  co_return co_await RunOnPoolAsync(code, std::move(work));
}

// Reads the sides from the index's conflict entries, so it answers only while the path is
// unresolved. Once it is staged, the result is the "No conflict" error.
QCoro::Task<Result<ConflictFileContent>> GitService::GetConflictContentAsync(
    QString path, CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::GetConflictContent;
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  const QString folder = WorkingFolder();
  if (!repository || folder.isEmpty()) co_return git::NotInitializedError(code);

  std::function<Result<ConflictFileContent>()> work = [repository, path,
                                                       code]() -> Result<ConflictFileContent> {
    git::IndexPtr index = OpenIndex(repository);
    const ConflictEntries conflict = ReadConflict(index.get(), path);
    if (!conflict.Found) return NoConflict(code, path);
    std::optional<QString> texts[3];
    for (int i = 0; i < 3; ++i) {
      // A text stays unset when the side has no entry or its blob cannot be loaded.
      if (!conflict.Sides[i]) continue;
      if (git::BlobPtr blob = LookupBlob(repository, conflict.Sides[i]->id)) {
        texts[i] = git::DecodeText(git::BlobBytes(blob.get()));
      }
    }
    return ConflictFileContent{texts[0], texts[1], texts[2]};
  };
  co_return co_await RunOnPoolAsync(code, std::move(work));
}

// Settles a conflict with text supplied by the caller, such as a hand-made mix of both sides. The
// path is not checked for a conflict: any path inside the folder is written and staged.
QCoro::Task<Result<>> GitService::ResolveConflictWithContentAsync(QString path, QString content,
                                                                  CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::ResolveConflictWithContent;
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  const QString folder = WorkingFolder();
  if (!repository || folder.isEmpty()) co_return git::NotInitializedError(code);

  std::function<Result<>()> work = [repository, folder, path, content]() -> Result<> {
    const QString full_path = PathInside(folder, path);
    // Written before staging, because StagePath reads the content from the disk. The text is
    // stored as UTF-8 whatever encoding the sides had.
    git::WriteFileBytes(full_path, content.toUtf8());
    git::IndexPtr index = OpenIndex(repository);
    StagePath(index.get(), full_path, path);
    return Result<>();
  };
  co_return co_await RunOnPoolAsync(code, std::move(work));
}

}  // namespace quintavel
