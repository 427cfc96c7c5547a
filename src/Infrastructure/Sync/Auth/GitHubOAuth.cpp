/*
 * Adapts GitHub's device flow and token refresh to the shared OAuth exchanges. The public methods
 * add GitHub's paths, the site address and reader functions, then return the shared coroutine's
 * task. The readers turn GitHub's JSON into the common result types, and the shared code calls
 * them through function pointers once an answer has arrived.
 */
#include "Infrastructure/Sync/Auth/GitHubOAuth.h"

#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"

namespace quintavel {

namespace {

// Serves both the device-flow poll and the refresh; the grant_type in the form tells them apart.
const QString kTokenPath = QStringLiteral("/login/oauth/access_token");

// An empty address selects kSiteUrl, so callers can pass an unset setting straight through.
QString Site(const QString& site_url) {
  return site_url.isEmpty() ? QString::fromLatin1(GitHubOAuth::kSiteUrl) : site_url;
}

// Missing text fields become empty strings; nullopt is returned only when the reader finds no
// answer at all.
std::optional<DeviceCodeInfo> ReadDeviceCode(QByteArrayView body) {
  return oauth::DeviceCodeIn(GitHubOAuthJsonContext::ReadDeviceCodeResponse(body));
}

// A granted poll answers its token as it stands.
std::optional<oauth::DevicePollAnswer> ReadPoll(QByteArrayView body) {
  const std::optional<GitHubTokenResponse> answer = GitHubOAuthJsonContext::ReadTokenResponse(body);
  if (!answer) return std::nullopt;
  // A missing "error" becomes an empty string, which the poll loop takes as the end of the wait;
  // "authorization_pending" keeps it going.
  return oauth::DevicePollAnswer{answer->Error.value_or(QString()),
                                 OAuthTokenResult{answer->AccessToken.value_or(QString()),
                                                  answer->ExpiresIn, answer->RefreshToken}};
}

// GitHub reports a refused refresh in an error body.
std::optional<OAuthTokenResult> ReadGrant(QByteArrayView body) {
  const std::optional<GitHubTokenResponse> answer = GitHubOAuthJsonContext::ReadTokenResponse(body);
  // The error is tested before the token, so a body with a non-empty "error" never counts as a
  // grant, even under a success status.
  if (answer && !answer->Error.value_or(QString()).isEmpty()) return std::nullopt;
  return oauth::GrantIn(answer);
}

// The fields are filled by position, so their order must follow the struct; the two paths are both
// strings and would swap without a compile error. JSON is requested because GitHub otherwise
// answers in form encoding. The 0 means that no status stands for "not yet": pending is read from
// the body's "error".
oauth::DeviceEndpoint DeviceEndpoint() {
  return oauth::DeviceEndpoint{QStringLiteral("/login/device/code"),
                               kTokenPath,
                               true,
                               QStringLiteral("GitHub"),
                               0,
                               &ReadDeviceCode,
                               &ReadPoll};
}

}  // namespace

// Not a coroutine itself: the arguments move into the shared coroutine's own frame, so nothing
// refers back to this call after it returns.
QCoro::Task<DeviceCodeInfo> GitHubOAuth::RequestDeviceCodeAsync(std::shared_ptr<IHttpClient> client,
                                                                QString client_id, QString scope,
                                                                CancellationToken cancel,
                                                                QString site_url) {
  return oauth::RequestDeviceCodeAsync(DeviceEndpoint(), std::move(client), Site(site_url),
                                       std::move(client_id), std::move(scope), std::move(cancel));
}

QCoro::Task<std::optional<OAuthTokenResult>> GitHubOAuth::PollForTokenAsync(
    std::shared_ptr<IHttpClient> client, QString client_id, QString device_code,
    std::int32_t interval_seconds, CancellationToken cancel, QString site_url,
    oauth::DelayFunction delay) {
  return oauth::PollDeviceTokenAsync(DeviceEndpoint(), std::move(client), Site(site_url),
                                     std::move(client_id), std::move(device_code), interval_seconds,
                                     std::move(cancel), std::move(delay));
}

QCoro::Task<std::optional<OAuthTokenResult>> GitHubOAuth::RefreshTokenAsync(
    std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
    CancellationToken cancel, QString site_url) {
  // The record is built here with ReadGrant, not ReadPoll: a refresh needs a usable token or
  // nothing, with no pending state to pass on.
  return oauth::RefreshTokenAsync(
      oauth::TokenEndpoint{kTokenPath, true, QStringLiteral("GitHub"), &ReadGrant},
      std::move(client), Site(site_url), std::move(client_id), std::move(refresh_token),
      std::move(cancel));
}

}  // namespace quintavel
