/*
 * Runs the OAuth requests that differ between forges only in the endpoint record passed in. Each
 * function builds a form body, posts it through PostFormAsync and hands the answer to the record's
 * reader function, so the JSON shapes stay with the forge classes. The code exchange and the
 * device code request report a refusal by throwing, while the refresh and the poll return nullopt
 * for it. A device sign-in calls RequestDeviceCodeAsync first, then PollDeviceTokenAsync with the
 * device code it returned.
 */
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel::oauth {

// The parameters are taken by value so that the coroutine frame owns them across the await; a
// reference could dangle once the caller's argument is gone. `redirect_uri` must be the one sent
// in the authorize address, and `code_verifier` the one its challenge was computed from, or the
// server refuses the code.
QCoro::Task<OAuthTokenResult> ExchangeCodeAsync(TokenEndpoint endpoint,
                                                std::shared_ptr<IHttpClient> client, QString server,
                                                QString client_id, QString code,
                                                QString code_verifier, QString redirect_uri,
                                                CancellationToken cancel) {
  const QByteArray body =
      FormBody({{QStringLiteral("client_id"), client_id},
                {QStringLiteral("code"), code},
                {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                {QStringLiteral("redirect_uri"), redirect_uri},
                {QStringLiteral("code_verifier"), code_verifier}});
  const QUrl url = EndpointUrl(server, endpoint.Path);
  const HttpResponse response =
      co_await PostFormAsync(client, url, body, endpoint.AcceptJson, cancel);
  const QString text = QString::fromUtf8(response.Body);
  if (!response.IsSuccess()) {
    // The server's text is filled in last, so a "%1" inside it is printed as it stands and not
    // replaced by a later arg().
    throw InvalidStateError(QStringLiteral("%1 token exchange failed (%2): %3")
                                .arg(endpoint.ForgeName)
                                .arg(response.StatusCode)
                                .arg(text));
  }
  // A success status is not enough: a body that yields no access token still fails, and the
  // message quotes it.
  const std::optional<OAuthTokenResult> grant = endpoint.ReadGrant(response.Body);
  if (!grant) {
    throw InvalidStateError(
        QStringLiteral("%1 token exchange returned no access token: ").arg(endpoint.ForgeName) +
        text);
  }
  co_return *grant;
}

QCoro::Task<std::optional<OAuthTokenResult>> RefreshTokenAsync(TokenEndpoint endpoint,
                                                               std::shared_ptr<IHttpClient> client,
                                                               QString server, QString client_id,
                                                               QString refresh_token,
                                                               CancellationToken cancel) {
  const QByteArray body = FormBody({{QStringLiteral("client_id"), client_id},
                                    {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                    {QStringLiteral("refresh_token"), refresh_token}});
  const QUrl url = EndpointUrl(server, endpoint.Path);
  const HttpResponse response =
      co_await PostFormAsync(client, url, body, endpoint.AcceptJson, cancel);
  // The caller sees the same nullopt for a refusing status, whose body is not read, as for a
  // success without a token.
  if (!response.IsSuccess()) co_return std::nullopt;
  co_return endpoint.ReadGrant(response.Body);
}

QCoro::Task<DeviceCodeInfo> RequestDeviceCodeAsync(DeviceEndpoint endpoint,
                                                   std::shared_ptr<IHttpClient> client,
                                                   QString server, QString client_id, QString scope,
                                                   CancellationToken cancel) {
  const QByteArray body =
      FormBody({{QStringLiteral("client_id"), client_id}, {QStringLiteral("scope"), scope}});
  const QUrl url = EndpointUrl(server, endpoint.CodePath);
  const HttpResponse response =
      co_await PostFormAsync(client, url, body, endpoint.AcceptJson, cancel);
  // The status is tested before parsing, so a 502 with an HTML page gives an HttpError and not a
  // JSON failure.
  if (!response.IsSuccess()) throw HttpError::ForStatus(response.StatusCode);
  const std::optional<DeviceCodeInfo> answer = endpoint.ReadDeviceCode(response.Body);
  if (!answer) {
    throw InvalidStateError(
        QStringLiteral("Failed to deserialize %1 device code response.").arg(endpoint.ForgeName));
  }
  co_return *answer;
}

QCoro::Task<std::optional<OAuthTokenResult>> PollDeviceTokenAsync(
    DeviceEndpoint endpoint, std::shared_ptr<IHttpClient> client, QString server, QString client_id,
    QString device_code, std::int32_t interval_seconds, CancellationToken cancel,
    DelayFunction delay) {
  const QUrl url = EndpointUrl(server, endpoint.TokenPath);
  const QByteArray body =
      FormBody({{QStringLiteral("client_id"), client_id},
                {QStringLiteral("device_code"), device_code},
                {QStringLiteral("grant_type"),
                 QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}});
  // Held in 64 bits so that repeated additions cannot overflow the 32-bit argument. Starting from
  // 5, two "slow_down" answers give waits of 5, 10 and then 15 seconds.
  std::int64_t interval = interval_seconds;
  while (!cancel.IsCancellationRequested()) {
    co_await delay(std::chrono::seconds(interval), cancel);
    // The pending and refused states come in error bodies, whatever the status.
    const HttpResponse response =
        co_await PostFormAsync(client, url, body, endpoint.AcceptJson, cancel);
    // With a PendingStatus of 428, a 428 answer goes back to the wait without its body being read;
    // 0 turns the test off.
    if (endpoint.PendingStatus != 0 && response.StatusCode == endpoint.PendingStatus) continue;
    const std::optional<DevicePollAnswer> answer = endpoint.ReadPoll(response.Body);
    if (!answer) co_return std::nullopt;
    // No error ends the poll with whatever the reader put in Grant, which may itself be nullopt.
    if (answer->Error.isEmpty()) co_return answer->Grant;
    if (answer->Error == QStringLiteral("authorization_pending")) continue;
    if (answer->Error == QStringLiteral("slow_down")) {
      interval += 5;
      continue;
    }
    // Other errors, such as "access_denied" or "expired_token", are final, so polling stops.
    co_return std::nullopt;
  }
  co_return std::nullopt;
}

}  // namespace quintavel::oauth
