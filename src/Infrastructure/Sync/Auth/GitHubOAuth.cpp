#include "Infrastructure/Sync/Auth/GitHubOAuth.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"

namespace quintavel {

namespace {

QUrl Endpoint(const QString& site_url, const char* path) {
  const QString site = site_url.isEmpty() ? QString::fromLatin1(GitHubOAuth::kSiteUrl) : site_url;
  return oauth::EndpointUrl(site, QString::fromLatin1(path));
}

OAuthTokenResult ToResult(const GitHubTokenResponse& response) {
  return OAuthTokenResult{response.AccessToken.value_or(QString()), response.ExpiresIn,
                          response.RefreshToken};
}

}  // namespace

QCoro::Task<DeviceCodeInfo> GitHubOAuth::RequestDeviceCodeAsync(std::shared_ptr<IHttpClient> client,
                                                                QString client_id, QString scope,
                                                                CancellationToken cancel,
                                                                QString site_url) {
  const QByteArray body =
      oauth::FormBody({{QStringLiteral("client_id"), client_id}, {QStringLiteral("scope"), scope}});
  const HttpResponse response = co_await oauth::PostFormAsync(
      client, Endpoint(site_url, "/login/device/code"), body, true, cancel);
  if (!response.IsSuccess()) throw HttpError::ForStatus(response.StatusCode);
  const std::optional<GitHubDeviceCodeResponse> answer =
      GitHubOAuthJsonContext::ReadDeviceCodeResponse(response.Body);
  if (!answer) {
    throw InvalidStateError(QStringLiteral("Failed to deserialize GitHub device code response."));
  }
  co_return DeviceCodeInfo{
      answer->DeviceCode.value_or(QString()), answer->UserCode.value_or(QString()),
      answer->VerificationUri.value_or(QString()), answer->ExpiresIn, answer->Interval};
}

QCoro::Task<std::optional<OAuthTokenResult>> GitHubOAuth::PollForTokenAsync(
    std::shared_ptr<IHttpClient> client, QString client_id, QString device_code,
    std::int32_t interval_seconds, CancellationToken cancel, QString site_url,
    oauth::DelayFunction delay) {
  const QUrl url = Endpoint(site_url, "/login/oauth/access_token");
  const QByteArray body =
      oauth::FormBody({{QStringLiteral("client_id"), client_id},
                       {QStringLiteral("device_code"), device_code},
                       {QStringLiteral("grant_type"),
                        QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}});
  std::int64_t interval = interval_seconds;
  while (!cancel.IsCancellationRequested()) {
    co_await delay(std::chrono::seconds(interval), cancel);
    // GitHub reports the pending and refused states in error bodies, whatever the status.
    const HttpResponse response = co_await oauth::PostFormAsync(client, url, body, true, cancel);
    const std::optional<GitHubTokenResponse> answer =
        GitHubOAuthJsonContext::ReadTokenResponse(response.Body);
    if (!answer) co_return std::nullopt;
    const QString error = answer->Error.value_or(QString());
    if (error.isEmpty()) co_return ToResult(*answer);
    if (error == QStringLiteral("authorization_pending")) continue;
    if (error == QStringLiteral("slow_down")) {
      interval += 5;
      continue;
    }
    co_return std::nullopt;
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<OAuthTokenResult>> GitHubOAuth::RefreshTokenAsync(
    std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
    CancellationToken cancel, QString site_url) {
  const QByteArray body =
      oauth::FormBody({{QStringLiteral("client_id"), client_id},
                       {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                       {QStringLiteral("refresh_token"), refresh_token}});
  const HttpResponse response = co_await oauth::PostFormAsync(
      client, Endpoint(site_url, "/login/oauth/access_token"), body, true, cancel);
  if (!response.IsSuccess()) co_return std::nullopt;
  const std::optional<GitHubTokenResponse> answer =
      GitHubOAuthJsonContext::ReadTokenResponse(response.Body);
  if (!answer || !answer->Error.value_or(QString()).isEmpty() ||
      answer->AccessToken.value_or(QString()).isEmpty()) {
    co_return std::nullopt;
  }
  co_return ToResult(*answer);
}

}  // namespace quintavel
