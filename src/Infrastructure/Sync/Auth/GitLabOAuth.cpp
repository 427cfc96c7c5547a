/*
 * Adapts GitLab to the shared OAuth exchanges and builds the address that opens its browser
 * sign-in. TokenExchange feeds the code exchange and refresh inherited from PkceTokenExchange,
 * while DeviceEndpoint feeds the device flow. Both records point to the same token path but use
 * different readers, because a poll must also pass on the server's "error".
 */
#include "Infrastructure/Sync/Auth/GitLabOAuth.h"

#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"

namespace quintavel {

namespace {

using oauth::EscapeDataString;

// The "error" field needs no test here: a refusal carries no access token, and GrantIn turns that
// into nullopt.
std::optional<OAuthTokenResult> ReadGrant(QByteArrayView body) {
  return oauth::GrantIn(GitLabOAuthJsonContext::ReadTokenResponse(body));
}

std::optional<DeviceCodeInfo> ReadDeviceCode(QByteArrayView body) {
  return oauth::DeviceCodeIn(GitLabOAuthJsonContext::ReadDeviceCodeResponse(body));
}

// A granted poll answers nothing when it holds no access token.
std::optional<oauth::DevicePollAnswer> ReadPoll(QByteArrayView body) {
  const std::optional<GitLabTokenResponse> answer = GitLabOAuthJsonContext::ReadTokenResponse(body);
  if (!answer) return std::nullopt;
  // The grant is nullopt while the user has not answered, and the error then decides whether
  // polling goes on. With no error and no token, the poll ends with nullopt.
  return oauth::DevicePollAnswer{answer->Error.value_or(QString()), oauth::GrantIn(answer)};
}

// A 428 answer also means "not yet".
oauth::DeviceEndpoint DeviceEndpoint() {
  // Filled by position, so the order must follow the struct. With 428 as the pending status, such
  // an answer leads to another wait before ReadPoll sees its body.
  return oauth::DeviceEndpoint{QStringLiteral("/oauth/authorize_device"),
                               QStringLiteral("/oauth/token"),
                               false,
                               QStringLiteral("GitLab"),
                               428,
                               &ReadDeviceCode,
                               &ReadPoll};
}

}  // namespace

// PkceTokenExchange calls this by name for each exchange and refresh, so it must stay static and
// accessible to that base class.
oauth::TokenEndpoint GitLabOAuth::TokenExchange() {
  return oauth::TokenEndpoint{QStringLiteral("/oauth/token"), false, QStringLiteral("GitLab"),
                              &ReadGrant};
}

QString GitLabOAuth::BuildAuthorizeUrl(const QString& server, const QString& client_id,
                                       const QString& redirect_uri, const QString& code_challenge,
                                       const QString& state, const QString& scope) {
  // Trimming the server keeps a base ending in "/git/" from giving "/git//oauth/authorize". The
  // other values are escaped because a raw "&" would start a new parameter, and the scope list
  // contains a space. The challenge goes in as it is: an S256 challenge is unpadded base64url,
  // whose letters, digits, "-" and "_" need no escaping, so callers must pass it in that form.
  return oauth::TrimEndSlashes(server) + QStringLiteral("/oauth/authorize?client_id=") +
         EscapeDataString(client_id) + QStringLiteral("&redirect_uri=") +
         EscapeDataString(redirect_uri) + QStringLiteral("&response_type=code&scope=") +
         EscapeDataString(scope) + QStringLiteral("&code_challenge=") + code_challenge +
         QStringLiteral("&code_challenge_method=S256&state=") + EscapeDataString(state);
}

QCoro::Task<DeviceCodeInfo> GitLabOAuth::RequestDeviceCodeAsync(std::shared_ptr<IHttpClient> client,
                                                                QString server, QString client_id,
                                                                QString scope,
                                                                CancellationToken cancel) {
  return oauth::RequestDeviceCodeAsync(DeviceEndpoint(), std::move(client), std::move(server),
                                       std::move(client_id), std::move(scope), std::move(cancel));
}

// `interval_seconds` is the first wait, normally the Interval from the device code answer;
// `device_code` must come from the same server and client id.
QCoro::Task<std::optional<OAuthTokenResult>> GitLabOAuth::PollDeviceTokenAsync(
    std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString device_code,
    std::int32_t interval_seconds, CancellationToken cancel, oauth::DelayFunction delay) {
  return oauth::PollDeviceTokenAsync(DeviceEndpoint(), std::move(client), std::move(server),
                                     std::move(client_id), std::move(device_code), interval_seconds,
                                     std::move(cancel), std::move(delay));
}

}  // namespace quintavel
