#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <optional>

#include "Application/ValueObjects/OAuthRedirectFlowInfo.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// The OAuth sign-in of the git forge remotes; answers tokens and stores nothing. `forge` is
// "github", "gitlab" or "gitea" (any letter case); `base_url` the server's address as configured.
// Failures throw; nothing is a refused or expired sign-in.
class IGitForgeOAuthService {
 public:
  virtual ~IGitForgeOAuthService() = default;

  // Opens the loopback listener and builds the authorize address (GitLab, Gitea/Forgejo).
  virtual QCoro::Task<OAuthRedirectFlowInfo> PrepareRedirectFlowAsync(
      QString forge, QString base_url, QString client_id, CancellationToken cancel = {}) = 0;
  // Waits for the browser, then exchanges the code; the listener is closed however it ends.
  virtual QCoro::Task<std::optional<OAuthTokenResult>> CompleteRedirectFlowAsync(
      QString forge, QString base_url, QString client_id, QString code_verifier,
      QString redirect_uri, CancellationToken cancel = {}) = 0;
  // GitHub, GitLab.
  virtual QCoro::Task<DeviceCodeInfo> StartDeviceFlowAsync(QString forge, QString base_url,
                                                           QString client_id,
                                                           CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<std::optional<OAuthTokenResult>> PollDeviceFlowAsync(
      QString forge, QString base_url, QString client_id, QString device_code,
      std::int32_t interval_seconds, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
