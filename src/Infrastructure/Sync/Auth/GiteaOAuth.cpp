#include "Infrastructure/Sync/Auth/GiteaOAuth.h"

#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel {

namespace {

using oauth::EscapeDataString;

std::optional<OAuthTokenResult> ReadGrant(QByteArrayView body) {
  return oauth::GrantIn(GiteaOAuthJsonContext::ReadTokenResponse(body));
}

// Gitea and Forgejo are asked for a JSON answer.
oauth::TokenEndpoint TokenEndpoint() {
  return oauth::TokenEndpoint{QStringLiteral("/login/oauth/access_token"), true,
                              QStringLiteral("Gitea/Forgejo"), &ReadGrant};
}

}  // namespace

QString GiteaOAuth::BuildAuthorizeUrl(const QString& server, const QString& client_id,
                                      const QString& redirect_uri, const QString& code_challenge,
                                      const QString& state) {
  return oauth::TrimEndSlashes(server) + QStringLiteral("/login/oauth/authorize?client_id=") +
         EscapeDataString(client_id) + QStringLiteral("&redirect_uri=") +
         EscapeDataString(redirect_uri) + QStringLiteral("&response_type=code&code_challenge=") +
         code_challenge + QStringLiteral("&code_challenge_method=S256&state=") +
         EscapeDataString(state);
}

QCoro::Task<OAuthTokenResult> GiteaOAuth::ExchangeCodeAsync(std::shared_ptr<IHttpClient> client,
                                                            QString server, QString client_id,
                                                            QString code, QString code_verifier,
                                                            QString redirect_uri,
                                                            CancellationToken cancel) {
  return oauth::ExchangeCodeAsync(TokenEndpoint(), std::move(client), std::move(server),
                                  std::move(client_id), std::move(code), std::move(code_verifier),
                                  std::move(redirect_uri), std::move(cancel));
}

QCoro::Task<std::optional<OAuthTokenResult>> GiteaOAuth::RefreshTokenAsync(
    std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString refresh_token,
    CancellationToken cancel) {
  return oauth::RefreshTokenAsync(TokenEndpoint(), std::move(client), std::move(server),
                                  std::move(client_id), std::move(refresh_token),
                                  std::move(cancel));
}

}  // namespace quintavel
