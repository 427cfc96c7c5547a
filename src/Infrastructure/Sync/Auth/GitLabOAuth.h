#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/Tasks.h"
#include "Infrastructure/Sync/Auth/ForgeTokenExchange.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel {

// A GitLab server's OAuth exchanges for a public client (no client secret): the authorize
// address of a browser sign-in with PKCE, the code exchange, the refresh, and the device flow.
// Stateless; the caller owns the client and stores the tokens. `server` is the server's base
// address (trailing "/" ignored).
class GitLabOAuth : public oauth::PkceTokenExchange<GitLabOAuth> {
 public:
  static QString BuildAuthorizeUrl(const QString& server, const QString& client_id,
                                   const QString& redirect_uri, const QString& code_challenge,
                                   const QString& state, const QString& scope);
  static oauth::TokenEndpoint TokenExchange();

  static QCoro::Task<DeviceCodeInfo> RequestDeviceCodeAsync(std::shared_ptr<IHttpClient> client,
                                                            QString server, QString client_id,
                                                            QString scope,
                                                            CancellationToken cancel = {});

  // The device-flow poll of GitHubOAuth::PollForTokenAsync against GitLab's token endpoint; a
  // 428 answer also means "not yet".
  static QCoro::Task<std::optional<OAuthTokenResult>> PollDeviceTokenAsync(
      std::shared_ptr<IHttpClient> client, QString server, QString client_id, QString device_code,
      std::int32_t interval_seconds, CancellationToken cancel = {},
      oauth::DelayFunction delay = &Delay);
};

}  // namespace quintavel
