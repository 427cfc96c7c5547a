#pragma once

#include <QString>

#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Common/ErrorCode.h"

namespace quintavel {

// Stands for a remote kind that this version cannot reach yet: every operation fails with
// Sync.NotAvailable and a message naming the kind, so a run ends with a clear error.
class UnavailableSyncRemote final : public ISyncRemote {
 public:
  static inline const ErrorCode kNotAvailable =
      ErrorCode::Sync::Code(QStringLiteral("NotAvailable"));

  // `kind` as users know it ("S3", "WebDAV", ...).
  explicit UnavailableSyncRemote(QString kind);

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(
      QString folder, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(
      QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> UploadAsync(QString relative_path, std::shared_ptr<QIODevice> content,
                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> DeleteAsync(QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken cancel = {}) override;

  Error NotAvailable() const;

 private:
  QString kind_;
};

}  // namespace quintavel
