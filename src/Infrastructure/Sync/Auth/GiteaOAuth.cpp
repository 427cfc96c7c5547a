#include "Infrastructure/Sync/Auth/GiteaOAuth.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel {

namespace {

using oauth::EscapeDataString;

bool HasAccessToken(const std::optional<GiteaTokenResponse>& response) {
  return response && !response->AccessToken.value_or(QString()).isEmpty();
}

OAuthTokenResult ToResult(const GiteaTokenResponse& response) {
  return OAuthTokenResult{response.AccessToken.value_or(QString()), response.ExpiresIn,
                          response.RefreshToken};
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
  const QByteArray body =
      oauth::FormBody({{QStringLiteral("client_id"), client_id},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                       {QStringLiteral("redirect_uri"), redirect_uri},
                       {QStringLiteral("code_verifier"), code_verifier}});
  const HttpResponse response = co_await oauth::PostFormAsync(
      client, oauth::EndpointUrl(server, QStringLiteral("/login/oauth/access_token")), body, true,
      cancel);
  const QString text = QString::fromUtf8(response.Body);
  if (!response.IsSuccess()) {
    throw InvalidOperationException(QStringLiteral("Gitea/Forgejo token exchange failed (%1): %2")
                                        .arg(response.StatusCode)
                                        .arg(text));
  }
  const std::optional<GiteaTokenResponse> answer =
      GiteaOAuthJsonContext::ReadTokenResponse(response.Body);
  if (!HasAccessToken(answer)) {
    throw InvalidOperationException(
        QStringLiteral("Gitea/Forgejo token exchange returned no access token: ") + text);
  }
  co_return ToResult(*answer);
}

QCoro::Task<std::optional<OAuthTokenResult>> GiteaOAuth::RefreshTokenAsync(
    std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString refresh_token,
    CancellationToken cancel) {
  const QByteArray body =
      oauth::FormBody({{QStringLiteral("client_id"), client_id},
                       {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                       {QStringLiteral("refresh_token"), refresh_token}});
  const HttpResponse response = co_await oauth::PostFormAsync(
      client, oauth::EndpointUrl(server, QStringLiteral("/login/oauth/access_token")), body, true,
      cancel);
  if (!response.IsSuccess()) co_return std::nullopt;
  const std::optional<GiteaTokenResponse> answer =
      GiteaOAuthJsonContext::ReadTokenResponse(response.Body);
  if (!HasAccessToken(answer)) co_return std::nullopt;
  co_return ToResult(*answer);
}

}  // namespace quintavel
