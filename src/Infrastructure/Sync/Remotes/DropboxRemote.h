#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Application/ValueObjects/DropboxSettings.h"
#include "Common/Clock.h"
#include "Common/Tasks.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"
#include "Infrastructure/Sync/Remotes/HttpSend.h"

namespace quintavel {

// A journal folder kept in the user's Dropbox, below one root folder, over the Dropbox API v2.
// Every call goes through SendWithRetryAsync: a rejected access token is renewed once per call
// and rate limits are waited out (Retry-After, else 1, 2, 4, 8, 16 seconds). Requests always go
// straight to Dropbox, never through the CORS proxy. Overlapping transfers share the token: each
// request takes the current one when it is built.
class DropboxRemote final : public ISyncRemote {
 public:
  using RequestFactory = HttpRequestFactory;

  // `clock` gives the current time (token expiry, Retry-After dates); `delay` waits out rate
  // limits.
  DropboxRemote(std::shared_ptr<IHttpClientFactory> http, std::shared_ptr<ICredentialStore> secrets,
                DropboxSettings settings = {}, std::shared_ptr<IClock> clock = nullptr,
                oauth::DelayFunction delay = &Delay);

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

  // The Dropbox path of a path relative to the journal folder ("" is the Dropbox root).
  QString GetDropboxPath(const QString& relative_path) const;
  const QString& RootPath() const { return root_path_; }
  // The detail of a failed reply: its "error_summary", else its first 200 characters.
  static QString ReadErrorDetail(const HttpResponse& response);

 private:
  // Throws HttpError for a transport failure, OperationCancelled when
  // cancelled.
  QCoro::Task<HttpResponse> SendWithRetryAsync(RequestFactory factory, CancellationToken cancel);
  QCoro::Task<Result<>> RefreshAccessTokenInternalAsync(CancellationToken cancel);

  HttpRequest RpcRequest(const QString& path, QByteArray json) const;
  HttpRequest ContentRequest(const QString& path, const QByteArray& argument, QByteArray body,
                             const QByteArray& content_type) const;
  QString AccessToken() const;

  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<IHttpClient> client_;
  DropboxSettings settings_;
  std::shared_ptr<IClock> clock_;
  oauth::DelayFunction delay_;

  QString root_path_;
  std::optional<QString> remote_id_;
  std::optional<QString> refresh_token_;
  mutable std::mutex token_mutex_;
  std::optional<QString> access_token_;
  DateTimeOffset expiry_;
};

}  // namespace quintavel
