/*
 * Picks the forge class for a sign-in by the forge's lower-cased name and supplies it with a
 * client, scopes and settings. In the redirect flow, PrepareRedirectFlowAsync opens the listener
 * and remembers the state, and CompleteRedirectFlowAsync waits for the code, trades it for a token
 * and closes the listener. The two share the listener and expected_state_, so they must run in
 * that order, one sign-in at a time. The device flow keeps nothing here between its start and its
 * poll: the caller carries the device code and interval across.
 */
#include "Infrastructure/Sync/Auth/GitForgeOAuthService.h"

#include "Application/Services/OAuthPkce.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Http/DefaultHeadersHttpClient.h"
#include "Infrastructure/Sync/Auth/GitHubOAuth.h"
#include "Infrastructure/Sync/Auth/GitLabOAuth.h"
#include "Infrastructure/Sync/Auth/GiteaOAuth.h"

namespace quintavel {

namespace {

// A space-separated list, as OAuth writes scopes; the redirect flow and the device flow both
// request it.
const QString kGitLabScopes = QStringLiteral("read_repository write_repository");

// Makes the forge comparisons case-insensitive: "GitLab" and "gitlab" take the same branch.
QString Lower(const QString& forge) { return forge.toLower(); }

}  // namespace

GitForgeOAuthService::GitForgeOAuthService(std::shared_ptr<IHttpClientFactory> http,
                                           std::shared_ptr<IOAuthCallbackListener> listener,
                                           ForgeSettings settings, oauth::DelayFunction delay)
    : http_(std::move(http)),
      listener_(std::move(listener)),
      settings_(std::move(settings)),
      delay_(std::move(delay)) {}

// Wraps a newly requested client on each call. The default user agent is added only when the
// wrapper does not already hold one, so a configured value wins.
std::shared_ptr<IHttpClient> GitForgeOAuthService::CreateHttpClient() const {
  auto client = std::make_shared<DefaultHeadersHttpClient>(
      http_->CreateClient(IHttpClientFactory::kSyncRemote));
  if (!client->Contains("User-Agent")) client->Add("User-Agent", kUserAgent);
  return client;
}

// The service must outlive the returned task, because listener_ and mutex_ are used after the
// await. Errors thrown in here, including the unsupported forge, reach the caller when it awaits
// the task.
QCoro::Task<OAuthRedirectFlowInfo> GitForgeOAuthService::PrepareRedirectFlowAsync(
    QString forge, QString base_url, QString client_id, CancellationToken cancel) {
  // Only the challenge goes into the authorize address. The verifier is returned to the caller,
  // who must hand it back to CompleteRedirectFlowAsync for the exchange to succeed.
  const QString verifier = OAuthPkce::RandomBase64Url();
  const QString challenge = OAuthPkce::ComputeCodeChallenge(verifier);
  const QString name = Lower(forge);
  // Checked before the listener opens: a refused forge leaves no port behind.
  if (name != u"gitlab" && name != u"gitea") {
    throw BadArgumentError(QStringLiteral("Redirect flow not supported for forge: ") + forge);
  }
  QString redirect_uri;
  QString state;
  QString authorize_url;
  try {
    redirect_uri = co_await listener_->StartAndGetRedirectUriAsync(cancel);
    state = OAuthPkce::RandomBase64Url();
    // The server echoes the state in its redirect, so the port travels with it: port 51234 and a
    // random part "abc" give "51234.abc". The whole string, prefix included, becomes the expected
    // state.
    if (const std::optional<int> port = listener_->Port()) {
      state = QString::number(*port) + u'.' + state;
    }
    authorize_url =
        name == u"gitlab"
            ? GitLabOAuth::BuildAuthorizeUrl(base_url, client_id, redirect_uri, challenge, state,
                                             kGitLabScopes)
            : GiteaOAuth::BuildAuthorizeUrl(base_url, client_id, redirect_uri, challenge, state);
  } catch (...) {
    // A failure while starting the listener or building the address must not leave it open, since
    // no completing call will follow to close it.
    listener_->Dispose();
    throw;
  }
  {
    // Stored only once the address is ready. The lock covers just the assignment and is never held
    // across a co_await, where the coroutine might resume on another thread. A later preparation
    // overwrites the value.
    std::lock_guard lock(mutex_);
    expected_state_ = state;
  }
  co_return OAuthRedirectFlowInfo{authorize_url, redirect_uri, verifier, state};
}

QCoro::Task<std::optional<OAuthTokenResult>> GitForgeOAuthService::CompleteRedirectFlowAsync(
    QString forge, QString base_url, QString client_id, QString code_verifier, QString redirect_uri,
    CancellationToken cancel) {
  QString expected;
  {
    // Copied out so that the lock is released before the long wait for the browser.
    std::lock_guard lock(mutex_);
    expected = expected_state_;
  }
  std::optional<OAuthTokenResult> result;
  try {
    // `expected` lets the listener tie the incoming redirect to the prepared sign-in.
    const QString code = co_await listener_->WaitForCodeAsync(expected, cancel);
    const std::shared_ptr<IHttpClient> client = CreateHttpClient();
    const QString name = Lower(forge);
    if (name == u"gitlab") {
      result = co_await GitLabOAuth::ExchangeCodeAsync(client, base_url, client_id, code,
                                                       code_verifier, redirect_uri, cancel);
    } else if (name == u"gitea") {
      result = co_await GiteaOAuth::ExchangeCodeAsync(client, base_url, client_id, code,
                                                      code_verifier, redirect_uri, cancel);
    }
  } catch (...) {
    // The listener is closed on failure and cancellation as well as on success below, so the next
    // sign-in can start it afresh.
    listener_->Dispose();
    throw;
  }
  listener_->Dispose();
  co_return result;
}

QCoro::Task<DeviceCodeInfo> GitForgeOAuthService::StartDeviceFlowAsync(QString forge,
                                                                       QString base_url,
                                                                       QString client_id,
                                                                       CancellationToken cancel) {
  const QString name = Lower(forge);
  // `base_url` plays no part for GitHub, whose site comes from the settings; GitLab uses the
  // caller's address.
  if (name == u"github") {
    std::shared_ptr<IHttpClient> client = CreateHttpClient();
    DeviceCodeInfo info = co_await GitHubOAuth::RequestDeviceCodeAsync(
        std::move(client), client_id, QStringLiteral("repo"), cancel, settings_.GitHubWebUrl);
    co_return info;
  }
  if (name == u"gitlab") {
    std::shared_ptr<IHttpClient> client = CreateHttpClient();
    DeviceCodeInfo info = co_await GitLabOAuth::RequestDeviceCodeAsync(
        std::move(client), base_url, client_id, kGitLabScopes, cancel);
    co_return info;
  }
  throw BadArgumentError(QStringLiteral("Device flow not supported for forge: ") + forge);
}

QCoro::Task<std::optional<OAuthTokenResult>> GitForgeOAuthService::PollDeviceFlowAsync(
    QString forge, QString base_url, QString client_id, QString device_code,
    std::int32_t interval_seconds, CancellationToken cancel) {
  // The forge, client id and device code must match the started flow. `delay_` does the waiting
  // between attempts, so a substitute passed to the constructor controls the timing.
  const QString name = Lower(forge);
  std::optional<OAuthTokenResult> result;
  if (name == u"github") {
    std::shared_ptr<IHttpClient> client = CreateHttpClient();
    result = co_await GitHubOAuth::PollForTokenAsync(std::move(client), client_id, device_code,
                                                     interval_seconds, cancel,
                                                     settings_.GitHubWebUrl, delay_);
    co_return result;
  }
  if (name == u"gitlab") {
    std::shared_ptr<IHttpClient> client = CreateHttpClient();
    result = co_await GitLabOAuth::PollDeviceTokenAsync(
        std::move(client), base_url, client_id, device_code, interval_seconds, cancel, delay_);
    co_return result;
  }
  throw BadArgumentError(QStringLiteral("Device flow not supported for forge: ") + forge);
}

}  // namespace quintavel
