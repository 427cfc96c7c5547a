#include "Infrastructure/Sync/Auth/DropboxOAuth.h"

#include "Infrastructure/Sync/Auth/OAuthHttp.h"
#include "Infrastructure/Sync/WebJson.h"

namespace quintavel {

namespace {

const QString kRoot = QStringLiteral("$");

QCoro::Task<std::optional<DropboxTokenResponse>> PostToTokenEndpoint(
    std::shared_ptr<IHttpClient> client, QByteArray form, CancellationToken cancel,
    DropboxSettings settings) {
  QUrl url = oauth::EndpointUrl(settings.ApiUrl, QStringLiteral("/oauth2/token"));
  const HttpResponse response = co_await oauth::PostFormAsync(std::move(client), std::move(url),
                                                              std::move(form), false, cancel);
  if (!response.IsSuccess()) co_return std::nullopt;
  co_return DropboxOAuthJsonContext::ReadTokenResponse(response.Body);
}

}  // namespace

std::optional<DropboxTokenResponse> DropboxOAuthJsonContext::ReadTokenResponse(
    QByteArrayView body) {
  const webjson::Json document = webjson::Parse(body);
  if (document.is_null()) return std::nullopt;
  webjson::RequireObject(document, kRoot);
  return DropboxTokenResponse{
      .AccessToken = webjson::Text(document, "access_token", kRoot),
      .TokenType = webjson::Text(document, "token_type", kRoot),
      .ExpiresIn = webjson::Int32(document, "expires_in", kRoot).value_or(0),
      .RefreshToken = webjson::Text(document, "refresh_token", kRoot)};
}

QCoro::Task<std::optional<DropboxTokenResponse>> DropboxOAuth::ExchangeCodeAsync(
    std::shared_ptr<IHttpClient> client, QString code, QString code_verifier,
    CancellationToken cancel, DropboxSettings settings) {
  QByteArray form =
      oauth::FormBody({{QStringLiteral("code"), code},
                       {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                       {QStringLiteral("client_id"), settings.AppKey},
                       {QStringLiteral("code_verifier"), code_verifier}});
  std::optional<DropboxTokenResponse> reply =
      co_await PostToTokenEndpoint(std::move(client), std::move(form), cancel, std::move(settings));
  co_return reply;
}

QCoro::Task<std::optional<DropboxTokenResponse>> DropboxOAuth::RefreshAccessTokenAsync(
    std::shared_ptr<IHttpClient> client, QString refresh_token, CancellationToken cancel,
    DropboxSettings settings) {
  QByteArray form =
      oauth::FormBody({{QStringLiteral("refresh_token"), refresh_token},
                       {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                       {QStringLiteral("client_id"), settings.AppKey}});
  std::optional<DropboxTokenResponse> reply =
      co_await PostToTokenEndpoint(std::move(client), std::move(form), cancel, std::move(settings));
  co_return reply;
}

DropboxOAuthService::DropboxOAuthService(std::shared_ptr<IHttpClientFactory> http,
                                         DropboxSettings settings)
    : http_(std::move(http)), settings_(std::move(settings)) {}

QCoro::Task<std::optional<DropboxOAuthResult>> DropboxOAuthService::ExchangeCodeAsync(
    QString code, QString code_verifier, CancellationToken cancel) {
  // A client for this exchange only; released when the coroutine ends, however it ends.
  std::shared_ptr<IHttpClient> client = http_->CreateClient(IHttpClientFactory::kSyncRemote);
  const std::optional<DropboxTokenResponse> reply = co_await DropboxOAuth::ExchangeCodeAsync(
      std::move(client), std::move(code), std::move(code_verifier), cancel, settings_);
  if (!reply) co_return std::nullopt;
  co_return DropboxOAuthResult{reply->AccessToken.value_or(QString()), reply->ExpiresIn,
                               reply->RefreshToken};
}

}  // namespace quintavel
