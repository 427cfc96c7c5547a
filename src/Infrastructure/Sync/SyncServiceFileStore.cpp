// The sync run against a file store: its git data goes through a temporary bare repository,
// its journal files are mirrored.
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "Infrastructure/Sync/RemotePathSafety.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncServiceSupport.h"

namespace quintavel {

using sync_service::kGitPrefix;
using sync_service::Report;
using sync_service::ReportFile;
using sync_service::TempRepositoryGuard;

QCoro::Task<Result<RemoteSyncResult>> SyncService::SyncViaFileStoreAsync(
    SyncConfig config, std::shared_ptr<ISyncRemote> remote,
    std::shared_ptr<IConflictResolver> resolver, ProgressSink progress, CancellationToken cancel) {
  const std::optional<QString> journal_folder = config_repo_->GetJournalDirectory();
  if (!journal_folder)
    co_return Error{ErrorCode::Sync::NoJournal, QStringLiteral("No journal loaded")};
  const QString folder = *journal_folder;

  // One temporary repository at a time: a second run or a clone waits for this one.
  AsyncLock::Releaser held = co_await file_store_->RunLock().LockAsync(cancel);

  Report(progress, "Listing remote files");
  const QString root = QStringLiteral("/");
  Result<std::vector<SyncFileInfo>> listed = co_await remote->ListFilesAsync(root, cancel);
  if (!listed.IsOk()) co_return listed.Error();
  const std::vector<SyncFileInfo> listing = listed.Value();

  std::vector<SyncFileInfo> git_entries;
  QSet<QString> remote_paths;
  for (const SyncFileInfo& entry : listing) {
    remote_paths.insert(entry.RelativePath);
    if (entry.RelativePath.startsWith(QStringView(kGitPrefix))) git_entries.push_back(entry);
  }

  Result<QString> imported = co_await file_store_->ImportRemoteGitDataAsync(
      remote, std::move(git_entries), folder, progress, cancel);
  if (!imported.IsOk()) co_return imported.Error();
  const QString url = imported.Value();
  const TempRepositoryGuard cleanup(file_store_, url);

  Result<RemoteSyncResult> synced = co_await SyncViaGitCoreAsync(
      config, url, std::nullopt, std::nullopt, resolver, progress, cancel);
  if (!synced.IsOk()) co_return synced.Error();

  Report(progress, "Uploading git data");
  Result<> exported =
      co_await file_store_->ExportLocalGitDataAsync(remote, folder, remote_paths, progress, cancel);
  if (!exported.IsOk()) co_return exported.Error();

  Report(progress, "Uploading journal files");
  // A folder that cannot be listed must not make the store's journal files look deleted.
  const QString all_files = QStringLiteral("*");
  Result<QStringList> local_files = co_await files_->ListFilesAsync(folder, all_files, cancel);
  if (!local_files.IsOk()) co_return local_files.Error();
  std::vector<QString> journal_files;
  // "/x/books-old/a" is not in "/x/books": the name is matched up to its slash.
  const QString folder_prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  for (QString path : local_files.Value()) {
    if (path.startsWith(folder_prefix)) {
      path.remove(0, folder_prefix.size());
    } else {
      path = QDir(folder).relativeFilePath(path);
    }
    while (path.startsWith(u'/')) path.remove(0, 1);
    path.replace(u'\\', u'/');
    // Only what lies inside the folder is mirrored.
    if (path.isEmpty() || path.startsWith(QStringLiteral("../"))) continue;
    if (!IsExcludedPath(path)) journal_files.push_back(path);
  }
  QSet<QString> mirrored;
  for (const QString& path : journal_files) mirrored.insert(path.toCaseFolded());

  const int total = static_cast<int>(journal_files.size());
  const std::shared_ptr<IFileSystem> files = files_;
  std::function<QCoro::Task<Result<>>(QString)> upload =
      [files, remote, folder, cancel](QString path) -> QCoro::Task<Result<>> {
    Result<std::shared_ptr<QIODevice>> opened =
        co_await files->OpenReadAsync(folder + u'/' + path, cancel);
    if (!opened.IsOk()) co_return opened.Error();
    const std::shared_ptr<QIODevice> stream = opened.Value();
    Result<> uploaded = co_await remote->UploadAsync(path, stream, cancel);
    stream->close();
    co_return uploaded;
  };
  std::function<void(const QString&, int)> reported = [progress, total](const QString& path,
                                                                        int count) {
    ReportFile(progress, "Uploading", path, count, total);
  };
  Result<int> uploaded = co_await ForEachInParallelAsync<QString>(
      std::move(journal_files), std::move(upload), std::move(reported), cancel);
  if (!uploaded.IsOk()) co_return uploaded.Error();

  Result<QStringList> repository_files =
      co_await file_store_->ListLocalGitDataFilesAsync(folder, cancel);
  if (!repository_files.IsOk()) co_return repository_files.Error();
  QSet<QString> kept_git;
  for (const QString& inner : repository_files.Value()) {
    kept_git.insert(QString::fromUtf16(kGitPrefix) + inner);
  }
  std::vector<QString> stale;
  for (const SyncFileInfo& entry : listing) {
    const QString& path = entry.RelativePath;
    if (path.startsWith(QStringView(kGitPrefix))) {
      if (!kept_git.contains(path)) stale.push_back(path);
    } else if (!IsExcludedPath(path) && !mirrored.contains(path.toCaseFolded())) {
      stale.push_back(path);
    }
  }
  std::function<QCoro::Task<Result<>>(QString)> remove =
      [remote, cancel](QString path) -> QCoro::Task<Result<>> {
    co_await remote->DeleteAsync(path, cancel);
    co_return Result<>();  // a file that stays behind breaks nothing
  };
  std::function<void(const QString&, int)> no_report;
  co_await ForEachInParallelAsync<QString>(std::move(stale), std::move(remove),
                                           std::move(no_report), cancel);

  const int count = uploaded.Value();
  if (progress)
    progress->Report(SyncProgress{QStringLiteral("Complete"), std::nullopt, count, count});
  co_return RemoteSyncResult{.FilesUploaded = count};
}

}  // namespace quintavel
