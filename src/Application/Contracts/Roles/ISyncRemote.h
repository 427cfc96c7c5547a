#pragma once

#include <qcoro/qcorotask.h>

#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

#include "Application/Contracts/IGitService.h"
#include "Application/ValueObjects/SyncConfig.h"
#include "Application/ValueObjects/SyncFileInfo.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// One sync remote of any kind, as the sync engine sees it. A remote serves one run: it is
// created, initialised once, used and dropped. Expected problems (missing credentials, refused
// requests, missing files) come back as failed Results, never as exceptions.
class ISyncRemote {
 public:
  virtual ~ISyncRemote() = default;

  // Binds the remote to its configuration and reads its secrets; called first, exactly once.
  virtual QCoro::Task<Result<>> InitializeAsync(SyncConfig config,
                                                CancellationToken cancel = {}) = 0;
  // Whether the remote is reachable with the stored credentials.
  virtual QCoro::Task<Result<>> TestConnectionAsync(CancellationToken cancel = {}) = 0;
  // Every file below `folder` (the engine passes "/"), recursively, folders not listed.
  virtual QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(
      QString folder, CancellationToken cancel = {}) = 0;
  // The whole file as a readable stream; the caller reads it to the end and drops it.
  virtual QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(
      QString relative_path, CancellationToken cancel = {}) = 0;
  // Creates or replaces the file, with its missing parent folders; the caller owns `content`.
  virtual QCoro::Task<Result<>> UploadAsync(QString relative_path,
                                            std::shared_ptr<QIODevice> content,
                                            CancellationToken cancel = {}) = 0;
  // Deletes one file; a file that is already gone must not break a run.
  virtual QCoro::Task<Result<>> DeleteAsync(QString relative_path,
                                            CancellationToken cancel = {}) = 0;
  // Makes sure the remote's container exists, creating it when the kind can.
  virtual QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken cancel = {}) = 0;

  // Before the git sync path commits, fetches, merges and pushes `branch`. Default: nothing.
  virtual QCoro::Task<Result<>> PrepareForPushAsync(QString branch, CancellationToken cancel = {});
  // After a successful push of `branch`. Default: nothing.
  virtual QCoro::Task<Result<>> PostPushAsync(QString branch, CancellationToken cancel = {});
  // Leaves a repository in `folder` of a clone whose remote holds no repository data. Default:
  // initialise it and commit the downloaded files as "Clone from remote".
  virtual QCoro::Task<Result<>> InitializeClonedRepoAsync(QString folder,
                                                          std::shared_ptr<IGitService> git,
                                                          CancellationToken cancel = {});
};

}  // namespace quintavel
