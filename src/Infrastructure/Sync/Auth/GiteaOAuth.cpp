/*
 * Supplies the token endpoint and the authorize address for Gitea and Forgejo, while the inherited
 * exchange code does the requests. There is no device flow here.
 */
#include "Infrastructure/Sync/Auth/GiteaOAuth.h"

#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel {

namespace {

using oauth::EscapeDataString;

// A body without an access token gives nullopt, which the code exchange reports as an exception
// and the refresh passes on.
std::optional<OAuthTokenResult> ReadGrant(QByteArrayView body) {
  return oauth::GrantIn(GiteaOAuthJsonContext::ReadTokenResponse(body));
}

}  // namespace

// Gitea and Forgejo are asked for a JSON answer.
oauth::TokenEndpoint GiteaOAuth::TokenExchange() {
  return oauth::TokenEndpoint{QStringLiteral("/login/oauth/access_token"), true,
                              QStringLiteral("Gitea/Forgejo"), &ReadGrant};
}

QString GiteaOAuth::BuildAuthorizeUrl(const QString& server, const QString& client_id,
                                      const QString& redirect_uri, const QString& code_challenge,
                                      const QString& state) {
  // Values are escaped so that a "&" or "=" in them cannot split the query; the base64url
  // challenge needs no escaping. No scope is sent.
  return oauth::TrimEndSlashes(server) + QStringLiteral("/login/oauth/authorize?client_id=") +
         EscapeDataString(client_id) + QStringLiteral("&redirect_uri=") +
         EscapeDataString(redirect_uri) + QStringLiteral("&response_type=code&code_challenge=") +
         code_challenge + QStringLiteral("&code_challenge_method=S256&state=") +
         EscapeDataString(state);
}

}  // namespace quintavel
