#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel::oauth {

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
    throw InvalidStateError(QStringLiteral("%1 token exchange failed (%2): %3")
                                .arg(endpoint.ForgeName)
                                .arg(response.StatusCode)
                                .arg(text));
  }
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
  if (!response.IsSuccess()) co_return std::nullopt;
  co_return endpoint.ReadGrant(response.Body);
}

}  // namespace quintavel::oauth
