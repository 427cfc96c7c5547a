// The history moves: undo, redo and restore, each one journal operation over the folder, the
// index and the references.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "Common/OffThread.h"
#include "Infrastructure/FileSystem/AtomicFileWriter.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitStaging.h"
#include "Infrastructure/Persistence/JournalIntent.h"

namespace quintavel {

using namespace git;

namespace {

const QString kConflictsBlockMove =
    QStringLiteral("Cannot move through the history while merge conflicts remain unresolved");

// Relative paths of the files that differ between two trees (either may be none), in the
// comparison's order.
QStringList ChangedPaths(git_repository* repository, const git_tree* from, const git_tree* to) {
  git_diff* diff = nullptr;
  Check(git_diff_tree_to_tree(&diff, repository, const_cast<git_tree*>(from),
                              const_cast<git_tree*>(to), nullptr));
  DiffPtr owned(diff);
  QStringList paths;
  const size_t count = git_diff_num_deltas(diff);
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    const char* path = delta->new_file.path ? delta->new_file.path : delta->old_file.path;
    paths << QString::fromUtf8(path);
  }
  return paths;
}

QStringList FullPathsOnce(const QString& folder, const QStringList& relative) {
  QStringList result;
  QSet<QString> seen;
  for (const QString& path : relative) {
    const QString full = JoinPath(folder, path);
    if (seen.contains(full)) continue;
    seen.insert(full);
    result << full;
  }
  return result;
}

// The commit the sync remote's copy of HEAD's branch names, when the repository has synced.
std::optional<git_oid> SyncedTip(git_repository* repository) {
  git_reference* head = nullptr;
  if (git_reference_lookup(&head, repository, "HEAD") != 0) return std::nullopt;
  ReferencePtr owned(head);
  if (git_reference_type(head) != GIT_REFERENCE_SYMBOLIC) return std::nullopt;
  QByteArray branch = git_reference_symbolic_target(head);
  if (!branch.startsWith("refs/heads/")) return std::nullopt;
  const QByteArray tracking = QByteArray("refs/remotes/") + GitService::kSyncRemoteName + '/' +
                              branch.mid(int(qstrlen("refs/heads/")));
  git_oid tip;
  if (git_reference_name_to_id(&tip, repository, tracking.constData()) != 0) return std::nullopt;
  return tip;
}

// Whether `commit` is on the sync remote already (its tip or behind it): moving the branch back
// over it would only be undone by the next sync, which brings it back.
bool IsSynced(git_repository* repository, const std::optional<git_oid>& synced,
              const git_oid& commit) {
  if (!synced) return false;
  if (git_oid_equal(&*synced, &commit)) return true;
  return git_graph_descendant_of(repository, &*synced, &commit) == 1;
}

// The line a commit made by undoing a synced step ends with, naming the commit it reverses.
const QByteArray kUndoesTrailer = "Undoes: ";

std::optional<git_oid> UndoneBy(const git_commit* commit) {
  const QByteArray message = git_commit_message(commit);
  const qsizetype at = message.lastIndexOf("\n" + kUndoesTrailer);
  if (at < 0) return std::nullopt;
  const QByteArray sha = message.mid(at + 1 + kUndoesTrailer.size(), GIT_OID_HEXSZ);
  git_oid oid;
  if (sha.size() != GIT_OID_HEXSZ || git_oid_fromstr(&oid, sha.constData()) != 0) {
    return std::nullopt;
  }
  return oid;
}

// The newest step in HEAD's first-parent line that is still in effect: not a merge, not a
// reversal, and not reversed by a later one. None when there is none.
CommitPtr LastStepInEffect(git_repository* repository, const git_commit* tip) {
  std::vector<git_oid> reverted;
  auto is_reverted = [&reverted](const git_oid* id) {
    return std::any_of(reverted.begin(), reverted.end(),
                       [id](const git_oid& other) { return git_oid_equal(&other, id); });
  };
  CommitPtr current = LookupCommit(repository, *git_commit_id(tip));
  while (current && git_commit_parentcount(current.get()) > 0) {
    const git_oid* id = git_commit_id(current.get());
    const std::optional<git_oid> undoes = UndoneBy(current.get());
    if (is_reverted(id)) {
      // Taken back already: a step, or a reversal whose step is in effect again (its step is
      // then found further back).
    } else if (undoes) {
      reverted.push_back(*undoes);
    } else if (git_commit_parentcount(current.get()) == 1) {
      return current;
    }
    current = FirstParent(current.get());
  }
  return nullptr;
}

// A new commit on `onto` that takes back what `step` changed (or, for a reversal, puts it back),
// with `verb` ("Undo" or "Redo") and the step's summary as its message. Fails when later
// changes touched the same lines.
CommitPtr ReversalCommit(git_repository* repository, const git_commit* step, const git_commit* onto,
                         const QString& verb, const git_signature* signature) {
  git_merge_options options = GIT_MERGE_OPTIONS_INIT;
  git_index* raw_index = nullptr;
  Check(git_revert_commit(&raw_index, repository, const_cast<git_commit*>(step),
                          const_cast<git_commit*>(onto), 0, &options));
  IndexPtr index(raw_index);
  if (git_index_has_conflicts(index.get())) {
    throw Exception(
        QStringLiteral("This step cannot be taken back on its own: later changes, "
                       "here or on another device, changed the same lines."));
  }
  git_oid tree_id;
  Check(git_index_write_tree_to(&tree_id, index.get(), repository));
  git_tree* raw_tree = nullptr;
  Check(git_tree_lookup(&raw_tree, repository, &tree_id));
  TreePtr tree(raw_tree);
  const char* summary = git_commit_summary(const_cast<git_commit*>(step));
  QString subject = QString::fromUtf8(summary ? summary : "");
  // Redoing takes back an "Undo: ..." step: its message names the original step again.
  if (subject.startsWith(QStringLiteral("Undo: "))) subject = subject.mid(6);
  const QByteArray message = (verb + QStringLiteral(": ") + subject).toUtf8() + "\n\n" +
                             kUndoesTrailer + OidToSha(*git_commit_id(step)).toLatin1() + "\n";
  const git_commit* parents[] = {onto};
  git_oid id;
  Check(git_commit_create(&id, repository, nullptr, signature, signature, nullptr,
                          message.constData(), tree.get(), 1, parents));
  return LookupCommit(repository, id);
}

}  // namespace

void GitService::RefuseIfInterrupted(const QString& folder) {
  if (QFileInfo::exists(JournalIntent::LogPathFor(folder))) {
    throw Exception(QStringLiteral(
        "A change that was interrupted has not been undone yet; open the journal again, which "
        "puts its files back, and try once more."));
  }
}

void GitService::MoveTo(git_repository* repository, const QString& folder, const git_commit* target,
                        const std::vector<RefChange>& refs) {
  RefuseIfInterrupted(folder);
  // Named from the journal folder as the undo log names its files.
  const QString git_folder = QFileInfo(JoinPath(folder, QStringLiteral(".git"))).isDir()
                                 ? JoinPath(folder, QStringLiteral(".git/"))
                                 : QString::fromUtf8(git_repository_path(repository));
  CommitPtr head = HeadCommit(repository);
  TreePtr from_tree = head ? CommitTree(head.get()) : nullptr;
  TreePtr to_tree = CommitTree(target);
  const QStringList changed = ChangedPaths(repository, from_tree.get(), to_tree.get());

  // Where HEAD's branch lives; a detached HEAD is moved itself.
  git_reference* raw_head = nullptr;
  Check(git_reference_lookup(&raw_head, repository, "HEAD"));
  ReferencePtr head_ref(raw_head);
  const bool symbolic = git_reference_type(raw_head) == GIT_REFERENCE_SYMBOLIC;
  const QByteArray branch =
      symbolic ? QByteArray(git_reference_symbolic_target(raw_head)) : QByteArray("HEAD");

  JournalIntent intent(folder);
  try {
    // The index and the references are files inside .git that git replaces whole (or, for a
    // packed reference, rewrites packed-refs): kept like the journal's files, they go back with
    // them.
    intent.Protect(git_folder + QStringLiteral("index"));
    intent.Protect(git_folder + QStringLiteral("packed-refs"));
    intent.Protect(git_folder + QString::fromUtf8(branch));
    for (const RefChange& ref : refs) intent.Protect(git_folder + QString::fromUtf8(ref.Name));

    const AtomicFileWriter writer;
    for (const QString& relative : changed) {
      const QString path = JoinPath(folder, relative);
      if (!ResolvesInside(path, folder)) {
        throw Exception(
            QStringLiteral("Refusing to write '%1' outside the journal folder").arg(path));
      }
      git_tree_entry* raw_entry = nullptr;
      const int found =
          git_tree_entry_bypath(&raw_entry, to_tree.get(), relative.toUtf8().constData());
      // Owned at once: a failure before its id is read must not leak it.
      const Owned<git_tree_entry, git_tree_entry_free> entry(raw_entry);
      intent.Protect(path);
      if (found == GIT_ENOTFOUND) {
        if (QFileInfo(path).isFile() || QFileInfo(path).isSymLink()) {
          WriteFaults::BeforeWrite(path);
          QFile file(path);
          if (!file.remove()) {
            throw Exception(QStringLiteral("Cannot remove '%1': %2").arg(path, file.errorString()));
          }
        }
        continue;
      }
      Check(found);
      const git_oid id = *git_tree_entry_id(entry.get());
      git_blob* raw_blob = nullptr;
      Check(git_blob_lookup(&raw_blob, repository, &id));
      BlobPtr blob(raw_blob);
      QDir().mkpath(QFileInfo(path).absolutePath());
      writer.Write(path, BlobBytes(blob.get()));
    }

    IndexPtr index = OpenIndex(repository);
    Check(git_index_read_tree(index.get(), to_tree.get()));
    WriteFaults::BeforeWrite(git_folder + QStringLiteral("index"));
    Check(git_index_write(index.get()));

    for (const RefChange& ref : refs) {
      WriteFaults::BeforeWrite(git_folder + QString::fromUtf8(ref.Name));
      if (ref.TargetSha) {
        git_oid oid;
        Check(git_oid_fromstr(&oid, ref.TargetSha->constData()));
        git_reference* created = nullptr;
        Check(git_reference_create(&created, repository, ref.Name.constData(), &oid, 1, nullptr));
        git_reference_free(created);
      } else {
        git_reference* found = nullptr;
        if (git_reference_lookup(&found, repository, ref.Name.constData()) != 0) continue;
        ReferencePtr owned(found);
        Check(git_reference_delete(found));
      }
    }
    // Last: the branch names the commit reached only once the files are its files.
    WriteFaults::BeforeWrite(git_folder + QString::fromUtf8(branch));
    if (symbolic) {
      git_reference* moved = nullptr;
      Check(git_reference_create(&moved, repository, branch.constData(), git_commit_id(target), 1,
                                 "quintavel: move"));
      git_reference_free(moved);
    } else {
      Check(git_repository_set_head_detached(repository, git_commit_id(target)));
    }
    intent.Finish();
  } catch (const std::exception& error) {
    const QString why = QString::fromUtf8(error.what());
    try {
      intent.RollBack();
    } catch (const std::exception& rollback) {
      throw Exception(QStringLiteral("%1. The files changed so far could not all be put back (%2); "
                                     "they will be when the journal is next opened.")
                          .arg(why, QString::fromUtf8(rollback.what())));
    }
    throw Exception(why + QStringLiteral(". Nothing was changed."));
  }
}

std::vector<GitService::RedoTag> GitService::GetRedoTags(git_repository* repository) {
  const QByteArray prefix = QByteArray("refs/tags/") + kRedoTagPrefix;
  git_reference_iterator* iterator = nullptr;
  Check(git_reference_iterator_glob_new(&iterator, repository, (prefix + "*").constData()));
  std::vector<RedoTag> tags;
  git_reference* reference = nullptr;
  int status;
  while ((status = git_reference_next(&reference, iterator)) == 0) {
    ReferencePtr owned(reference);
    const QByteArray name = git_reference_name(reference);
    if (!name.startsWith(prefix)) continue;
    RedoTag tag;
    tag.Name = QString::fromUtf8(name);
    bool ok = false;
    const long long number = name.mid(prefix.size()).toLongLong(&ok);
    tag.Number = ok ? number : 0;
    if (const git_oid* target = git_reference_target(reference)) {
      tag.TargetSha = OidToSha(*target).toLatin1();
    }
    tags.push_back(std::move(tag));
  }
  git_reference_iterator_free(iterator);
  if (status != GIT_ITEROVER) Check(status);
  std::stable_sort(tags.begin(), tags.end(),
                   [](const RedoTag& a, const RedoTag& b) { return a.Number < b.Number; });
  return tags;
}

GitService::RefChange GitService::RedoTagFor(git_repository* repository, const git_oid* commit,
                                             std::size_t already) {
  const QByteArray name = QByteArray("refs/tags/") + kRedoTagPrefix +
                          QByteArray::number(qulonglong(GetRedoTags(repository).size() + already));
  return RefChange{name, OidToSha(*commit).toLatin1()};
}

void GitService::ClearRedoTags(git_repository* repository) {
  for (const RedoTag& tag : GetRedoTags(repository)) {
    const QByteArray name = tag.Name.toUtf8();
    git_reference* reference = nullptr;
    if (git_reference_lookup(&reference, repository, name.constData()) != 0) continue;
    ReferencePtr owned(reference);
    Check(git_reference_delete(reference));
  }
}

QCoro::Task<GitService::MoveContext> GitService::CreateMoveContextAsync() {
  MoveContext context;
  context.Folder = WorkingFolder();
  context.PendingPath = PendingPath();
  try {
    context.Signature = co_await CreateSignatureAsync();
  } catch (...) {
    // Needed only when pending changes must be committed first; reported then.
    context.SignatureError = ExceptionMessage(std::current_exception());
  }
  co_return context;
}

void GitService::PrepareMove(git_repository* repository, const MoveContext& context) {
  RefuseIfInterrupted(context.Folder);
  if (HasConflicts(repository) || QFileInfo::exists(SyncMergeMarkerPath(repository))) {
    throw Exception(kConflictsBlockMove);
  }
  if (!HasUncommittedChanges(repository)) return;
  if (!context.Signature) throw Exception(context.SignatureError);
  const std::optional<QByteArray> pending = ReadFileBytes(context.PendingPath);
  QString message = pending ? QString::fromUtf8(*pending).trimmed() : QString();
  if (message.isEmpty()) message = QString::fromLatin1(kDefaultCommitMessage);
  StageAndCommit(repository, message, *context.Signature);
  if (pending) QFile::remove(context.PendingPath);
}

QCoro::Task<Result<QStringList>> GitService::UndoAsync(int steps, CancellationToken cancel) {
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return NotInitializedError(ErrorCode::GitService::Undo);
  const MoveContext context = co_await CreateMoveContextAsync();
  std::function<Result<QStringList>()> work = [repository, steps,
                                               context]() -> Result<QStringList> {
    PrepareMove(repository, context);
    CommitPtr tip = HeadCommit(repository);
    if (!tip || git_commit_parentcount(tip.get()) == 0) {
      return Error{ErrorCode::GitService::Undo, QStringLiteral("No commits to undo")};
    }
    const std::optional<git_oid> synced = SyncedTip(repository);
    if (IsSynced(repository, synced, *git_commit_id(tip.get())) || UndoneBy(tip.get())) {
      // The steps are on the other devices too: each is taken back by a new commit, which the
      // next sync carries to them; the redo tag names that commit. Going on from such a commit
      // goes on the same way (moving back over it would put its step back).
      if (!context.Signature) throw Exception(context.SignatureError);
      SignaturePtr signature = MakeSignature(context.Signature->Name, context.Signature->When);
      CommitPtr onto = LookupCommit(repository, *git_commit_id(tip.get()));
      std::vector<RefChange> tags;
      for (int taken = 0; taken < steps; ++taken) {
        CommitPtr step = LastStepInEffect(repository, onto.get());
        if (!step) break;
        onto = ReversalCommit(repository, step.get(), onto.get(), QStringLiteral("Undo"),
                              signature.get());
        tags.push_back(RedoTagFor(repository, git_commit_id(onto.get()), tags.size()));
      }
      if (tags.empty())
        return Error{ErrorCode::GitService::Undo, QStringLiteral("No commits to undo")};
      const QStringList changed =
          ChangedPaths(repository, CommitTree(tip.get()).get(), CommitTree(onto.get()).get());
      MoveTo(repository, context.Folder, onto.get(), tags);
      return FullPathsOnce(context.Folder, changed);
    }
    CommitPtr current = LookupCommit(repository, *git_commit_id(tip.get()));
    std::vector<RefChange> tags;
    // Back over the steps not synced yet; a synced one stays (the next undo takes it back with
    // a commit of its own).
    for (int taken = 0; taken < steps && git_commit_parentcount(current.get()) > 0 &&
                        !IsSynced(repository, synced, *git_commit_id(current.get()));
         ++taken) {
      tags.push_back(RedoTagFor(repository, git_commit_id(current.get()), tags.size()));
      current = FirstParent(current.get());
    }
    const QStringList changed =
        ChangedPaths(repository, CommitTree(current.get()).get(), CommitTree(tip.get()).get());
    MoveTo(repository, context.Folder, current.get(), tags);
    return FullPathsOnce(context.Folder, changed);
  };
  co_return co_await RunOnPoolAsync(ErrorCode::GitService::Undo, std::move(work));
}

QCoro::Task<Result<QStringList>> GitService::RedoAsync(int steps, CancellationToken cancel) {
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return NotInitializedError(ErrorCode::GitService::Redo);
  const MoveContext context = co_await CreateMoveContextAsync();
  std::function<Result<QStringList>()> work = [repository, steps,
                                               context]() -> Result<QStringList> {
    PrepareMove(repository, context);
    const std::vector<RedoTag> tags = GetRedoTags(repository);
    if (tags.empty()) {
      return Error{ErrorCode::GitService::Redo, QStringLiteral("No commits to redo")};
    }
    CommitPtr tip = HeadCommit(repository);
    const std::size_t used = std::min<std::size_t>(std::max(steps, 0), tags.size());
    if (used == 0) return QStringList();
    const std::vector<RedoTag> used_tags(tags.end() - used, tags.end());
    git_oid target_id;
    CommitPtr target;
    if (git_oid_fromstr(&target_id, used_tags.front().TargetSha.constData()) == 0) {
      target = LookupCommit(repository, target_id);
    }
    if (!target) return Error{ErrorCode::GitService::Redo, QStringLiteral("Commit not found")};
    if (tip && (git_oid_equal(git_commit_id(tip.get()), &target_id) ||
                git_graph_descendant_of(repository, git_commit_id(tip.get()), &target_id) == 1)) {
      // The tags name commits that took synced steps back: each is put back by a new commit,
      // newest first, so that the next sync carries it to the other devices.
      if (!context.Signature) throw Exception(context.SignatureError);
      SignaturePtr signature = MakeSignature(context.Signature->Name, context.Signature->When);
      CommitPtr onto = LookupCommit(repository, *git_commit_id(tip.get()));
      std::vector<RefChange> removed;
      for (auto it = used_tags.rbegin(); it != used_tags.rend(); ++it) {
        removed.push_back(RefChange{it->Name.toUtf8(), {}});
        git_oid undo_id;
        if (git_oid_fromstr(&undo_id, it->TargetSha.constData()) != 0) continue;
        CommitPtr undo = LookupCommit(repository, undo_id);
        if (!undo) continue;
        onto = ReversalCommit(repository, undo.get(), onto.get(), QStringLiteral("Redo"),
                              signature.get());
      }
      const QStringList changed =
          ChangedPaths(repository, CommitTree(tip.get()).get(), CommitTree(onto.get()).get());
      MoveTo(repository, context.Folder, onto.get(), removed);
      return FullPathsOnce(context.Folder, changed);
    }
    std::vector<RefChange> removed;
    for (const RedoTag& tag : used_tags) removed.push_back(RefChange{tag.Name.toUtf8(), {}});
    const QStringList changed =
        ChangedPaths(repository, CommitTree(tip.get()).get(), CommitTree(target.get()).get());
    MoveTo(repository, context.Folder, target.get(), removed);
    return FullPathsOnce(context.Folder, changed);
  };
  co_return co_await RunOnPoolAsync(ErrorCode::GitService::Redo, std::move(work));
}

QCoro::Task<Result<QStringList>> GitService::RestoreToCommitAsync(QString sha,
                                                                  CancellationToken cancel) {
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return NotInitializedError(ErrorCode::GitService::Restore);
  const MoveContext context = co_await CreateMoveContextAsync();
  std::function<Result<QStringList>()> work = [repository, sha, context]() -> Result<QStringList> {
    if (!FindCommit(repository, sha)) {
      return Error{ErrorCode::GitService::Restore, QStringLiteral("Commit not found")};
    }
    PrepareMove(repository, context);
    // Looked up again: committing pending changes may have moved the tip.
    CommitPtr target = FindCommit(repository, sha);
    CommitPtr tip = HeadCommit(repository);
    std::vector<RefChange> tags;
    if (tip) tags.push_back(RedoTagFor(repository, git_commit_id(tip.get())));
    const QStringList changed = ChangedPaths(
        repository, tip ? CommitTree(tip.get()).get() : nullptr, CommitTree(target.get()).get());
    MoveTo(repository, context.Folder, target.get(), tags);
    return FullPathsOnce(context.Folder, changed);
  };
  co_return co_await RunOnPoolAsync(ErrorCode::GitService::Restore, std::move(work));
}

}  // namespace quintavel
