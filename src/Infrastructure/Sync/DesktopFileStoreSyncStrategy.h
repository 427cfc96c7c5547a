#pragma once

#include <QString>
#include <mutex>

#include "Application/Contracts/IFileStoreSyncStrategy.h"

namespace quintavel {

// The file-store strategy on a machine with a file system: the temporary repository is a bare
// git repository in a folder "quintavel-git-<32 hex digits>" of the system's temporary folder.
// Transfers run at most 8 at a time; the first failure ends a wave (transfers already started
// finish, later ones are skipped).
class DesktopFileStoreSyncStrategy final : public IFileStoreSyncStrategy {
 public:
  static constexpr const char* kTempFolderPrefix = "quintavel-git-";

  DesktopFileStoreSyncStrategy();

  QCoro::Task<Result<QString>> ImportRemoteGitDataAsync(std::shared_ptr<ISyncRemote> remote,
                                                        std::vector<SyncFileInfo> entries,
                                                        QString journal_folder,
                                                        ProgressSink progress,
                                                        CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> ExportLocalGitDataAsync(std::shared_ptr<ISyncRemote> remote,
                                                QString journal_folder, QSet<QString> remote_paths,
                                                ProgressSink progress,
                                                CancellationToken cancel = {}) override;
  QCoro::Task<Result<QStringList>> ListLocalGitDataFilesAsync(
      QString journal_folder, CancellationToken cancel = {}) override;
  void Cleanup(QString url) override;
  AsyncLock& RunLock() override { return run_lock_; }

  // Files of a repository folder that belong to one client and never travel: its configuration,
  // index, logs, hooks, remote-tracking references and the like. `inner_path` is the path inside
  // the repository folder.
  static bool IsClientLocalGitFile(QString inner_path);
  // Whether a path below ".git/" is one of the files a repository's history consists of (HEAD,
  // packed-refs, branch and tag references, loose objects, packs): the only ones that travel
  // between a store and the temporary repository, in either direction.
  static bool IsRepositoryDataFile(const QString& inner_path);
  // The kept temporary repository's folder; empty between runs.
  QString TempFolder() const;

 private:
  QCoro::Task<Result<>> DownloadGitDataAsync(std::shared_ptr<ISyncRemote> remote,
                                             std::vector<SyncFileInfo> entries, QString folder,
                                             ProgressSink progress, CancellationToken cancel);

  mutable std::mutex mutex_;
  QString temp_folder_;
  AsyncLock run_lock_;
};

}  // namespace quintavel
