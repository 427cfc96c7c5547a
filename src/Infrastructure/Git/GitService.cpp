#include "Infrastructure/Git/GitService.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <map>

#include "Common/Bus/EventWrapper.h"
#include "Common/Bus/Events.h"
#include "Common/OffThread.h"
#include "Infrastructure/FileSystem/AtomicFileWriter.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitLargeFileStaging.h"
#include "Infrastructure/Git/NativeLibGit2Loader.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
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
const QString kConflictsBlockMove =
    QStringLiteral("Cannot move through the history while merge conflicts remain unresolved");

std::optional<QByteArray> ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
  }
  return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    throw Exception(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
  }
}

QString JoinPath(const QString& folder, const QString& relative) {
  return QDir(folder).filePath(relative);
}

IndexPtr OpenIndex(git_repository* repository) {
  git_index* index = nullptr;
  Check(git_repository_index(&index, repository));
  IndexPtr owned(index);
  // The repository keeps its index in memory; take what another program (git, a sync) wrote.
  Check(git_index_read(index, 0));
  return owned;
}

TreePtr CommitTree(const git_commit* commit) {
  if (!commit) return nullptr;
  git_tree* tree = nullptr;
  Check(git_commit_tree(&tree, commit));
  return TreePtr(tree);
}

CommitPtr FirstParent(const git_commit* commit) {
  git_commit* parent = nullptr;
  Check(git_commit_parent(&parent, commit, 0));
  return CommitPtr(parent);
}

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

// Whether the working folder or the index differs from HEAD (untracked files included, ignored
// ones left out).
bool HasUncommittedChanges(git_repository* repository) {
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  git_status_list* list = nullptr;
  Check(git_status_list_new(&list, repository, &options));
  StatusListPtr owned(list);
  const size_t count = git_status_list_entrycount(list);
  for (size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list, i);
    if (entry->status != GIT_STATUS_CURRENT && !(entry->status & GIT_STATUS_IGNORED)) return true;
  }
  return false;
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

// Whether a live process has `path` open (where the system says; elsewhere, assume one has).
bool HeldOpenByAProcess(const QString& path) {
#ifdef Q_OS_LINUX
  const QString target = QFileInfo(path).canonicalFilePath();
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    pid.toLongLong(&numeric);
    if (!numeric) continue;
    const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System)) {
      if (fd.symLinkTarget() == target) return true;
    }
  }
  return false;
#else
  (void)path;
  return true;
#endif
}

// git's index lock, left behind when the program was killed while it wrote the index: with it
// in place nothing can stage or read the history again ("the index is locked"). One that a live
// process (git itself, say) holds open is that process's and stays.
void ClearAbandonedIndexLock(const QString& folder) {
  const QString lock = JoinPath(folder, QStringLiteral(".git/index.lock"));
  if (!QFileInfo(lock).isFile() || HeldOpenByAProcess(lock)) return;
  QFile::remove(lock);
}

// Staging callback: leaves out what lies in another git repository below the journal folder (a
// folder someone made there), which git cannot stage and which would fail every commit.
int SkipNestedRepository(const char* path, const char*, void* payload) {
  const QString& workdir = *static_cast<const QString*>(payload);
  const QString relative = QString::fromUtf8(path);
  qsizetype slash = relative.indexOf(u'/');
  while (slash >= 0) {
    if (QFileInfo::exists(workdir + relative.left(slash) + QStringLiteral("/.git"))) return 1;
    slash = relative.indexOf(u'/', slash + 1);
  }
  if (QFileInfo(workdir + relative).isDir()) return 1;
  return 0;
}

// A file larger than the journal reads (`payload` is the working folder).
int SkipOversizedFile(const char* path, const char*, void* payload) {
  const QString& workdir = *static_cast<const QString*>(payload);
  const QFileInfo file(workdir + QString::fromUtf8(path));
  return file.isFile() && file.size() > JournalFileWalker::kMaxFileBytes ? 1 : 0;
}

// Stages what the working folder changed against the index, path by path: each changed or new
// file's blob goes straight to the object store and its entry is replaced, a removed file's entry
// is dropped. One comparison of the folder with the index finds them: it looks at every file's
// stat and reads only the files whose stat changed (a write turn's files). Adding every path and
// then updating every path compared the folder with the index twice and went through a patch of
// each changed file, which cost twice the time at a hundred thousand records and more. A nested
// repository is not the journal's, and a file larger than the journal reads is refused by the
// load: no commit takes either (the index keeps what it had of such a file).
void StageChangedPaths(git_repository* repository, git_index* index) {
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags =
      GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
  git_diff* raw_diff = nullptr;
  Check(git_diff_index_to_workdir(&raw_diff, repository, index, &options));
  DiffPtr diff(raw_diff);
  const QString workdir = QString::fromUtf8(git_repository_workdir(repository));
  void* payload = const_cast<QString*>(&workdir);
  const size_t count = git_diff_num_deltas(diff.get());
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    const char* path = delta->old_file.path;
    // A file that is gone leaves the index; any other is staged, an unreadable one failing the
    // commit rather than being left out of it unseen.
    if ((delta->new_file.flags & GIT_DIFF_FLAG_EXISTS) == 0) {
      Check(git_index_remove_bypath(index, path));
      continue;
    }
    if (SkipNestedRepository(path, nullptr, payload) != 0) continue;
    if (SkipOversizedFile(path, nullptr, payload) != 0) continue;
    if (!StageLargeFile(repository, index, delta->new_file.path)) {
      Check(git_index_add_bypath(index, delta->new_file.path));
    }
  }
}

bool HasConflicts(git_repository* repository) {
  return git_index_has_conflicts(OpenIndex(repository).get()) == 1;
}

}  // namespace

void GitService::RepositoryDeleter::operator()(git_repository* repository) const noexcept {
  git_repository_free(repository);
}

GitService::GitService(std::shared_ptr<ISettingsService> settings, std::shared_ptr<IBus> bus)
    : settings_(std::move(settings)), bus_(std::move(bus)) {
  NativeLibGit2Loader::EnsureLoaded();
  journal_changed_ = bus_->Subscribe<JournalChangedEvent>(
      [this](JournalChangedEvent event) { return OnJournalChanged(std::move(event)); });
}

GitService::~GitService() {
  journal_changed_.Dispose();
  // An automatic commit holds the service until it has ended (see Scheduler), so none runs now.
  // What was not committed yet stays in the folder with its pending message for the next start.
  if (scheduler_) scheduler_->Stop();
}

git_repository* GitService::Repository() const {
  std::lock_guard guard(state_mutex_);
  return repository_.get();
}

QString GitService::WorkingFolder() const {
  std::lock_guard guard(state_mutex_);
  return working_folder_;
}

QString GitService::PendingPath() const {
  return JoinPath(WorkingFolder(), QStringLiteral(".git/") + QLatin1String(kPendingFileName));
}

bool GitService::IsRepositoryOpen() const {
  std::lock_guard guard(state_mutex_);
  return read_repository_ != nullptr;
}

std::optional<QString> GitService::CurrentBranch() const {
  std::lock_guard guard(state_mutex_);
  if (!read_repository_) return std::nullopt;
  git_reference* head = nullptr;
  if (git_reference_lookup(&head, read_repository_.get(), "HEAD") != 0) return std::nullopt;
  ReferencePtr owned(head);
  if (git_reference_type(head) != GIT_REFERENCE_SYMBOLIC) return std::nullopt;
  QString target = QString::fromUtf8(git_reference_symbolic_target(head));
  const QString prefix = QStringLiteral("refs/heads/");
  if (target.startsWith(prefix)) target = target.mid(prefix.size());
  return target;
}

bool GitService::CanUndo() const {
  std::lock_guard guard(state_mutex_);
  if (!read_repository_) return false;
  CommitPtr tip = HeadCommit(read_repository_.get());
  return tip && git_commit_parentcount(tip.get()) > 0;
}

bool GitService::CanRedo() const {
  std::lock_guard guard(state_mutex_);
  if (!read_repository_) return false;
  try {
    return !GetRedoTags(read_repository_.get()).empty();
  } catch (const std::exception&) {
    return false;
  }
}

void GitService::EnsurePackDir(const QString& git_folder) {
  const QString pack = QDir(git_folder).filePath(QStringLiteral("objects/pack"));
  if (!QDir().mkpath(pack)) {
    throw Exception(QStringLiteral("Cannot create folder '%1'").arg(pack));
  }
}

QCoro::Task<Result<>> GitService::InitializeAsync(QString folder, CancellationToken cancel) {
  {
    // Each opening says afresh whether the folder's changes can be committed.
    std::lock_guard guard(state_mutex_);
    commit_problem_.reset();
  }
  try {
    {
      std::lock_guard guard(state_mutex_);
      working_folder_ = folder;
    }
    struct Opened {
      RepositoryPtr repository;
      RepositoryPtr read_repository;
      bool has_commits = false;
    };
    auto opened = std::make_shared<Opened>();
    std::function<Result<>()> open = [opened, folder]() -> Result<> {
      const QByteArray path = ToUtf8(folder);
      const QString git_folder = QDir(folder).filePath(QStringLiteral(".git"));
      git_repository* repository = nullptr;
      if (QFileInfo(git_folder).isDir()) {
        EnsurePackDir(git_folder);
        Check(git_repository_open(&repository, path.constData()));
        opened->repository.reset(repository);
      } else {
        Check(git_repository_init(&repository, path.constData(), 0));
        opened->repository.reset(repository);
        EnsurePackDir(git_folder);
        git_reference* head = nullptr;
        Check(git_reference_lookup(&head, repository, "HEAD"));
        ReferencePtr owned_head(head);
        if (git_reference_type(head) == GIT_REFERENCE_SYMBOLIC &&
            qstrcmp(git_reference_symbolic_target(head), "refs/heads/master") == 0) {
          git_reference* moved = nullptr;
          Check(git_reference_symbolic_create(&moved, repository, "HEAD", "refs/heads/main", 1,
                                              nullptr));
          git_reference_free(moved);
        }
      }
      ClearAbandonedIndexLock(folder);
      git_repository* reader = nullptr;
      Check(git_repository_open(&reader, path.constData()));
      opened->read_repository.reset(reader);
      opened->has_commits = Check(git_repository_head_unborn(opened->repository.get())) == 0;
      return {};
    };
    Result<> result = co_await RunOnPoolAsync(ErrorCode::GitService::Initialize, std::move(open));
    if (!result.IsOk()) co_return result;

    {
      // Swapped under the operation lock, so no operation still works on the old repository.
      auto held = co_await lock_.LockAsync();
      std::lock_guard guard(state_mutex_);
      // The walk of the old repository goes before it.
      history_cursor_.reset();
      repository_ = std::move(opened->repository);
      read_repository_ = std::move(opened->read_repository);
    }
    if (!opened->has_commits) co_return Result<>();

    // A sync that ended while its merge was open (the program quit while the conflict question
    // waited): the merge is undone, so that neither its conflict markers nor a half-merged
    // journal are read or committed; the next sync merges again. Edits outside the merge stay.
    {
      auto held = co_await lock_.LockAsync(cancel);
      git_repository* repository = Repository();
      std::function<Result<>()> restore = [repository, folder]() -> Result<> {
        // Only a merge the sync left open; one the user began with git is theirs to finish.
        if (QFileInfo::exists(SyncMergeMarkerPath(repository))) {
          RestoreBeforeMerge(repository, folder);
        }
        return {};
      };
      Result<> restored =
          co_await RunOnPoolAsync(ErrorCode::GitService::Initialize, std::move(restore));
      if (!restored.IsOk()) co_return restored;
    }

    const QString pending_path = PendingPath();
    const std::optional<QByteArray> pending = ReadFileBytes(pending_path);
    const QString message =
        pending ? QString::fromUtf8(*pending) : QString::fromLatin1(kDefaultCommitMessage);
    Result<> committed = co_await CommitAsync(message, cancel);
    if (committed.IsOk() && pending) QFile::remove(pending_path);
    // A folder whose changes cannot be committed (a broken index, emptied objects) still opens,
    // but the shell is told: edits made now would never reach the history.
    co_await ReportCommitOutcomeAsync(std::move(committed));
    co_return Result<>();
  } catch (...) {
    co_return Error::FromException(std::current_exception(), ErrorCode::GitService::Initialize);
  }
}

QCoro::Task<GitService::CommitSignature> GitService::CreateSignatureAsync() {
  const Settings settings = co_await settings_->LoadAsync();
  CommitSignature signature;
  signature.Name = settings.UserName && !settings.UserName->trimmed().isEmpty()
                       ? *settings.UserName
                       : QString::fromLatin1(kDefaultAuthor);
  signature.When = QDateTime::currentDateTime();
  co_return signature;
}

namespace {

SignaturePtr MakeSignature(const QString& name, const QDateTime& when) {
  git_signature* signature = nullptr;
  const QByteArray name_bytes = name.toUtf8();
  Check(git_signature_new(&signature, name_bytes.constData(), GitService::kSignatureEmail,
                          when.toSecsSinceEpoch(), when.offsetFromUtc() / 60));
  return SignaturePtr(signature);
}

}  // namespace

namespace {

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

struct GitService::HistoryCursor {
  RevwalkPtr Walk;
  git_oid Tip{};
  // Commits the walk has handed out.
  int Position = 0;
};

QCoro::Task<Result<std::vector<GitCommitInfo>>> GitService::GetHistoryAsync(
    int skip, int take, CancellationToken cancel) {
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
      cursor->Walk.reset();
      return history;
    }
    const git_oid tip_id = *git_commit_id(tip.get());
    try {
      // The same tip gives the same sequence: a page that starts at or after where the last one
      // ended goes on with that walk; any other starts a new one from the tip.
      if (!cursor->Walk || !git_oid_equal(&cursor->Tip, &tip_id) || skip < cursor->Position) {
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
        ++cursor->Position;
        CommitPtr commit = LookupCommit(repository, id);
        if (!commit) Check(-1);
        const git_signature* author = git_commit_author(commit.get());
        const char* summary = git_commit_summary(commit.get());
        GitCommitInfo info;
        info.Sha = OidToSha(id);
        info.Message = summary ? QString::fromUtf8(summary) : QString();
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
    const bool has_parent = git_commit_parentcount(commit.get()) > 0;
    TreePtr old_tree = has_parent ? CommitTree(FirstParent(commit.get()).get()) : nullptr;
    TreePtr new_tree = CommitTree(commit.get());
    git_diff* diff = nullptr;
    Check(git_diff_tree_to_tree(&diff, repository, old_tree.get(), new_tree.get(), nullptr));
    DiffPtr owned(diff);
    auto text_of = [repository](const git_diff_file& file) -> std::optional<QString> {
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
