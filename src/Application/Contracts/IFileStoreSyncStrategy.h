#pragma once

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Application/ValueObjects/SyncFileInfo.h"
#include "Application/ValueObjects/SyncProgress.h"
#include "Common/AsyncLock.h"
#include "Common/CancellationToken.h"
#include "Common/Progress.h"
#include "Common/Result.h"

namespace quintavel {

// Moves a journal folder's repository data between a file store (under ".git/") and a temporary
// bare repository that the sync engine fetches from and pushes to through a file URL. It keeps
// the temporary repository of one run at a time: a run holds RunLock() from the import to the
// cleanup.
class IFileStoreSyncStrategy {
 public:
  using ProgressSink = std::shared_ptr<IProgress<SyncProgress>>;

  virtual ~IFileStoreSyncStrategy() = default;

  // Creates the temporary repository and fills it with the listed entries (paths starting with
  // ".git/"); answers its file URL. A failure leaves no temporary repository behind.
  virtual QCoro::Task<Result<QString>> ImportRemoteGitDataAsync(std::shared_ptr<ISyncRemote> remote,
                                                                std::vector<SyncFileInfo> entries,
                                                                QString journal_folder,
                                                                ProgressSink progress,
                                                                CancellationToken cancel = {}) = 0;
  // Uploads the temporary repository's files that the store lacks: new objects and every
  // reference file. `remote_paths` are all paths of the store's listing.
  virtual QCoro::Task<Result<>> ExportLocalGitDataAsync(std::shared_ptr<ISyncRemote> remote,
                                                        QString journal_folder,
                                                        QSet<QString> remote_paths,
                                                        ProgressSink progress,
                                                        CancellationToken cancel = {}) = 0;
  // The files of the temporary repository (paths inside it, "/" separators), client-local files
  // left out.
  virtual QCoro::Task<Result<QStringList>> ListLocalGitDataFilesAsync(
      QString journal_folder, CancellationToken cancel = {}) = 0;
  // Deletes the temporary repository of `url` and forgets it; never fails.
  virtual void Cleanup(QString url) = 0;
  // Held by a file-store sync or a clone for its whole use of the temporary repository.
  virtual AsyncLock& RunLock() = 0;
};

}  // namespace quintavel
