#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/CancellationToken.h"
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"

namespace quintavel {

// The OAuth exchanges of Gitea and Forgejo servers for a public client with PKCE: the authorize
// address, the code exchange and the refresh. Stateless; the caller owns the client and stores
// the tokens. `server` is the server's base address (trailing "/" ignored).
class GiteaOAuth : public oauth::PkceTokenExchange<GiteaOAuth> {
 public:
  static QString BuildAuthorizeUrl(const QString& server, const QString& client_id,
                                   const QString& redirect_uri, const QString& code_challenge,
                                   const QString& state);
  static oauth::TokenEndpoint TokenExchange();
};

}  // namespace quintavel
