// The sign-in part of the remote card: the forges' device and redirect flows and Dropbox's
// pasted code. The protocol work belongs to the sign-in services; the card keeps the flow's state
// for the view, opens the browser and stores the tokens in the secret store.

#include "Application/Contracts/IDropboxOAuthService.h"
#include "Application/Services/OAuthPkce.h"
#include "Application/ValueObjects/SyncConfigIdGenerator.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/DateTimeOffset.h"
#include "Common/Exceptions.h"
#include "Common/UrlText.h"
#include "Ui/ViewModels/Sync/SyncRemoteItemViewModel.h"

namespace quintavel {

namespace {

// Text made only of whitespace counts as blank, so a field holding a few spaces falls back like an
// empty one.
bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Now (UTC) plus `seconds`, in the round-trip form the remotes read back.
QString ExpiryFromNow(std::int64_t seconds) {
  // The services report a lifetime in seconds, which means nothing once stored, so it becomes a
  // fixed moment. With 3600 seconds at 10:00:00 UTC the result is 11:00:00 at offset zero.
  const DateTimeOffset now = DateTimeOffset::UtcNow().ToUtc();
  return DateTimeOffset::FromClockTicks(
             now.ClockTicks() + seconds * DateTimeOffset::kTicksPerSecond, std::chrono::minutes(0))
      .ToRoundTripString();
}

}  // namespace

// ShowOAuthSignIn is derived from this flag, so it is announced along with it; otherwise the
// sign-in button would keep its old state while a flow runs.
void SyncRemoteItemViewModel::SetIsOAuthFlowActive(bool value) {
  SetProperty(is_oauth_flow_active_, value, QStringLiteral("IsOAuthFlowActive"),
              {QStringLiteral("ShowOAuthSignIn")});
}
void SyncRemoteItemViewModel::SetIsDeviceFlowActive(bool value) {
  SetProperty(is_device_flow_active_, value, QStringLiteral("IsDeviceFlowActive"),
              {QStringLiteral("ShowDeviceFlow")});
}
void SyncRemoteItemViewModel::SetDeviceFlowUserCode(QString value) {
  SetProperty(device_flow_user_code_, std::move(value), QStringLiteral("DeviceFlowUserCode"));
}
// Shared by the device flow, the redirect flow and Dropbox. A successful sign-in empties it, which
// also turns openVerificationUri into a no-op.
void SyncRemoteItemViewModel::SetVerificationUri(QString value) {
  SetProperty(verification_uri_, std::move(value), QStringLiteral("VerificationUri"));
}
void SyncRemoteItemViewModel::SetIsWaitingForAuth(bool value) {
  SetProperty(is_waiting_for_auth_, value, QStringLiteral("IsWaitingForAuth"));
}
void SyncRemoteItemViewModel::SetDropboxAuthCode(QString value) {
  SetProperty(dropbox_auth_code_, std::move(value), QStringLiteral("DropboxAuthCode"));
}

// Without a platform service nothing opens and nothing is reported; the address is still on the
// card. A failure of OpenUrl passes to the caller, and each caller turns it into an error message
// or lets StartForgeOAuthAsync do so.
void SyncRemoteItemViewModel::OpenInBrowser(const QString& url) {
  if (services_.Platform) services_.Platform->OpenUrl(url);
}

void SyncRemoteItemViewModel::openVerificationUri() {
  if (verification_uri_.isEmpty()) return;
  try {
    OpenInBrowser(verification_uri_);
  } catch (...) {
    SetErrorMessage(QStringLiteral("OAuth failed: ") + ExceptionMessage(std::current_exception()));
  }
}

// Secret keys are built from the id, so a new card needs one before its first token is stored,
// even if it was never saved. An existing id is kept: a changed one would orphan the stored
// secrets. BuildConfigFromFields later uses the same id.
void SyncRemoteItemViewModel::EnsureRemoteId(const QString& prefix) {
  if (!remote_id_.isEmpty()) return;
  SetProperty(remote_id_, SyncConfigIdGenerator::Generate(prefix), QStringLiteral("RemoteId"));
}

// An id typed by the user wins over the built-in one. Only GitHub and GitLab have a built-in id,
// so with a blank field "gitea" gives nullopt and the sign-in stops with a request for an id.
std::optional<QString> SyncRemoteItemViewModel::GetEffectiveClientId(const QString& forge) const {
  if (!IsBlank(oauth_client_id_)) return oauth_client_id_;
  if (forge == u"github") return services_.Forges.GitHubClientId;
  if (forge == u"gitlab") return services_.Forges.GitLabClientId;
  return std::nullopt;
}

// Drives one forge sign-in from start to end: it picks the server and client id, runs the device
// or redirect flow, and resets the flow flags whether the flow succeeded, failed or was cancelled.
// The flows throw for trouble they do not report themselves, and the message is made here.
QCoro::Task<> SyncRemoteItemViewModel::StartForgeOAuthAsync() {
  SetErrorMessage({});
  ApplyCorsProxy();
  if (!selected_remote_type_) co_return;
  const QString forge = selected_remote_type_->toLower();
  QString server;
  if (forge == u"github") {
    server = services_.Forges.GitHubWebUrl;
  } else if (forge == u"gitlab") {
    server = IsBlank(server_url_) ? services_.Forges.GitLabServerUrl : TrimEndSlashes(server_url_);
  } else if (forge == u"gitea") {
    server = TrimEndSlashes(server_url_);
  }
  const std::optional<QString> client_id = GetEffectiveClientId(forge);
  // A built-in id can be present but empty, so both cases are checked.
  if (!client_id || client_id->isEmpty()) {
    SetErrorMessage(QStringLiteral("Please enter an OAuth Client ID"));
    co_return;
  }
  // Only one sign-in runs per card. The earlier one gets its cancellation before its source is
  // replaced, since afterwards nothing here could reach it.
  if (oauth_cancel_) oauth_cancel_->Cancel();
  auto cancel = std::make_shared<CancellationTokenSource>();
  oauth_cancel_ = cancel;
  SetIsOAuthFlowActive(true);
  try {
    // GitHub signs in with a code the user types on its page; the other forges send the browser
    // back to a redirect address.
    if (forge == u"github") {
      co_await StartDeviceFlowAsync(forge, server, *client_id, cancel->Token());
    } else {
      co_await StartRedirectFlowAsync(forge, server, *client_id, cancel->Token());
    }
  } catch (const ViewModelDestroyedException&) {
    // Leaves at once, skipping the flag resets below, which must not run on a card that no longer
    // exists.
    throw;
  } catch (const OperationCancelled&) {
    // A cancelled sign-in has nothing to show.
  } catch (...) {
    SetErrorMessage(QStringLiteral("OAuth failed: ") + ExceptionMessage(std::current_exception()));
  }
  SetIsDeviceFlowActive(false);
  SetIsOAuthFlowActive(false);
  // A newer sign-in may have replaced this one meanwhile; it keeps its own source.
  if (oauth_cancel_ == cancel) oauth_cancel_.reset();
}

// The parameters are taken by value because the coroutine outlives the call's arguments: its frame
// keeps the copies over both waits.
QCoro::Task<> SyncRemoteItemViewModel::StartDeviceFlowAsync(QString forge, QString server,
                                                            QString client_id,
                                                            CancellationToken cancel) {
  // A local share keeps the service alive during the waits, even if the card and its services_ go
  // away meanwhile.
  const std::shared_ptr<IGitForgeOAuthService> oauth = services_.ForgeOAuth;
  if (!oauth) throw InvalidStateError(QStringLiteral("Sign-in is not available"));
  const DeviceCodeInfo info =
      co_await WhileAlive(oauth->StartDeviceFlowAsync(forge, server, client_id, cancel));
  SetDeviceFlowUserCode(info.UserCode);
  SetVerificationUri(info.VerificationUri);
  // The code and address are set first, so the panel never appears without the code the user has
  // to type.
  SetIsDeviceFlowActive(true);
  OpenInBrowser(info.VerificationUri);
  // Waits until the user has answered on the forge's page, asking at the interval the forge gave.
  // An empty result means a refusal or a timeout, not an error.
  const std::optional<OAuthTokenResult> tokens = co_await WhileAlive(
      oauth->PollDeviceFlowAsync(forge, server, client_id, info.DeviceCode, info.Interval, cancel));
  SetDeviceFlowUserCode({});
  SetVerificationUri({});
  if (tokens) {
    co_await StoreOAuthTokensAsync(*tokens);
    SetIsOAuthConnected(true);
    SetSuccessMessage(QStringLiteral("Connected to ") + SelectedRemoteTypeText());
  } else {
    SetErrorMessage(QStringLiteral("Authorization was denied or timed out"));
  }
}

// Works in two halves: prepare gives the address to open and the values to keep, complete waits
// for the browser to come back and exchanges the code for tokens.
QCoro::Task<> SyncRemoteItemViewModel::StartRedirectFlowAsync(QString forge, QString server,
                                                              QString client_id,
                                                              CancellationToken cancel) {
  const std::shared_ptr<IGitForgeOAuthService> oauth = services_.ForgeOAuth;
  if (!oauth) throw InvalidStateError(QStringLiteral("Sign-in is not available"));
  const OAuthRedirectFlowInfo flow =
      co_await WhileAlive(oauth->PrepareRedirectFlowAsync(forge, server, client_id, cancel));
  SetVerificationUri(flow.AuthorizeUrl);
  SetIsWaitingForAuth(true);
  OpenInBrowser(flow.AuthorizeUrl);
  // The verifier and redirect address must be those of the prepare step: under PKCE the server
  // checks the verifier against the challenge sent with the authorize address.
  const std::optional<OAuthTokenResult> tokens =
      co_await WhileAlive(oauth->CompleteRedirectFlowAsync(
          forge, server, client_id, flow.CodeVerifier, flow.RedirectUri, cancel));
  SetIsWaitingForAuth(false);
  SetVerificationUri({});
  if (tokens) {
    co_await StoreOAuthTokensAsync(*tokens);
    SetIsOAuthConnected(true);
    SetSuccessMessage(QStringLiteral("Connected to ") + SelectedRemoteTypeText());
  } else {
    SetErrorMessage(QStringLiteral("Failed to exchange authorization code"));
  }
}

// Writes the access token, then the refresh token and expiry if the forge sent them. The id is
// fixed first and copied, so all keys of one sign-in belong to the same remote.
QCoro::Task<> SyncRemoteItemViewModel::StoreOAuthTokensAsync(OAuthTokenResult tokens) {
  EnsureRemoteId(selected_remote_type_ ? selected_remote_type_->toLower()
                                       : QStringLiteral("remote"));
  const QString id = remote_id_;
  const std::shared_ptr<ICredentialStore> secrets = services_.Secrets;
  if (!secrets) co_return;
  const QString access_key = SyncCredentialKeys::OAuthAccessToken(id);
  co_await WhileAlive(secrets->SetSecretAsync(access_key, tokens.AccessToken, LifetimeToken()));
  if (tokens.RefreshToken) {
    const QString refresh_key = SyncCredentialKeys::OAuthRefreshToken(id);
    co_await WhileAlive(
        secrets->SetSecretAsync(refresh_key, *tokens.RefreshToken, LifetimeToken()));
  }
  if (tokens.ExpiresIn) {
    const QString expiry_key = SyncCredentialKeys::OAuthAccessTokenExpiry(id);
    const QString expiry = ExpiryFromNow(*tokens.ExpiresIn);
    co_await WhileAlive(secrets->SetSecretAsync(expiry_key, expiry, LifetimeToken()));
  }
}

// Only signals. The waiting flow ends with OperationCancelled, and StartForgeOAuthAsync then
// clears the flags and the source.
void SyncRemoteItemViewModel::CancelForgeOAuth() {
  if (oauth_cancel_) oauth_cancel_->Cancel();
}

// Starts the Dropbox sign-in, which has no way back from the browser: the user copies a code from
// the page and SubmitDropboxAuthCodeAsync finishes. The verifier is kept on the card between the
// two steps.
void SyncRemoteItemViewModel::StartDropboxAuth() {
  SetErrorMessage({});
  const QString verifier = OAuthPkce::RandomBase64Url(32);
  // Starting again replaces the verifier, so a code from an earlier page no longer matches.
  dropbox_verifier_ = verifier;
  const QString url = IDropboxOAuthService::BuildAuthorizeUrl(
      OAuthPkce::ComputeCodeChallenge(verifier), services_.Dropbox);
  SetVerificationUri(url);
  try {
    OpenInBrowser(url);
  } catch (...) {
    // The address stays on the card, so the user can still open it by hand.
    SetErrorMessage(QStringLiteral("OAuth failed: ") + ExceptionMessage(std::current_exception()));
  }
  SetDropboxAuthCode(QString());
  SetIsWaitingForAuth(true);
}

// Needs a pasted code and the verifier of a started sign-in; without either it does nothing.
QCoro::Task<> SyncRemoteItemViewModel::SubmitDropboxAuthCodeAsync() {
  if (IsBlank(dropbox_auth_code_) || !dropbox_verifier_) co_return;
  SetErrorMessage({});
  const std::shared_ptr<IDropboxOAuthService> oauth = services_.DropboxOAuth;
  // Copied before the wait, since the user can edit the field or start over while the exchange
  // runs.
  const QString code = dropbox_auth_code_.trimmed();
  const QString verifier = *dropbox_verifier_;
  try {
    // Thrown inside the try block so that a missing service is reported like any other failed
    // sign-in.
    if (!oauth) throw InvalidStateError(QStringLiteral("Sign-in is not available"));
    const std::optional<DropboxOAuthResult> tokens =
        co_await WhileAlive(oauth->ExchangeCodeAsync(code, verifier, LifetimeToken()));
    if (!tokens) {
      // The verifier stays: the user may paste another code.
      SetErrorMessage(QStringLiteral("Failed to exchange authorization code. Please try again."));
      co_return;
    }
    EnsureRemoteId(QStringLiteral("dropbox"));
    const QString id = remote_id_;
    const std::shared_ptr<ICredentialStore> secrets = services_.Secrets;
    if (secrets) {
      // A missing or empty refresh token is not written, so it cannot replace one that is stored.
      // CheckDropboxConnectedAsync looks for this key when the card is loaded again.
      if (tokens->RefreshToken && !tokens->RefreshToken->isEmpty()) {
        const QString refresh_key = SyncCredentialKeys::DropboxRefreshToken(id);
        co_await WhileAlive(
            secrets->SetSecretAsync(refresh_key, *tokens->RefreshToken, LifetimeToken()));
      }
      const QString access_key = SyncCredentialKeys::DropboxAccessToken(id);
      co_await WhileAlive(
          secrets->SetSecretAsync(access_key, tokens->AccessToken, LifetimeToken()));
      const QString expiry_key = SyncCredentialKeys::DropboxAccessTokenExpiry(id);
      const QString expiry = ExpiryFromNow(tokens->ExpiresIn);
      co_await WhileAlive(secrets->SetSecretAsync(expiry_key, expiry, LifetimeToken()));
    }
    // Reached only after the writes have ended. With the verifier gone, another submit returns at
    // once until StartDropboxAuth makes a new one.
    SetIsDropboxConnected(true);
    SetIsWaitingForAuth(false);
    SetVerificationUri({});
    dropbox_verifier_.reset();
    SetSuccessMessage(QStringLiteral("Connected to Dropbox"));
  } catch (const ViewModelDestroyedException&) {
    throw;
  } catch (const OperationCancelled&) {
    // A cancelled sign-in has nothing to show.
  } catch (...) {
    SetErrorMessage(QStringLiteral("OAuth failed: ") + ExceptionMessage(std::current_exception()));
  }
}

Command* SyncRemoteItemViewModel::StartForgeOAuthCommand() {
  return EnsureAsyncCommand(start_forge_oauth_command_, [this] { return StartForgeOAuthAsync(); });
}
// Separate from the start command, so it can be used while that one is still waiting.
Command* SyncRemoteItemViewModel::CancelForgeOAuthCommand() {
  return EnsureCommand(cancel_forge_oauth_command_, [this] { CancelForgeOAuth(); });
}
Command* SyncRemoteItemViewModel::StartDropboxAuthCommand() {
  return EnsureCommand(start_dropbox_auth_command_, [this] { StartDropboxAuth(); });
}
Command* SyncRemoteItemViewModel::SubmitDropboxAuthCodeCommand() {
  return EnsureAsyncCommand(submit_dropbox_code_command_,
                            [this] { return SubmitDropboxAuthCodeAsync(); });
}

}  // namespace quintavel
