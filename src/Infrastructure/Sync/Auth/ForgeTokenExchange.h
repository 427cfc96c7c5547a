#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/CancellationToken.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel::oauth {

// The grant in a forge's token answer: nothing without an access token.
template <class TokenResponse>
std::optional<OAuthTokenResult> GrantIn(const std::optional<TokenResponse>& answer) {
  if (!answer || answer->AccessToken.value_or(QString()).isEmpty()) return std::nullopt;
  return OAuthTokenResult{*answer->AccessToken, answer->ExpiresIn, answer->RefreshToken};
}

// What tells one forge's code exchange and token refresh (a public client with PKCE) from
// another's; the exchanges themselves are the same.
struct TokenEndpoint {
  // Under the server's base address, e.g. "/oauth/token".
  QString Path;
  // Whether the request asks for a JSON answer (some forges answer a form otherwise).
  bool AcceptJson = false;
  // Names the forge in failure messages.
  QString ForgeName;
  // The grant in an answer's body: nothing when the body holds no access token.
  std::optional<OAuthTokenResult> (*ReadGrant)(QByteArrayView body) = nullptr;
};

// Throws InvalidStateError with the server's answer when it refuses or grants no token.
QCoro::Task<OAuthTokenResult> ExchangeCodeAsync(TokenEndpoint endpoint,
                                                std::shared_ptr<IHttpClient> client, QString server,
                                                QString client_id, QString code,
                                                QString code_verifier, QString redirect_uri,
                                                CancellationToken cancel);

// Nothing when the server refuses or grants no token.
QCoro::Task<std::optional<OAuthTokenResult>> RefreshTokenAsync(TokenEndpoint endpoint,
                                                               std::shared_ptr<IHttpClient> client,
                                                               QString server, QString client_id,
                                                               QString refresh_token,
                                                               CancellationToken cancel);

// The code exchange and the refresh of a forge that names its token endpoint in a static
// `TokenExchange()`: the forge's OAuth class derives from this one.
template <class Forge>
class PkceTokenExchange {
 public:
  // Throws InvalidStateError with the server's answer when it refuses or grants no token.
  static QCoro::Task<OAuthTokenResult> ExchangeCodeAsync(std::shared_ptr<IHttpClient> client,
                                                         QString server, QString client_id,
                                                         QString code, QString code_verifier,
                                                         QString redirect_uri,
                                                         CancellationToken cancel = {}) {
    return oauth::ExchangeCodeAsync(Forge::TokenExchange(), std::move(client), std::move(server),
                                    std::move(client_id), std::move(code), std::move(code_verifier),
                                    std::move(redirect_uri), std::move(cancel));
  }

  // Nothing when the server refuses or grants no token.
  static QCoro::Task<std::optional<OAuthTokenResult>> RefreshTokenAsync(
      std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString refresh_token,
      CancellationToken cancel = {}) {
    return oauth::RefreshTokenAsync(Forge::TokenExchange(), std::move(client), std::move(server),
                                    std::move(client_id), std::move(refresh_token),
                                    std::move(cancel));
  }
};

// One answer of a device-flow poll: its "error" (empty once the user granted) and the grant it
// holds.
struct DevicePollAnswer {
  QString Error;
  std::optional<OAuthTokenResult> Grant;
};

// What tells one forge's device flow from another's; the flows themselves are the same.
struct DeviceEndpoint {
  // Under the server's base address: where the device code is asked for, and where the token is
  // then polled for.
  QString CodePath;
  QString TokenPath;
  bool AcceptJson = false;
  // Names the forge in failure messages.
  QString ForgeName;
  // An answer status that means "not yet" as "authorization_pending" does; 0 when none does.
  int PendingStatus = 0;
  // Nothing when the body holds no answer (JSON null); a body that is not JSON throws JsonError.
  std::optional<DeviceCodeInfo> (*ReadDeviceCode)(QByteArrayView body) = nullptr;
  std::optional<DevicePollAnswer> (*ReadPoll)(QByteArrayView body) = nullptr;
};

// The device code, as the forges' device-code answers all spell it.
template <class DeviceCodeResponse>
std::optional<DeviceCodeInfo> DeviceCodeIn(const std::optional<DeviceCodeResponse>& answer) {
  if (!answer) return std::nullopt;
  return DeviceCodeInfo{
      answer->DeviceCode.value_or(QString()), answer->UserCode.value_or(QString()),
      answer->VerificationUri.value_or(QString()), answer->ExpiresIn, answer->Interval};
}

// Starts a device flow. A refusing status throws HttpError, an answer that holds none
// InvalidStateError.
QCoro::Task<DeviceCodeInfo> RequestDeviceCodeAsync(DeviceEndpoint endpoint,
                                                   std::shared_ptr<IHttpClient> client,
                                                   QString server, QString client_id, QString scope,
                                                   CancellationToken cancel);

// Polls until the user grants or refuses: each attempt first waits the current interval
// (starting at `interval_seconds`; "slow_down" adds 5 seconds for the rest of the poll).
// Cancellation noticed between attempts answers nothing; during a wait it throws
// OperationCancelled.
QCoro::Task<std::optional<OAuthTokenResult>> PollDeviceTokenAsync(
    DeviceEndpoint endpoint, std::shared_ptr<IHttpClient> client, QString server, QString client_id,
    QString device_code, std::int32_t interval_seconds, CancellationToken cancel,
    DelayFunction delay);

}  // namespace quintavel::oauth
