#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/CancellationToken.h"

namespace quintavel::oauth {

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

}  // namespace quintavel::oauth
