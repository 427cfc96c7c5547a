#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/Tasks.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel {

// GitHub's OAuth exchanges for a public client (no client secret): the device-flow sign-in and
// the refresh of an expiring token. Stateless; the caller owns the client, whose own headers
// (user agent, cookie) go with every request, and stores the tokens.
//
// Nothing (no result) is an ordinary outcome: a refused, expired or unfinished grant, a failed
// refresh. Transport failures, bodies that are not JSON and the device-code request's status
// error throw.
class GitHubOAuth {
 public:
  // The public GitHub site, where the sign-in endpoints live.
  static constexpr const char* kSiteUrl = "https://github.com";

  // Starts a device flow. `site_url` empty: the public site.
  static QCoro::Task<DeviceCodeInfo> RequestDeviceCodeAsync(std::shared_ptr<IHttpClient> client,
                                                            QString client_id, QString scope,
                                                            CancellationToken cancel = {},
                                                            QString site_url = {});

  // Polls until the user grants or refuses: each attempt first waits the current interval
  // (starting at `interval_seconds`; "slow_down" adds 5 seconds for the rest of the poll).
  // Cancellation noticed between attempts answers nothing; during a wait it throws
  // OperationCancelled.
  static QCoro::Task<std::optional<OAuthTokenResult>> PollForTokenAsync(
      std::shared_ptr<IHttpClient> client, QString client_id, QString device_code,
      std::int32_t interval_seconds, CancellationToken cancel = {}, QString site_url = {},
      oauth::DelayFunction delay = &Delay);

  static QCoro::Task<std::optional<OAuthTokenResult>> RefreshTokenAsync(
      std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
      CancellationToken cancel = {}, QString site_url = {});
};

}  // namespace quintavel
