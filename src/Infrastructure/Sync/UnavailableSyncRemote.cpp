#include "Infrastructure/Sync/UnavailableSyncRemote.h"

namespace quintavel {

UnavailableSyncRemote::UnavailableSyncRemote(QString kind) : kind_(std::move(kind)) {}

Error UnavailableSyncRemote::NotAvailable() const {
  return Error{kNotAvailable,
               QStringLiteral("%1 sync is not available in this version").arg(kind_)};
}

QCoro::Task<Result<>> UnavailableSyncRemote::InitializeAsync(SyncConfig, CancellationToken) {
  co_return NotAvailable();
}

QCoro::Task<Result<>> UnavailableSyncRemote::TestConnectionAsync(CancellationToken) {
  co_return NotAvailable();
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> UnavailableSyncRemote::ListFilesAsync(
    QString, CancellationToken) {
  co_return NotAvailable();
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> UnavailableSyncRemote::DownloadAsync(
    QString, CancellationToken) {
  co_return NotAvailable();
}

QCoro::Task<Result<>> UnavailableSyncRemote::UploadAsync(QString, std::shared_ptr<QIODevice>,
                                                         CancellationToken) {
  co_return NotAvailable();
}

QCoro::Task<Result<>> UnavailableSyncRemote::DeleteAsync(QString, CancellationToken) {
  co_return NotAvailable();
}

QCoro::Task<Result<>> UnavailableSyncRemote::EnsureRemoteExistsAsync(CancellationToken) {
  co_return NotAvailable();
}

}  // namespace quintavel
