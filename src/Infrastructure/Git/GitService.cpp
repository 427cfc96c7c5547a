#include "Infrastructure/Git/GitService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Common/Bus/EventWrapper.h"
#include "Common/Bus/Events.h"
#include "Common/OffThread.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/NativeLibGit2Loader.h"

namespace quintavel {

using namespace git;

namespace {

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

}  // namespace quintavel
