#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// The OAuth exchanges of Gitea and Forgejo servers for a public client with PKCE: the authorize
// address, the code exchange and the refresh. Stateless; the caller owns the client and stores
// the tokens. `server` is the server's base address (trailing "/" ignored).
class GiteaOAuth {
 public:
  static QString BuildAuthorizeUrl(const QString& server, const QString& client_id,
                                   const QString& redirect_uri, const QString& code_challenge,
                                   const QString& state);

  // Throws InvalidStateError with the server's answer when it refuses or grants no token.
  static QCoro::Task<OAuthTokenResult> ExchangeCodeAsync(std::shared_ptr<IHttpClient> client,
                                                         QString server, QString client_id,
                                                         QString code, QString code_verifier,
                                                         QString redirect_uri,
                                                         CancellationToken cancel = {});

  // Nothing when the server refuses or grants no token.
  static QCoro::Task<std::optional<OAuthTokenResult>> RefreshTokenAsync(
      std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString refresh_token,
      CancellationToken cancel = {});
};

}  // namespace quintavel
