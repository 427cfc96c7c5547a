#pragma once

#include <memory>
#include <mutex>

#include "Application/Contracts/IGitForgeOAuthService.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/IOAuthCallbackListener.h"
#include "Application/ValueObjects/ForgeSettings.h"
#include "Common/Tasks.h"
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

namespace quintavel {

// Runs the forges' sign-ins: the redirect flow with PKCE through the loopback listener (GitLab,
// Gitea/Forgejo) and the device flow (GitHub, GitLab). Every exchange goes straight to the forge
// through the "SyncRemote" client, never through the CORS proxy: codes and tokens are not handed
// to a third party. One redirect flow at a time.
class GitForgeOAuthService final : public IGitForgeOAuthService {
 public:
  static constexpr const char* kUserAgent = "Quintavel/1.0";

  // `settings` names GitHub's site; `delay` waits between device-flow polls.
  GitForgeOAuthService(std::shared_ptr<IHttpClientFactory> http,
                       std::shared_ptr<IOAuthCallbackListener> listener,
                       ForgeSettings settings = {}, oauth::DelayFunction delay = &Delay);

  QCoro::Task<OAuthRedirectFlowInfo> PrepareRedirectFlowAsync(
      QString forge, QString base_url, QString client_id, CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<OAuthTokenResult>> CompleteRedirectFlowAsync(
      QString forge, QString base_url, QString client_id, QString code_verifier,
      QString redirect_uri, CancellationToken cancel = {}) override;
  QCoro::Task<DeviceCodeInfo> StartDeviceFlowAsync(QString forge, QString base_url,
                                                   QString client_id,
                                                   CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<OAuthTokenResult>> PollDeviceFlowAsync(
      QString forge, QString base_url, QString client_id, QString device_code,
      std::int32_t interval_seconds, CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<IHttpClient> CreateHttpClient() const;

  std::shared_ptr<IHttpClientFactory> http_;
  std::shared_ptr<IOAuthCallbackListener> listener_;
  ForgeSettings settings_;
  oauth::DelayFunction delay_;
  std::mutex mutex_;
  QString expected_state_;
};

}  // namespace quintavel
