#pragma once

#include "Application/ValueObjects/SyncFileInfo.h"
#include "Infrastructure/Sync/Remotes/GitForgeRemoteBase.h"

namespace quintavel {

// What GitHub and Gitea share: the contents API of a repository, whose listings come one folder
// at a time and whose file writes and deletes name the blob they replace.
class ContentsApiForgeRemote : public GitForgeRemoteBase {
 public:
  using GitForgeRemoteBase::GitForgeRemoteBase;

 protected:
  // The failure codes of the forge's file operations.
  struct OperationCodes {
    ErrorCode CreateRepo;
    ErrorCode ListFiles;
    ErrorCode Download;
    ErrorCode Upload;
    ErrorCode Delete;
  };
  virtual OperationCodes Codes() const = 0;

  // The existence probe, then the repository creation under the owner's organisation and, failing
  // that, under the token's own account.
  QCoro::Task<Result<>> CreateRepoAsync(CancellationToken cancel) override;
  // Depth-first listing; a missing folder lists as empty.
  QCoro::Task<Result<std::vector<SyncFileInfo>>> GetTreeAsync(QString path,
                                                              CancellationToken cancel) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> GetFileContentAsync(
      QString path, CancellationToken cancel) override;
  // Looks the blob up first when `sha` is not given.
  QCoro::Task<Result<>> PutFileContentAsync(QString path, std::shared_ptr<QIODevice> content,
                                            std::optional<QString> sha,
                                            CancellationToken cancel) override;
  QCoro::Task<Result<>> DeleteFileAsync(QString path, QString sha,
                                        CancellationToken cancel) override;

  // The request that answers a file's bytes.
  virtual HttpRequest RawFileRequest(const QString& path) const = 0;
  // The method of a file write; `replaces` when the file's blob is known.
  virtual QByteArray WriteMethod(bool replaces) const { return "PUT"; }
  // The contents address of a path (leading "/" ignored).
  virtual QUrl ContentsUrl(const QString& path) const = 0;
  // The API address followed by `path` ("/user/repos").
  virtual QUrl ApiUrl(const QString& path) const = 0;
  // A folder listing that may be cut short at this many entries counts as a failure; 0: no limit.
  virtual int ListingLimit() const { return 0; }

 private:
  // The file's current blob id, or nothing when the lookup fails.
  QCoro::Task<std::optional<QString>> LookupShaAsync(QString path, CancellationToken cancel);
  QCoro::Task<Result<>> ListFolderAsync(QString path, std::vector<SyncFileInfo>& files,
                                        ErrorCode code, int depth, CancellationToken cancel);
};

}  // namespace quintavel
