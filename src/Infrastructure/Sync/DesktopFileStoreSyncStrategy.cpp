#include "Infrastructure/Sync/DesktopFileStoreSyncStrategy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/NativeLibGit2Loader.h"
#include "Infrastructure/Sync/RemotePathSafety.h"
#include "Infrastructure/Sync/SyncService.h"

namespace quintavel {

namespace {

constexpr char16_t kGitPrefix[] = u".git/";
constexpr char16_t kFileUrlScheme[] = u"file://";

void Report(const IFileStoreSyncStrategy::ProgressSink& progress, std::optional<QString> file,
            int completed, int total) {
  if (progress) {
    progress->Report(
        SyncProgress{QStringLiteral("Uploading git data"), std::move(file), completed, total});
  }
}

// The caller must have made sure that the path starts with ".git/", as the cut is made blindly:
// ".git/refs/heads/main" becomes "refs/heads/main".
QString InnerPath(const QString& store_path) {
  return store_path.mid(QStringView(kGitPrefix).size());
}

void InitBareRepository(const QString& folder) {
  git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH;
  // Makes HEAD name the branch "main" when the store brings no HEAD of its own; a downloaded HEAD
  // overwrites this one.
  options.initial_head = "main";
  git_repository* repository = nullptr;
  git::Check(git_repository_init_ext(&repository, folder.toUtf8().constData(), &options));
  git_repository_free(repository);
}

// Every file below `folder`, as paths inside it with "/" separators.
QStringList ListFilesBelow(const QString& folder) {
  QStringList files;
  const QDir root(folder);
  // Hidden has to be asked for, or files whose names start with a dot would be left out on Unix
  // systems.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(root.relativeFilePath(it.next()));
  // The iterator promises no order; sorting makes repeated runs see the files in the same one.
  files.sort();
  return files;
}

}  // namespace

DesktopFileStoreSyncStrategy::DesktopFileStoreSyncStrategy() {
  // Loads libgit2 up front, since an import calls it directly to create the repository.
  NativeLibGit2Loader::EnsureLoaded();
}

bool DesktopFileStoreSyncStrategy::IsClientLocalGitFile(QString inner_path) {
  return !IsRepositoryDataFile(std::move(inner_path));
}

bool DesktopFileStoreSyncStrategy::IsRepositoryDataFile(const QString& inner_path) {
  // Exactly the files a repository's history consists of. Everything else either belongs to one
  // machine (config, index, logs) or can point git elsewhere on this disk (commondir, gitdir,
  // objects/info/alternates, info/grafts, worktrees) or run programs (hooks), so a store written
  // by anyone else could make the sync read or overwrite another repository here.
  if (inner_path == QLatin1String("HEAD") || inner_path == QLatin1String("packed-refs")) {
    return true;
  }
  // A loose object's hash is split after two digits, so 2 + 38 makes the 40 digits of SHA-1 and 2
  // + 62 the 64 of SHA-256. Pack names carry the same lengths unsplit.
  static const QRegularExpression kObject(
      QStringLiteral("^objects/(?:[0-9a-f]{2}/(?:[0-9a-f]{38}|[0-9a-f]{62})"
                     "|pack/pack-(?:[0-9a-f]{40}|[0-9a-f]{64})\\.(?:pack|idx|rev))$"));
  if (kObject.match(inner_path).hasMatch()) return true;
  // Remembered because the name starts at a different place for each kind: "refs/heads/" has 11
  // characters, "refs/tags/" has 10. Other references, such as refs/remotes/, are turned down.
  const bool branch = inner_path.startsWith(QLatin1String("refs/heads/"));
  if (!branch && !inner_path.startsWith(QLatin1String("refs/tags/"))) return false;
  // A reference name as git allows one.
  const QStringView name = QStringView(inner_path).mid(branch ? 11 : 10);
  if (name.isEmpty() || name.contains(QLatin1String(".."))) return false;
  // Splitting keeps empty parts, so a doubled or trailing "/" is refused too. "feature/x" passes
  // as "feature" and "x", while "main.lock" fails, since git uses that ending for its own lock
  // files.
  for (const QStringView part : name.split(u'/')) {
    if (part.isEmpty() || part.startsWith(u'.') || part.endsWith(QLatin1String(".lock"))) {
      return false;
    }
    for (const QChar c : part) {
      if (c.unicode() <= 0x20 || c.unicode() == 0x7f || QStringView(u"~^:?*[\\").contains(c)) {
        return false;
      }
    }
  }
  return true;
}

// Returns a copy taken under the lock. A Cleanup may clear the member right afterwards, so callers
// work with their copy instead of asking twice.
QString DesktopFileStoreSyncStrategy::TempFolder() const {
  std::lock_guard lock(mutex_);
  return temp_folder_;
}

QCoro::Task<Result<QString>> DesktopFileStoreSyncStrategy::ImportRemoteGitDataAsync(
    std::shared_ptr<ISyncRemote> remote, std::vector<SyncFileInfo> entries,
    QString /*journal_folder*/, ProgressSink progress, CancellationToken cancel) {
  const QString folder = QDir(QDir::tempPath())
                             .filePath(QString::fromLatin1(kTempFolderPrefix) +
                                       QUuid::createUuid().toString(QUuid::Id128));
  const QString url = QString::fromUtf16(kFileUrlScheme) + folder;
  // Starts as the success answer; each failure below replaces it, and the single check at the end
  // decides about cleaning up.
  Result<QString> outcome = url;
  try {
    {
      // The folder is remembered before it exists on disk. The inner scope releases the lock
      // before the first co_await, because a coroutine must not hold a mutex while suspended: it
      // may resume on another thread.
      std::lock_guard lock(mutex_);
      temp_folder_ = folder;
    }
    std::function<Result<Unit>()> init = [folder]() -> Result<Unit> {
      InitBareRepository(folder);
      return Unit{};
    };
    Result<Unit> initialized =
        co_await RunOnPoolAsync(ErrorCode::FileStoreSync::InitBare, std::move(init));
    if (!initialized.IsOk()) {
      // An empty store skips the download and leaves a fresh repository without commits, which
      // still counts as a successful import.
      outcome = initialized.Error();
    } else if (!entries.empty()) {
      if (progress) {
        progress->Report(SyncProgress{QStringLiteral("Downloading git data"), std::nullopt, 0, 0});
      }
      Result<> downloaded =
          co_await DownloadGitDataAsync(remote, std::move(entries), folder, progress, cancel);
      if (!downloaded.IsOk()) outcome = downloaded.Error();
    }
  } catch (const std::exception& exception) {
    // Turning the exception into an Error here, instead of letting it escape, lets the cleanup
    // below run for this failure as well.
    outcome = Error{ErrorCode::FileStoreSync::InitBare, ExceptionMessage(exception)};
  }
  // A failed import keeps nothing: the caller only cleans up after a success.
  if (!outcome.IsOk()) Cleanup(url);
  co_return outcome;
}

QCoro::Task<Result<>> DesktopFileStoreSyncStrategy::DownloadGitDataAsync(
    std::shared_ptr<ISyncRemote> remote, std::vector<SyncFileInfo> entries, QString folder,
    ProgressSink progress, CancellationToken cancel) {
  // All names are checked before the first download starts, so one bad name ends the import before
  // any store file is written.
  std::vector<QString> paths;
  for (const SyncFileInfo& entry : entries) {
    if (!entry.RelativePath.startsWith(QStringView(kGitPrefix))) continue;
    const QString inner = InnerPath(entry.RelativePath);
    // A name that leaves the folder is refused outright, not merely left behind.
    if (!LocalPathInside(folder, inner)) {
      co_return Error{ErrorCode::FileStoreSync::InitBare,
                      QStringLiteral("The store holds a file name that is not a safe path: ") +
                          entry.RelativePath};
    }
    // Comes after the path check on purpose: an unsafe name fails the import even if the file
    // would have been skipped here.
    if (IsClientLocalGitFile(inner)) continue;
    // The full store path is kept because the remote is asked by it; the inner path is derived
    // again for the target and for progress.
    paths.push_back(entry.RelativePath);
  }
  const int total = static_cast<int>(paths.size());
  std::function<QCoro::Task<Result<>>(QString)> download =
      [remote, folder, cancel](QString path) -> QCoro::Task<Result<>> {
    Result<std::shared_ptr<QIODevice>> stream = co_await remote->DownloadAsync(path, cancel);
    if (!stream.IsOk()) co_return stream.Error();
    // Dereferenced without a test because the loop above only let through paths for which the same
    // call gave a value.
    const QString target = *LocalPathInside(folder, InnerPath(path));
    // Loose objects and nested branch names need folders that a new repository does not have yet.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw Exception(QStringLiteral("Cannot write '%1': %2").arg(target, file.errorString()));
    }
    const std::shared_ptr<QIODevice> source = stream.Value();
    while (!source->atEnd()) {
      const QByteArray chunk = source->read(64 * 1024);
      if (chunk.isEmpty()) break;
      if (file.write(chunk) != chunk.size()) {
        throw Exception(QStringLiteral("Cannot write '%1': %2").arg(target, file.errorString()));
      }
    }
    source->close();
    // QFile buffers its writes, so a full disk may show only here; without this check a cut-off
    // file would count as downloaded.
    if (!file.flush()) {
      throw Exception(QStringLiteral("Cannot write '%1': %2").arg(target, file.errorString()));
    }
    co_return Result<>();
  };
  std::function<void(const QString&, int)> reported = [progress, total](const QString& path,
                                                                        int count) {
    if (progress) {
      progress->Report(
          SyncProgress{QStringLiteral("Downloading git data"), InnerPath(path), count, total});
    }
  };
  Result<int> done = co_await SyncService::ForEachInParallelAsync<QString>(
      std::move(paths), std::move(download), std::move(reported), cancel);
  if (!done.IsOk()) co_return done.Error();
  co_return Result<>();
}

QCoro::Task<Result<>> DesktopFileStoreSyncStrategy::ExportLocalGitDataAsync(
    std::shared_ptr<ISyncRemote> remote, QString /*journal_folder*/, QSet<QString> remote_paths,
    ProgressSink progress, CancellationToken cancel) {
  const QString folder = TempFolder();
  if (folder.isEmpty()) {
    co_return Error{ErrorCode::FileStoreSync::Export,
                    QStringLiteral("No temp directory available for export")};
  }
  // Objects go first and the references, HEAD and the rest only once every object is stored: a
  // run that fails or stops halfway must not leave the store naming commits it lacks, which no
  // clone or later sync could read.
  std::vector<QString> objects;
  std::vector<QString> references;
  for (const QString& inner : ListFilesBelow(folder)) {
    if (IsClientLocalGitFile(inner)) continue;
    if (!inner.startsWith(QStringLiteral("objects/"))) {
      // References go up on every run, even when `remote_paths` already has them: a branch keeps
      // its name while the commit it points to changes.
      references.push_back(inner);
      continue;
    }
    // Objects never change once written: only those the store lacks travel.
    if (!remote_paths.contains(QString::fromUtf16(kGitPrefix) + inner)) objects.push_back(inner);
  }
  const int total = static_cast<int>(objects.size() + references.size());
  std::function<QCoro::Task<Result<>>(QString)> upload =
      [remote, folder, cancel](QString inner) -> QCoro::Task<Result<>> {
    // Held by a shared pointer because the remote gets it as the upload's source and the coroutine
    // suspends while it is being read.
    auto file = std::make_shared<QFile>(folder + u'/' + inner);
    if (!file->open(QIODevice::ReadOnly)) {
      co_return Error{ErrorCode::FileStoreSync::Export,
                      QStringLiteral("Cannot read '%1': %2").arg(inner, file->errorString())};
    }
    Result<> uploaded =
        co_await remote->UploadAsync(QString::fromUtf16(kGitPrefix) + inner, file, cancel);
    file->close();
    co_return uploaded;
  };
  // Counted before the list is moved into the first wave. The second wave adds it to its own
  // count, so with 30 objects and 2 references the progress goes on with 31 and 32 of 32.
  const int objects_count = static_cast<int>(objects.size());
  std::function<void(const QString&, int)> reported_object =
      [progress, total](const QString& inner, int count) { Report(progress, inner, count, total); };
  // `upload` is passed as a copy here because the second wave still needs it; only that one may
  // move it.
  Result<int> stored = co_await SyncService::ForEachInParallelAsync<QString>(
      std::move(objects), upload, std::move(reported_object), cancel);
  // Leaving here is what keeps the references back when an object failed.
  if (!stored.IsOk()) co_return stored.Error();
  std::function<void(const QString&, int)> reported_reference =
      [progress, total, objects_count](const QString& inner, int count) {
        Report(progress, inner, objects_count + count, total);
      };
  Result<int> done = co_await SyncService::ForEachInParallelAsync<QString>(
      std::move(references), std::move(upload), std::move(reported_reference), cancel);
  if (!done.IsOk()) co_return done.Error();
  co_return Result<>();
}

QCoro::Task<Result<QStringList>> DesktopFileStoreSyncStrategy::ListLocalGitDataFilesAsync(
    QString /*journal_folder*/, CancellationToken /*cancel*/) {
  const QString folder = TempFolder();
  // The folder must also still exist on disk, not just be remembered. Otherwise a deleted folder
  // would look like a repository without files.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    co_return Error{ErrorCode::FileStoreSync::Export,
                    QStringLiteral("No temp directory available for export")};
  }
  QStringList files;
  for (const QString& inner : ListFilesBelow(folder)) {
    if (!IsClientLocalGitFile(inner)) files.append(inner);
  }
  co_return files;
}

void DesktopFileStoreSyncStrategy::Cleanup(QString url) {
  QString folder = url;
  if (folder.startsWith(QStringView(kFileUrlScheme))) {
    folder.remove(0, QStringView(kFileUrlScheme).size());
  }
  // Only ever a temporary repository of this strategy's own making.
  const QString name = QFileInfo(folder).fileName();
  // The last path component must carry the strategy's own prefix, so a journal folder or any other
  // directory passed by mistake is not deleted.
  if (!folder.isEmpty() && name.startsWith(QString::fromLatin1(kTempFolderPrefix))) {
    QDir(folder).removeRecursively();
  }
  std::lock_guard lock(mutex_);
  // Forgets the folder only if it is the one just cleaned up; cleaning an older one leaves the
  // current import usable. The lock is taken after the deletion, so TempFolder does not wait for
  // the disk.
  if (temp_folder_ == folder) temp_folder_.clear();
}

}  // namespace quintavel
