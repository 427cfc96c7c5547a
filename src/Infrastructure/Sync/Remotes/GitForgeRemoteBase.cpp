#include "Infrastructure/Sync/Remotes/GitForgeRemoteBase.h"

#include <QBuffer>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Http/HttpClient.h"
#include "Infrastructure/Http/HttpStatusName.h"
#include "Infrastructure/Http/QtNetworkHandler.h"
#include "Infrastructure/Sync/Remotes/CorsProxyHandler.h"

namespace quintavel {

namespace {

std::shared_ptr<DefaultHeadersHttpClient> WithHeaders(std::shared_ptr<IHttpClient> inner) {
  return std::make_shared<DefaultHeadersHttpClient>(std::move(inner));
}

std::shared_ptr<IHttpClient> PlainClient(const std::shared_ptr<IHttpClientFactory>& factory) {
  if (factory) return factory->CreateClient(IHttpClientFactory::kSyncRemote);
  return std::make_shared<HttpClient>(std::make_shared<QtNetworkHandler>(), std::nullopt);
}

bool CarriesToken(const HttpRequest& request) {
  for (const auto& [name, value] : request.Headers) {
    if (name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
        name.compare("PRIVATE-TOKEN", Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

GitForgeRemoteBase::GitForgeRemoteBase(std::shared_ptr<IHttpClientFactory> http,
                                       std::shared_ptr<ICredentialStore> secrets,
                                       std::shared_ptr<ConfigService> config_service,
                                       ForgeSettings settings, std::shared_ptr<IClock> clock)
    : http_(std::move(http)),
      secrets_(std::move(secrets)),
      config_service_(std::move(config_service)),
      settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : IClock::System()),
      client_(WithHeaders(PlainClient(http_))) {}

QString GitForgeRemoteBase::GetGitUsername() const { return QStringLiteral("x-access-token"); }

QCoro::Task<Result<>> GitForgeRemoteBase::InitializeAsync(SyncConfig config,
                                                          CancellationToken cancel) {
  // The proxy only when the user turned it on; read once, so a later change reaches the remotes
  // made afterwards.
  if (config_service_) {
    const std::optional<QString> proxy = config_service_->CorsProxyBaseUrl();
    if (proxy && !proxy->trimmed().isEmpty()) {
      auto handler = std::make_shared<CorsProxyHandler>(*proxy);
      handler->SetInnerHandler(std::make_shared<QtNetworkHandler>());
      client_ = WithHeaders(std::make_shared<HttpClient>(handler, std::nullopt));
      proxy_base_url_ = *proxy;
    }
  }

  const QString id = config.Id();
  if (!id.isEmpty()) {
    const QString access_key = SyncCredentialKeys::OAuthAccessToken(id);
    std::optional<QString> oauth_token = co_await secrets_->GetSecretAsync(access_key, cancel);
    if (oauth_token && !oauth_token->isEmpty()) {
      const QString expiry_key = SyncCredentialKeys::OAuthAccessTokenExpiry(id);
      const std::optional<QString> expiry_text =
          co_await secrets_->GetSecretAsync(expiry_key, cancel);
      const std::optional<DateTimeOffset> expiry =
          expiry_text ? DateTimeOffset::TryParse(*expiry_text) : std::nullopt;
      if (expiry && clock_->UtcNow().UtcTicks() >= expiry->UtcTicks()) {
        const bool refreshed = co_await TryRefreshOAuthTokenAsync(config, cancel);
        if (refreshed) {
          oauth_token = co_await secrets_->GetSecretAsync(access_key, cancel);
        } else {
          oauth_token.reset();
        }
      }
    }
    if (oauth_token && !oauth_token->isEmpty()) {
      access_token_ = *oauth_token;
      is_oauth_ = true;
      SetupHttpClient();
      co_return Result<>();
    }
  }

  std::optional<QString> pat;
  if (!id.isEmpty()) {
    const QString pat_key = SyncCredentialKeys::Pat(id);
    pat = co_await secrets_->GetSecretAsync(pat_key, cancel);
  }
  if (!pat) {
    const QString legacy_key = QString::fromLatin1(kLegacyPatKey);
    pat = co_await secrets_->GetSecretAsync(legacy_key, cancel);
  }
  access_token_ = pat.value_or(QString());
  if (access_token_.isEmpty()) {
    co_return Error{ErrorCode::Sync::NoToken,
                    QStringLiteral("No personal access token or OAuth token configured")};
  }
  is_oauth_ = false;
  SetupHttpClient();
  co_return Result<>();
}

void GitForgeRemoteBase::SetupHttpClient() {
  if (const std::optional<AuthHeader> auth = GetAuthHeader()) {
    client_->Set("Authorization", auth->Scheme + ' ' + auth->Parameter);
  } else {
    client_->Remove("Authorization");
  }
  client_->Set("Accept", "application/json");
  if (!client_->Contains("User-Agent")) client_->Add("User-Agent", kUserAgent);
}

QCoro::Task<Result<HttpResponse>> GitForgeRemoteBase::SendAsync(HttpRequest request,
                                                                CancellationToken cancel,
                                                                QList<QByteArray> omit) {
  client_->Apply(request, omit);
  if (CarriesToken(request)) {
    const QUrl destination =
        proxy_base_url_ ? CorsProxyHandler::Rewrite(*proxy_base_url_, request.Url) : request.Url;
    if (!git::MaySendToken(destination.toString())) {
      co_return Error{ErrorCode::Exception,
                      QStringLiteral("Refusing to send a token over unencrypted http to %1. Use "
                                     "an https address.")
                          .arg(destination.host())};
    }
  }
  // The defaults are in place already.
  std::shared_ptr<IHttpClient> client = client_->Inner();
  Result<HttpResponse> response = co_await client->SendAsync(std::move(request), cancel);
  co_return response;
}

QCoro::Task<Result<HttpResponse>> GitForgeRemoteBase::ProbeAsync(CancellationToken cancel) {
  HttpRequest request;
  request.Url = ToUrl(GetGitCloneUrl() + QStringLiteral("/info/refs?service=git-upload-pack"));
  const QByteArray credentials = (GetGitUsername() + u':' + access_token_).toUtf8().toBase64();
  request.Headers.push_back({"Authorization", "Basic " + credentials});
  const QList<QByteArray> omit = {"PRIVATE-TOKEN"};
  Result<HttpResponse> response = co_await SendAsync(std::move(request), cancel, omit);
  co_return response;
}

QCoro::Task<Result<>> GitForgeRemoteBase::TestConnectionAsync(CancellationToken cancel) {
  const Result<HttpResponse> probed = co_await ProbeAsync(cancel);
  if (!probed.IsOk()) co_return Error{ErrorCode::Sync::TestFailed, probed.Error().Message};
  const HttpResponse& response = probed.Value();
  if (response.IsSuccess()) co_return Result<>();
  if (response.StatusCode == 404) {
    co_return Error{ErrorCode::Sync::TestFailed,
                    QStringLiteral("Repository '%1' not found. Either it doesn't exist or the "
                                   "token doesn't have access.")
                        .arg(repository_path_)};
  }
  if (response.StatusCode == 401 || response.StatusCode == 403) {
    co_return Error{
        ErrorCode::Sync::TestFailed,
        QStringLiteral(
            "Authentication failed. Check that your token is valid and has push access.")};
  }
  co_return Error{ErrorCode::Sync::TestFailed,
                  QStringLiteral("%1 %2: %3")
                      .arg(response.StatusCode)
                      .arg(HttpStatusName(response.StatusCode), QString::fromUtf8(response.Body))};
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> GitForgeRemoteBase::ListFilesAsync(
    QString folder, CancellationToken cancel) {
  Result<std::vector<SyncFileInfo>> listed = co_await GetTreeAsync(std::move(folder), cancel);
  co_return listed;
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> GitForgeRemoteBase::DownloadAsync(
    QString relative_path, CancellationToken cancel) {
  Result<std::shared_ptr<QIODevice>> content =
      co_await GetFileContentAsync(std::move(relative_path), cancel);
  co_return content;
}

QCoro::Task<Result<>> GitForgeRemoteBase::UploadAsync(QString relative_path,
                                                      std::shared_ptr<QIODevice> content,
                                                      CancellationToken cancel) {
  Result<> written = co_await PutFileContentAsync(std::move(relative_path), std::move(content),
                                                  std::nullopt, cancel);
  co_return written;
}

QCoro::Task<Result<>> GitForgeRemoteBase::DeleteAsync(QString relative_path,
                                                      CancellationToken cancel) {
  Result<> deleted = co_await DeleteFileAsync(std::move(relative_path), QString(), cancel);
  co_return deleted;
}

QCoro::Task<Result<HttpResponse>> GitForgeRemoteBase::SendForSuccessAsync(
    HttpRequest request, ErrorCode code, CancellationToken cancel) {
  Result<HttpResponse> answered = co_await SendAsync(std::move(request), cancel);
  if (!answered.IsOk()) co_return Error{code, answered.Error().Message};
  if (!answered.Value().IsSuccess()) {
    co_return Error{code, QStringLiteral("Failed: ") + HttpStatusName(answered.Value().StatusCode)};
  }
  co_return answered;
}

HttpRequest GitForgeRemoteBase::JsonRequest(QByteArray method, QUrl url, QByteArray body) {
  HttpRequest request;
  request.Method = std::move(method);
  request.Url = std::move(url);
  request.Headers.push_back({"Content-Type", "application/json; charset=utf-8"});
  request.Body = std::move(body);
  return request;
}

QCoro::Task<Result<>> GitForgeRemoteBase::EnsureRemoteExistsAsync(CancellationToken cancel) {
  Result<> created = co_await CreateRepoAsync(cancel);
  co_return created;
}

QCoro::Task<Result<>> GitForgeRemoteBase::InitializeClonedRepoAsync(
    QString folder, std::shared_ptr<IGitService> git, CancellationToken cancel) {
  Result<> initialized = co_await git->InitializeAsync(folder, cancel);
  if (!initialized.IsOk()) co_return initialized;
  const QString url = GetGitCloneUrl();
  const std::optional<QString> user_name = GetGitUsername();
  const std::optional<QString> token = access_token_;
  Result<std::optional<QString>> fetched =
      co_await git->FetchFromRemoteAsync(url, user_name, token, cancel);
  if (!fetched.IsOk()) co_return fetched.Error();
  co_return Result<>();
}

QCoro::Task<bool> GitForgeRemoteBase::TryRefreshOAuthTokenAsync(SyncConfig config,
                                                                CancellationToken cancel) {
  const std::optional<QString> forge_client_id = RefreshClientId(config);
  const QString id = config.Id();
  if (!forge_client_id || id.isEmpty()) co_return false;
  const QString client_id = *forge_client_id;
  const QString refresh_key = SyncCredentialKeys::OAuthRefreshToken(id);
  const std::optional<QString> refresh_token =
      co_await secrets_->GetSecretAsync(refresh_key, cancel);
  if (!refresh_token || refresh_token->isEmpty()) co_return false;
  if (client_id.isEmpty()) co_return false;

  // A sign-in exchange: straight to the forge, never through the CORS proxy.
  const std::shared_ptr<IHttpClient> sign_in_client = [this] {
    auto client = WithHeaders(PlainClient(http_));
    client->Add("User-Agent", kUserAgent);
    return client;
  }();
  const std::optional<OAuthTokenResult> result =
      co_await RefreshGrantAsync(sign_in_client, client_id, *refresh_token, cancel);
  if (!result) co_return false;

  const QString access_key = SyncCredentialKeys::OAuthAccessToken(id);
  co_await secrets_->SetSecretAsync(access_key, result->AccessToken, cancel);
  if (result->RefreshToken) {
    co_await secrets_->SetSecretAsync(refresh_key, *result->RefreshToken, cancel);
  }
  if (result->ExpiresIn) {
    const DateTimeOffset now = clock_->UtcNow().ToUtc();
    const DateTimeOffset expiry =
        DateTimeOffset::FromClockTicks(now.ClockTicks() + static_cast<qint64>(*result->ExpiresIn) *
                                                              DateTimeOffset::kTicksPerSecond,
                                       std::chrono::minutes(0));
    const QString expiry_key = SyncCredentialKeys::OAuthAccessTokenExpiry(id);
    co_await secrets_->SetSecretAsync(expiry_key, expiry.ToRoundTripString(), cancel);
  }
  co_return true;
}

QString GitForgeRemoteBase::TrimEndSlashes(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

QString GitForgeRemoteBase::TrimLeadingSlashes(QString text) {
  while (text.startsWith(u'/')) text.remove(0, 1);
  return text;
}

QString GitForgeRemoteBase::EncodePath(const QString& path) {
  const QStringList segments = TrimLeadingSlashes(path).split(u'/');
  QStringList encoded;
  encoded.reserve(segments.size());
  for (const QString& segment : segments) {
    encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
  }
  return encoded.join(u'/');
}

QUrl GitForgeRemoteBase::ToUrl(const QString& text) { return QUrl(text, QUrl::TolerantMode); }

std::shared_ptr<QIODevice> GitForgeRemoteBase::ToStream(QByteArray bytes) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(std::move(bytes));
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

QByteArray GitForgeRemoteBase::ReadAll(const std::shared_ptr<QIODevice>& content) {
  return content ? content->readAll() : QByteArray();
}

}  // namespace quintavel
