#include "Infrastructure/Sync/Auth/GitLabOAuth.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"

namespace quintavel {

namespace {

using oauth::EscapeDataString;

OAuthTokenResult ToResult(const GitLabTokenResponse& response) {
  return OAuthTokenResult{response.AccessToken.value_or(QString()), response.ExpiresIn,
                          response.RefreshToken};
}

bool HasAccessToken(const std::optional<GitLabTokenResponse>& response) {
  return response && !response->AccessToken.value_or(QString()).isEmpty();
}

std::optional<OAuthTokenResult> ReadGrant(QByteArrayView body) {
  const std::optional<GitLabTokenResponse> answer = GitLabOAuthJsonContext::ReadTokenResponse(body);
  if (!HasAccessToken(answer)) return std::nullopt;
  return ToResult(*answer);
}

oauth::TokenEndpoint TokenEndpoint() {
  return oauth::TokenEndpoint{QStringLiteral("/oauth/token"), false, QStringLiteral("GitLab"),
                              &ReadGrant};
}

}  // namespace

QString GitLabOAuth::BuildAuthorizeUrl(const QString& server, const QString& client_id,
                                       const QString& redirect_uri, const QString& code_challenge,
                                       const QString& state, const QString& scope) {
  return oauth::TrimEndSlashes(server) + QStringLiteral("/oauth/authorize?client_id=") +
         EscapeDataString(client_id) + QStringLiteral("&redirect_uri=") +
         EscapeDataString(redirect_uri) + QStringLiteral("&response_type=code&scope=") +
         EscapeDataString(scope) + QStringLiteral("&code_challenge=") + code_challenge +
         QStringLiteral("&code_challenge_method=S256&state=") + EscapeDataString(state);
}

QCoro::Task<OAuthTokenResult> GitLabOAuth::ExchangeCodeAsync(std::shared_ptr<IHttpClient> client,
                                                             QString server, QString client_id,
                                                             QString code, QString code_verifier,
                                                             QString redirect_uri,
                                                             CancellationToken cancel) {
  return oauth::ExchangeCodeAsync(TokenEndpoint(), std::move(client), std::move(server),
                                  std::move(client_id), std::move(code), std::move(code_verifier),
                                  std::move(redirect_uri), std::move(cancel));
}

QCoro::Task<std::optional<OAuthTokenResult>> GitLabOAuth::RefreshTokenAsync(
    std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString refresh_token,
    CancellationToken cancel) {
  return oauth::RefreshTokenAsync(TokenEndpoint(), std::move(client), std::move(server),
                                  std::move(client_id), std::move(refresh_token),
                                  std::move(cancel));
}

QCoro::Task<DeviceCodeInfo> GitLabOAuth::RequestDeviceCodeAsync(std::shared_ptr<IHttpClient> client,
                                                                QString server, QString client_id,
                                                                QString scope,
                                                                CancellationToken cancel) {
  const QByteArray body =
      oauth::FormBody({{QStringLiteral("client_id"), client_id}, {QStringLiteral("scope"), scope}});
  const HttpResponse response = co_await oauth::PostFormAsync(
      client, oauth::EndpointUrl(server, QStringLiteral("/oauth/authorize_device")), body, false,
      cancel);
  if (!response.IsSuccess()) throw HttpError::ForStatus(response.StatusCode);
  const std::optional<GitLabDeviceCodeResponse> answer =
      GitLabOAuthJsonContext::ReadDeviceCodeResponse(response.Body);
  if (!answer) {
    throw InvalidStateError(QStringLiteral("Failed to deserialize GitLab device code response."));
  }
  co_return DeviceCodeInfo{
      answer->DeviceCode.value_or(QString()), answer->UserCode.value_or(QString()),
      answer->VerificationUri.value_or(QString()), answer->ExpiresIn, answer->Interval};
}

QCoro::Task<std::optional<OAuthTokenResult>> GitLabOAuth::PollDeviceTokenAsync(
    std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString device_code,
    std::int32_t interval_seconds, CancellationToken cancel, oauth::DelayFunction delay) {
  const QUrl url = oauth::EndpointUrl(server, QStringLiteral("/oauth/token"));
  const QByteArray body =
      oauth::FormBody({{QStringLiteral("client_id"), client_id},
                       {QStringLiteral("device_code"), device_code},
                       {QStringLiteral("grant_type"),
                        QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}});
  std::int64_t interval = interval_seconds;
  while (!cancel.IsCancellationRequested()) {
    co_await delay(std::chrono::seconds(interval), cancel);
    const HttpResponse response = co_await oauth::PostFormAsync(client, url, body, false, cancel);
    if (response.StatusCode == 428) continue;
    const std::optional<GitLabTokenResponse> answer =
        GitLabOAuthJsonContext::ReadTokenResponse(response.Body);
    if (!answer) co_return std::nullopt;
    const QString error = answer->Error.value_or(QString());
    if (error.isEmpty()) {
      if (!HasAccessToken(answer)) co_return std::nullopt;
      co_return ToResult(*answer);
    }
    if (error == QStringLiteral("authorization_pending")) continue;
    if (error == QStringLiteral("slow_down")) {
      interval += 5;
      continue;
    }
    co_return std::nullopt;
  }
  co_return std::nullopt;
}

}  // namespace quintavel
