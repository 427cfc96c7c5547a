#pragma once

#include <functional>

#include "Application/ValueObjects/SyncFileInfo.h"
#include "Infrastructure/Sync/Remotes/GitForgeRemoteBase.h"

namespace quintavel {

// What GitHub and Gitea share: the contents API of a repository, whose listings come one folder
// at a time and whose file writes and deletes name the blob they replace.
class ContentsApiForgeRemote : public GitForgeRemoteBase {
 public:
  using GitForgeRemoteBase::GitForgeRemoteBase;

 protected:
  // The contents address of a path (leading "/" ignored).
  virtual QUrl ContentsUrl(const QString& path) const = 0;
  // The API address followed by `path` ("/user/repos").
  virtual QUrl ApiUrl(const QString& path) const = 0;
  // A folder listing that may be cut short at this many entries counts as a failure; 0: no limit.
  virtual int ListingLimit() const { return 0; }

  // The existence probe, then the repository creation under the owner's organisation and, failing
  // that, under the token's own account.
  QCoro::Task<Result<>> CreateRepoWithAsync(ErrorCode code, CancellationToken cancel);
  // Depth-first listing; a missing folder lists as empty.
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListTreeAsync(QString path, ErrorCode code,
                                                               CancellationToken cancel);
  // The file's current blob id, or nothing when the lookup fails.
  QCoro::Task<std::optional<QString>> LookupShaAsync(QString path, CancellationToken cancel);
  QCoro::Task<Result<>> DeleteWithAsync(QString path, QString sha, ErrorCode code,
                                        CancellationToken cancel);

 private:
  QCoro::Task<Result<>> ListFolderAsync(QString path, std::vector<SyncFileInfo>& files,
                                        ErrorCode code, int depth, CancellationToken cancel);
};

}  // namespace quintavel
