// Signing a remote card in: the GitHub device flow and the GitLab redirect flow through the real
// sign-in service (fake forges on 127.0.0.1, the real loopback listener, curl as the browser),
// Dropbox's pasted code through the real exchange, and the card's own rules (client ids, server
// addresses, what is stored) against a service that records what it was asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Services/OAuthPkce.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Bus/LocalBus.h"
#include "Common/DateTimeOffset.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/Auth/DesktopOAuthCallbackListener.h"
#include "Infrastructure/Sync/Auth/DropboxOAuth.h"
#include "Infrastructure/Sync/Auth/GitForgeOAuthService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Sync/SignInTestDoubles.h"
#include "Ui/ViewModels/Sync/SyncRemoteItemViewModel.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using testing::DrainEvents;
using testing::LocalHttpServer;
using testing::MemoryCredentialStore;
using testing::RecordedRequest;
using testing::RecordingForgeOAuth;
using testing::RecordingPlatform;
using testing::WaitFor;
using testing::WaitUntil;

// Answers the requests in turn, the last answer for every further request.
void AnswerInTurn(LocalHttpServer& server, std::vector<CannedResponse> answers) {
  // The server calls the handler after this function has returned, so the answers and the position
  // live on the heap, shared by every copy of the handler.
  auto queue = std::make_shared<std::vector<CannedResponse>>(std::move(answers));
  auto next = std::make_shared<std::size_t>(0);
  server.SetHandler([queue, next](const RecordedRequest&) {
    // `answers` needs at least one entry, because size() - 1 on an empty vector wraps round to the
    // largest size_t. With three answers, five requests get entries 0, 1, 2, 2 and 2.
    const std::size_t index = std::min(*next, queue->size() - 1);
    ++*next;
    return (*queue)[index];
  });
}

// The device flow's waits between polls: each one waits for the test to let it go (or for the
// sign-in's cancellation).
struct PollGate {
  // While this is empty, each delay passes at once.
  std::optional<TaskCompletionSource<>> gate;
  // Counts every delay that was begun, held or not, so a test can tell that the flow has reached
  // its next poll.
  int waits = 0;
};

oauth::DelayFunction GatedDelay(std::shared_ptr<PollGate> polls) {
  // The real interval is ignored, so a five second poll interval costs the test no time. `polls`
  // lives in the lambda object and not in the coroutine's frame, and is not touched after the
  // wait; the token is a parameter and stays with the frame.
  return [polls](std::chrono::milliseconds, CancellationToken cancel) -> QCoro::Task<> {
    ++polls->waits;
    if (polls->gate) {
      // Copied before waiting, so the test may clear the gate while this delay is still held by
      // it.
      TaskCompletionSource<> held = *polls->gate;
      auto registration = cancel.Register([held]() mutable { held.TrySetCancelled(); });
      co_await held.Task();
    }
    // Reached without a gate as well, so a cancelled sign-in stops here and does not poll once
    // more.
    cancel.ThrowIfCancellationRequested();
  };
}

// An expiry written "now + seconds" lies between the moments before and after the write.
void ExpectExpiryAround(const std::optional<QString>& stored, qint64 seconds, qint64 before_ticks) {
  // A failed ASSERT leaves only this helper; the calling test carries on with its next check.
  ASSERT_TRUE(stored.has_value());
  const std::optional<DateTimeOffset> expiry = DateTimeOffset::TryParse(*stored);
  ASSERT_TRUE(expiry.has_value()) << stored->toStdString();
  EXPECT_EQ(*stored, expiry->ToRoundTripString()) << "not the round-trip form";
  EXPECT_TRUE(stored->endsWith(QStringLiteral("+00:00"))) << stored->toStdString();
  const qint64 after_ticks = DateTimeOffset::UtcNow().UtcTicks();
  // With 28800 seconds the expiry must lie between `before_ticks` plus 28800 seconds and the
  // present moment plus 28800 seconds. The window is as wide as the test was slow, so no fixed
  // tolerance is needed.
  EXPECT_GE(expiry->UtcTicks(), before_ticks + seconds * DateTimeOffset::kTicksPerSecond);
  EXPECT_LE(expiry->UtcTicks(), after_ticks + seconds * DateTimeOffset::kTicksPerSecond);
}

// Holds the services that cards are wired to. Cards made in one test share the secret store, so a
// second card finds what the first one stored, and the derived fixtures' cards are destroyed
// before these members.
class SyncCardSignInTest : public ::testing::Test {
 protected:
  std::unique_ptr<SyncRemoteItemViewModel> Card(std::optional<SyncConfig> config,
                                                std::shared_ptr<IGitForgeOAuthService> forge,
                                                std::shared_ptr<IDropboxOAuthService> dropbox,
                                                QString id = QStringLiteral("remote_abc123")) {
    // The fields are filled by position, so the order here has to follow the struct. Tests adjust
    // the two settings members before they make a card.
    SyncCardServices services{nullptr, secrets_, platform_, std::move(dropbox), std::move(forge),
                              nullptr, bus_,     forges_,   dropbox_settings_};
    return std::make_unique<SyncRemoteItemViewModel>(
        std::move(config), std::move(id), std::move(services), SyncCardCallbacks{}, false);
  }

  std::optional<QString> Secret(const QString& key) const {
    const auto found = secrets_->secrets.constFind(key);
    // A missing key gives nullopt, which differs from a stored empty string. The lookup adds no
    // entry, so checks on the number of secrets stay true.
    if (found == secrets_->secrets.constEnd()) return std::nullopt;
    return *found;
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  std::shared_ptr<MemoryCredentialStore> secrets_ = std::make_shared<MemoryCredentialStore>();
  std::shared_ptr<RecordingPlatform> platform_ = std::make_shared<RecordingPlatform>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  ForgeSettings forges_;
  DropboxSettings dropbox_settings_;
};

// ---- GitHub: the device flow ---------------------------------------------------------------

class GitHubDeviceFlowTest : public SyncCardSignInTest {
 protected:
  GitHubDeviceFlowTest() {
    // Sends the forge's web address to the local server. This has to come before the service is
    // made, which is given these settings in its constructor.
    forges_.GitHubWebUrl = server_.Url(QString()).toString();
    // Closed from the start, so the first poll is held until the test has looked at the code
    // panel. A test that wants no pause clears the gate itself.
    polls_->gate.emplace();
    // The answers in order are the device code, one "not yet" and the tokens. A full sign-in
    // therefore takes three requests and goes through the delay twice.
    AnswerInTurn(server_,
                 {CannedResponse::Json(R"({"device_code":"dev-123","user_code":"WDJB-MJHT",)"
                                       R"("verification_uri":"https://github.com/login/device",)"
                                       R"("expires_in":900,"interval":5})"),
                  CannedResponse::Json(R"({"error":"authorization_pending"})"),
                  CannedResponse::Json(R"({"access_token":"gho_secret","token_type":"bearer",)"
                                       R"("expires_in":28800,"refresh_token":"ghr_secret",)"
                                       R"("refresh_token_expires_in":15811200})")});
    service_ = std::make_shared<GitForgeOAuthService>(
        http_, std::make_shared<DesktopOAuthCallbackListener>(), forges_, GatedDelay(polls_));
    card_ = Card(std::nullopt, service_, nullptr);
    card_->SetSelectedRemoteType(QStringLiteral("GitHub"));
    card_->SetRepoName(QStringLiteral("me/books"));
    card_->SetUseOAuth(true);
  }

  // Starts the sign-in and waits until the code is on the card and the first poll waits.
  void StartAndWaitForTheCode() {
    ASSERT_TRUE(card_->ShowOAuthSignIn());
    card_->StartForgeOAuthCommand()->Execute();
    // Execute returns while the flow is still running. Once the first delay has begun, the code
    // answer has arrived and no poll has been sent, so exactly one request has been made.
    ASSERT_TRUE(WaitUntil([&] { return polls_->waits == 1; }));
  }

  std::shared_ptr<PollGate> polls_ = std::make_shared<PollGate>();
  std::shared_ptr<GitForgeOAuthService> service_;
  std::unique_ptr<SyncRemoteItemViewModel> card_;
};

TEST_F(GitHubDeviceFlowTest, ShowsTheCodeOpensTheLinkAndStoresTheTokensUnderTheCardsKeys) {
  StartAndWaitForTheCode();
  EXPECT_TRUE(card_->IsOAuthFlowActive());
  EXPECT_TRUE(card_->ShowDeviceFlow());
  EXPECT_FALSE(card_->ShowOAuthSignIn());
  EXPECT_EQ(card_->DeviceFlowUserCode(), QStringLiteral("WDJB-MJHT"));
  EXPECT_EQ(card_->VerificationUri(), QStringLiteral("https://github.com/login/device"));
  EXPECT_EQ(platform_->opened, QStringList{QStringLiteral("https://github.com/login/device")});
  // The program's own client id, since none was typed.
  const QUrlQuery asked(QString::fromUtf8(server_.Requests()[0].Body));
  EXPECT_EQ(asked.queryItemValue(QStringLiteral("client_id")), forges_.GitHubClientId);

  // Taken before the gate opens, because the expiry is counted from the moment the tokens arrive.
  const qint64 before = DateTimeOffset::UtcNow().UtcTicks();
  // Two polls: "pending", then the grant.
  polls_->gate->TrySetResult();
  // The held delay has its own copy of the gate and has just been released; with the gate gone the
  // second delay passes without stopping.
  polls_->gate.reset();
  ASSERT_TRUE(WaitUntil([&] { return !card_->IsOAuthFlowActive(); }));

  const QString id = card_->RemoteId();
  // One request for the code and two polls, the first of which was answered "pending".
  EXPECT_EQ(server_.RequestCount(), 3);
  EXPECT_EQ(Secret(SyncCredentialKeys::OAuthAccessToken(id)), QStringLiteral("gho_secret"));
  EXPECT_EQ(Secret(SyncCredentialKeys::OAuthRefreshToken(id)), QStringLiteral("ghr_secret"));
  // 28800 is the access token's lifetime from the answer, not the longer one given for the refresh
  // token.
  ExpectExpiryAround(Secret(SyncCredentialKeys::OAuthAccessTokenExpiry(id)), 28800, before);
  EXPECT_EQ(card_->SuccessMessage(), QStringLiteral("Connected to GitHub"));
  EXPECT_EQ(card_->ErrorMessage(), QString());
  EXPECT_TRUE(card_->IsOAuthConnected());
  EXPECT_FALSE(card_->ShowDeviceFlow());
  EXPECT_FALSE(card_->ShowOAuthSignIn());
  EXPECT_EQ(card_->DeviceFlowUserCode(), QString());
  EXPECT_EQ(card_->VerificationUri(), QString());
}

TEST_F(GitHubDeviceFlowTest, CancelClearsTheCodePanelWithoutAMessageAndSignInCanStartAgain) {
  StartAndWaitForTheCode();
  // The gate stays shut: the cancellation itself ends the held delay, so the flow finishes without
  // the test releasing it.
  card_->CancelForgeOAuthCommand()->Execute();
  ASSERT_TRUE(WaitUntil([&] { return !card_->IsOAuthFlowActive(); }));

  EXPECT_FALSE(card_->ShowDeviceFlow());
  EXPECT_FALSE(card_->IsDeviceFlowActive());
  EXPECT_EQ(card_->ErrorMessage(), QString());
  EXPECT_EQ(card_->SuccessMessage(), QString());
  EXPECT_FALSE(card_->IsOAuthConnected());
  EXPECT_TRUE(card_->ShowOAuthSignIn());
  EXPECT_TRUE(secrets_->secrets.isEmpty());
  // No poll after the cancel reached the forge.
  EXPECT_EQ(server_.RequestCount(), 1);
}

TEST_F(GitHubDeviceFlowTest, ARefusedGrantSaysSoAndStoresNothing) {
  // Replaces the answers set by the fixture, which is possible here because nothing has been
  // requested yet. The code answer leaves out its lifetime.
  AnswerInTurn(server_, {CannedResponse::Json(R"({"device_code":"d","user_code":"U",)"
                                              R"("verification_uri":"https://v","interval":5})"),
                         CannedResponse::Json(R"({"error":"access_denied"})")});
  // Without a gate the flow runs through to the refusal by itself.
  polls_->gate.reset();
  card_->StartForgeOAuthCommand()->Execute();
  ASSERT_TRUE(WaitUntil([&] { return !card_->ErrorMessage().isEmpty(); }));
  EXPECT_EQ(card_->ErrorMessage(), QStringLiteral("Authorization was denied or timed out"));
  EXPECT_FALSE(card_->IsOAuthFlowActive());
  EXPECT_FALSE(card_->IsOAuthConnected());
  EXPECT_TRUE(secrets_->secrets.isEmpty());
}

// ---- GitLab: the redirect flow through the loopback listener --------------------------------

// Fetches `url` the way a browser following the relay's redirect would, with curl; answers the
// page it was shown. The listener answers on this thread's loop, which runs meanwhile.
QString Curl(const QString& url) {
  QProcess curl;
  // The proxy option keeps the request on this machine even where a proxy is configured for the
  // user.
  curl.start(QStringLiteral("curl"),
             {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"), url});
  // Waits by running the event loop. A blocking wait on the process would also stop the listener
  // that has to answer it, and neither would finish.
  if (!WaitUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(60))) {
    return QStringLiteral("curl did not finish");
  }
  // If curl could not be started the output is empty, so the text checks of the callers fail.
  return QString::fromUtf8(curl.readAllStandardOutput());
}

TEST_F(SyncCardSignInTest, GitLabRedirectFlowTakesOnlyTheAnswerWithItsStateAndOpensSignedInLater) {
  // One answer is enough, since in this flow the forge itself is asked only to exchange the code;
  // the authorize page is never fetched.
  server_.Respond(CannedResponse::Json(R"({"access_token":"glat_secret","token_type":"Bearer",)"
                                       R"("expires_in":7200,"refresh_token":"glrt_secret"})"));
  auto listener = std::make_shared<DesktopOAuthCallbackListener>(
      QStringLiteral("https://relay.example/auth/callback"));
  auto service = std::make_shared<GitForgeOAuthService>(http_, listener, forges_);
  const QString id = QStringLiteral("gitlab_0a0b0c");
  auto card = Card(std::nullopt, service, nullptr, id);
  card->SetSelectedRemoteType(QStringLiteral("GitLab"));
  // The trailing "/" goes before the address is used.
  card->SetServerUrl(server_.Url(QStringLiteral("/")).toString());
  card->SetRepoName(QStringLiteral("g/books"));
  card->SetUseOAuth(true);
  card->SetOAuthClientId(QStringLiteral("my-app"));

  card->StartForgeOAuthCommand()->Execute();
  // By this point the listener is running and the browser address has been handed over, so port
  // and state can be read.
  ASSERT_TRUE(WaitUntil([&] { return card->IsWaitingForAuth(); }));
  ASSERT_EQ(platform_->opened.size(), 1);
  const QUrl authorize(platform_->opened[0]);
  EXPECT_EQ(card->VerificationUri(), platform_->opened[0]);
  // Compared without the query. The typed address ended in "/", so a slash left in place would
  // show up here as a double one.
  EXPECT_EQ(authorize.toString(QUrl::RemoveQuery),
            server_.Url(QStringLiteral("/oauth/authorize")).toString());
  const QUrlQuery query(authorize);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), QStringLiteral("my-app"));
  // The state is read from the address given to the browser, the same way a forge would learn it.
  const QString state = query.queryItemValue(QStringLiteral("state"));
  const std::optional<int> port = listener->Port();
  ASSERT_TRUE(port.has_value());
  // The first forged answer's state begins with the listener's real port, so knowing the port is
  // not enough; the second has no state at all.
  const QString callback = QStringLiteral("http://127.0.0.1:%1/callback/?").arg(*port);

  // Another program's answer, with a state of its own, is shown the error page and hands on
  // nothing: no exchange, the card still waits.
  EXPECT_THAT(Curl(callback + QStringLiteral("code=forged&state=") + QString::number(*port) +
                   QStringLiteral(".wrong"))
                  .toStdString(),
              ::testing::HasSubstr("state mismatch"));
  EXPECT_THAT(Curl(callback + QStringLiteral("code=forged")).toStdString(),
              ::testing::HasSubstr("state mismatch"));
  // Lets queued work run first. An exchange wrongly started by the forged answers would otherwise
  // not have reached the server when the count is read.
  DrainEvents();
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_TRUE(card->IsOAuthFlowActive());
  EXPECT_EQ(card->ErrorMessage(), QString());

  EXPECT_THAT(Curl(callback + QStringLiteral("code=real-code&state=") + state).toStdString(),
              ::testing::HasSubstr(DesktopOAuthCallbackListener::kCompleteMessage));
  ASSERT_TRUE(WaitUntil([&] { return !card->IsOAuthFlowActive(); }));
  ASSERT_EQ(server_.RequestCount(), 1);
  // The exchange is sent as a form body, which has the same shape as a query string and can be
  // read as one.
  const QUrlQuery exchange(QString::fromUtf8(server_.Requests()[0].Body));
  EXPECT_EQ(exchange.queryItemValue(QStringLiteral("code")), QStringLiteral("real-code"));
  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Connected to GitLab"));
  EXPECT_TRUE(card->IsOAuthConnected());
  EXPECT_FALSE(card->IsWaitingForAuth());
  EXPECT_EQ(card->VerificationUri(), QString());
  EXPECT_EQ(Secret(SyncCredentialKeys::OAuthAccessToken(id)), QStringLiteral("glat_secret"));
  EXPECT_EQ(Secret(SyncCredentialKeys::OAuthRefreshToken(id)), QStringLiteral("glrt_secret"));
  // Neither the browser's address nor the configuration carries a token or the verifier.
  const QString verifier = exchange.queryItemValue(QStringLiteral("code_verifier"));
  // A missing verifier would fail here too, because every string contains the empty one.
  EXPECT_FALSE(platform_->opened[0].contains(verifier));
  const std::optional<SyncConfig> config = card->BuildConfigFromFields();
  ASSERT_TRUE(config.has_value());

  // The saved remote, opened again, shows the card signed in and clean.
  auto reopened = Card(config, service, nullptr, id);
  // The card learns of its token from the secret store after it has been built, so the connected
  // state is waited for. Finding it must not count as an edit, hence the checks that the card is
  // not dirty.
  ASSERT_TRUE(WaitUntil([&] { return reopened->IsOAuthConnected(); }));
  EXPECT_TRUE(reopened->UseOAuth());
  EXPECT_FALSE(reopened->IsDirty());
  EXPECT_FALSE(reopened->SummaryText().endsWith(QStringLiteral(" *")));
  EXPECT_FALSE(reopened->ShowToken());
  EXPECT_FALSE(reopened->ShowOAuthSignIn());
}

// ---- The card's rules, against a service that records what it was asked ---------------------

struct ForgeCase {
  const char* kind;
  // The two typed values go into the card as a user would enter them, blanks and trailing slashes
  // included.
  const char* server_typed;
  const char* client_typed;
  // Empty: no flow starts and the card asks for a client id.
  const char* flow;
  // What the service has to receive after trimming and defaults. In a case without a flow this and
  // the next value are not looked at.
  const char* server_used;
  const char* client_used;
};

class SyncCardForgeRulesTest : public SyncCardSignInTest,
                               public ::testing::WithParamInterface<ForgeCase> {};

TEST_P(SyncCardForgeRulesTest, EachForgeSignsInAtItsServerWithItsClientId) {
  const ForgeCase& c = GetParam();
  // Made-up built-in ids, so that each case shows whether the typed id or the built-in one was
  // used.
  forges_.GitHubClientId = QStringLiteral("gh-builtin");
  forges_.GitLabClientId = QStringLiteral("gl-builtin");
  auto service = std::make_shared<RecordingForgeOAuth>();
  // Only an access token, with neither refresh token nor expiry. No gate is set, so the flow ends
  // without a pause.
  service->tokens = OAuthTokenResult{QStringLiteral("at"), std::nullopt, std::nullopt};
  auto card = Card(std::nullopt, service, nullptr);
  card->SetSelectedRemoteType(QString::fromLatin1(c.kind));
  card->SetServerUrl(QString::fromLatin1(c.server_typed));
  card->SetUseOAuth(true);
  card->SetOAuthClientId(QString::fromLatin1(c.client_typed));

  WaitFor(card->StartForgeOAuthAsync());

  // In a case with no flow the card has to stop before it asks the service or opens the browser,
  // and the checks further down do not apply.
  if (QLatin1String(c.flow).isEmpty()) {
    EXPECT_EQ(card->ErrorMessage(), QStringLiteral("Please enter an OAuth Client ID"));
    EXPECT_TRUE(service->calls.empty());
    EXPECT_TRUE(platform_->opened.isEmpty());
    EXPECT_FALSE(card->IsOAuthFlowActive());
    return;
  }
  ASSERT_EQ(service->calls.size(), 1u);
  EXPECT_EQ(service->calls[0].kind, QLatin1String(c.flow));
  // The card names the kind "GitHub", the service gets "github".
  EXPECT_EQ(service->calls[0].forge, QString::fromLatin1(c.kind).toLower());
  EXPECT_EQ(service->calls[0].server, QLatin1String(c.server_used));
  EXPECT_EQ(service->calls[0].client_id, QLatin1String(c.client_used));
  EXPECT_TRUE(card->IsOAuthConnected());
  // A grant without refresh token or expiry stores the access token alone.
  const QString id = card->RemoteId();
  EXPECT_EQ(Secret(SyncCredentialKeys::OAuthAccessToken(id)), QStringLiteral("at"));
  // Exactly one secret: the absent refresh token and expiry must not be stored as empty entries.
  EXPECT_EQ(secrets_->secrets.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Forges, SyncCardForgeRulesTest,
    ::testing::Values(ForgeCase{"GitHub", "", "", "device", "https://github.com", "gh-builtin"},
                      ForgeCase{"GitHub", "", "  ", "device", "https://github.com", "gh-builtin"},
                      ForgeCase{"GitLab", "", "", "redirect", "https://gitlab.com", "gl-builtin"},
                      ForgeCase{"GitLab", "  ", "own", "redirect", "https://gitlab.com", "own"},
                      ForgeCase{"GitLab", "https://git.example.org//", "", "redirect",
                                "https://git.example.org", "gl-builtin"},
                      ForgeCase{"Gitea", "https://codeberg.org/", "gt-app", "redirect",
                                "https://codeberg.org", "gt-app"},
                      ForgeCase{"Gitea", "https://codeberg.org", "", "", "", ""}),
    [](const ::testing::TestParamInfo<ForgeCase>& info) {
      // Test names have to be unique and made of letters, digits and underscores. The index keeps
      // cases of one kind apart, as in GitHub_0 and GitHub_1.
      return std::string(info.param.kind) + "_" + std::to_string(info.index);
    });

TEST_F(SyncCardSignInTest, ARedirectFlowWithoutATokenSaysTheExchangeFailed) {
  // `tokens` stays empty, so the flow completes without an error and without a grant, and the card
  // has to notice that itself.
  auto service = std::make_shared<RecordingForgeOAuth>();
  auto card = Card(std::nullopt, service, nullptr);
  card->SetSelectedRemoteType(QStringLiteral("Gitea"));
  card->SetServerUrl(QStringLiteral("https://codeberg.org"));
  card->SetUseOAuth(true);
  card->SetOAuthClientId(QStringLiteral("app"));
  WaitFor(card->StartForgeOAuthAsync());
  EXPECT_EQ(card->ErrorMessage(), QStringLiteral("Failed to exchange authorization code"));
  EXPECT_FALSE(card->IsOAuthConnected());
  EXPECT_TRUE(card->ShowOAuthSignIn());
  EXPECT_TRUE(secrets_->secrets.isEmpty());
}

// ---- Dropbox: the pasted code ---------------------------------------------------------------

class DropboxSignInTest : public SyncCardSignInTest {
 protected:
  DropboxSignInTest() {
    // Both settings have to be in place before the exchange service is made from them a few lines
    // down.
    dropbox_settings_.ApiUrl = server_.Url(QString()).toString();
    dropbox_settings_.AppKey = QStringLiteral("appkey");
    card_ =
        Card(std::nullopt, nullptr, std::make_shared<DropboxOAuthService>(http_, dropbox_settings_),
             QStringLiteral("dropbox_a1b2c3"));
    card_->SetSelectedRemoteType(QStringLiteral("Dropbox"));
  }
  std::unique_ptr<SyncRemoteItemViewModel> card_;
};

TEST_F(DropboxSignInTest, AnEmptyCodeDoesNothing) {
  card_->StartDropboxAuthCommand()->Execute();
  // Checked without waiting, so starting the Dropbox sign-in must be complete when Execute
  // returns.
  ASSERT_TRUE(card_->IsWaitingForAuth());
  // Covers both a null string and one of blanks. Neither may reach the server or end the sign-in,
  // which goes on waiting for a real code.
  for (const QString& code : {QString(), QStringLiteral("   ")}) {
    card_->SetDropboxAuthCode(code);
    WaitFor(card_->SubmitDropboxAuthCodeAsync());
  }
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_EQ(card_->ErrorMessage(), QString());
  EXPECT_TRUE(card_->IsWaitingForAuth());
}

TEST_F(DropboxSignInTest, ACodeBeforeSignInStartedDoesNothing) {
  card_->SetDropboxAuthCode(QStringLiteral("code"));
  // No verifier exists before the sign-in has started, so there is nothing to exchange even a
  // filled-in code with.
  WaitFor(card_->SubmitDropboxAuthCodeAsync());
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_EQ(card_->ErrorMessage(), QString());
}

TEST_F(DropboxSignInTest, AFailedExchangeKeepsTheVerifierAndTheNextCodeSignsIn) {
  // The first exchange is refused with status 400 and the second one succeeds.
  AnswerInTurn(server_,
               {CannedResponse::Json(R"({"error":"invalid_grant"})", 400),
                CannedResponse::Json(R"({"access_token":"sl.secret","token_type":"bearer",)"
                                     R"("expires_in":14400,"refresh_token":"dbrt_secret"})")});
  card_->StartDropboxAuthCommand()->Execute();
  ASSERT_EQ(platform_->opened.size(), 1);
  EXPECT_EQ(card_->VerificationUri(), platform_->opened[0]);
  const QUrlQuery authorize{QUrl(platform_->opened[0])};
  EXPECT_EQ(authorize.queryItemValue(QStringLiteral("client_id")), QStringLiteral("appkey"));
  EXPECT_EQ(card_->DropboxAuthCode(), QString());
  EXPECT_TRUE(card_->IsWaitingForAuth());

  card_->SetDropboxAuthCode(QStringLiteral("  wrong-code \n"));
  WaitFor(card_->SubmitDropboxAuthCodeAsync());
  EXPECT_EQ(card_->ErrorMessage(),
            QStringLiteral("Failed to exchange authorization code. Please try again."));
  // Still waiting after the refusal, so the user can paste another code without opening the
  // browser again.
  EXPECT_TRUE(card_->IsWaitingForAuth());
  EXPECT_FALSE(card_->IsDropboxConnected());
  EXPECT_TRUE(secrets_->secrets.isEmpty());

  // Taken after the failed try, because the expiry is counted from the exchange that succeeds.
  const qint64 before = DateTimeOffset::UtcNow().UtcTicks();
  card_->SetDropboxAuthCode(QStringLiteral("right-code"));
  WaitFor(card_->SubmitDropboxAuthCodeAsync());
  ASSERT_EQ(server_.RequestCount(), 2);
  const QUrlQuery first(QString::fromUtf8(server_.Requests()[0].Body));
  const QUrlQuery second(QString::fromUtf8(server_.Requests()[1].Body));
  // The code went trimmed; both tries sent the verifier whose challenge the browser was shown.
  EXPECT_EQ(first.queryItemValue(QStringLiteral("code")), QStringLiteral("wrong-code"));
  EXPECT_EQ(second.queryItemValue(QStringLiteral("code")), QStringLiteral("right-code"));
  const QString verifier = first.queryItemValue(QStringLiteral("code_verifier"));
  // 43 characters is the shortest verifier that PKCE allows, and also what 32 bytes come to in
  // unpadded base64url.
  EXPECT_EQ(verifier.size(), 43);
  EXPECT_EQ(second.queryItemValue(QStringLiteral("code_verifier")), verifier);
  // The challenge in the browser's address is computed from the verifier. A new verifier for the
  // second try would no longer fit the challenge that Dropbox was given.
  EXPECT_EQ(authorize.queryItemValue(QStringLiteral("code_challenge")),
            OAuthPkce::ComputeCodeChallenge(verifier));
  EXPECT_FALSE(platform_->opened[0].contains(verifier));

  const QString id = QStringLiteral("dropbox_a1b2c3");
  EXPECT_EQ(Secret(SyncCredentialKeys::DropboxRefreshToken(id)), QStringLiteral("dbrt_secret"));
  EXPECT_EQ(Secret(SyncCredentialKeys::DropboxAccessToken(id)), QStringLiteral("sl.secret"));
  ExpectExpiryAround(Secret(SyncCredentialKeys::DropboxAccessTokenExpiry(id)), 14400, before);
  EXPECT_TRUE(card_->IsDropboxConnected());
  EXPECT_FALSE(card_->IsWaitingForAuth());
  EXPECT_EQ(card_->VerificationUri(), QString());
  EXPECT_EQ(card_->ErrorMessage(), QString());
  EXPECT_EQ(card_->SuccessMessage(), QStringLiteral("Connected to Dropbox"));

  // The verifier went with the sign-in: the same code again starts no exchange.
  WaitFor(card_->SubmitDropboxAuthCodeAsync());
  EXPECT_EQ(server_.RequestCount(), 2);
}

TEST_F(DropboxSignInTest, AnExchangeThatCannotReachDropboxShowsWhy) {
  // The body cannot be read as JSON, so this ends in an error with its own reason, unlike the
  // refused code above, which gives a fixed message.
  server_.Respond(CannedResponse::Text("<html>not json</html>"));
  card_->StartDropboxAuthCommand()->Execute();
  card_->SetDropboxAuthCode(QStringLiteral("code"));
  WaitFor(card_->SubmitDropboxAuthCodeAsync());
  EXPECT_TRUE(card_->ErrorMessage().startsWith(QStringLiteral("OAuth failed: ")))
      << card_->ErrorMessage().toStdString();
  EXPECT_FALSE(card_->IsDropboxConnected());
  // Such a failure does not end the sign-in either; a code can be submitted again.
  EXPECT_TRUE(card_->IsWaitingForAuth());
}

TEST_F(DropboxSignInTest, AStoredRefreshTokenShowsALoadedCardConnected) {
  const QString id = QStringLiteral("dropbox_ffeedd");
  // Stored before the card is made, because the card looks for it on loading. The refresh token
  // alone counts as connected, and no Dropbox service is needed for the check.
  secrets_->secrets.insert(SyncCredentialKeys::DropboxRefreshToken(id), QStringLiteral("rt"));
  auto card = Card(DropboxSyncConfig{.Id = id, .Path = {"/Apps/Quintavel"}}, nullptr, nullptr, id);
  ASSERT_TRUE(WaitUntil([&] { return card->IsDropboxConnected(); }));
  EXPECT_FALSE(card->IsDirty());
}

// A keychain that cannot be read leaves each sign-in check's state as it was and says why.
TEST_F(SyncCardSignInTest, ASecretStoreThatCannotBeReadShowsItsFailureOnTheCard) {
  // Set before any card exists, so that the very first read already fails.
  secrets_->read_failure = QStringLiteral("The keychain is locked");
  struct Case {
    const char* name;
    // A function and not a finished card, so each card is built inside its own trace and only when
    // its turn comes.
    std::function<std::unique_ptr<SyncRemoteItemViewModel>()> make;
  };
  const std::vector<Case> cases{
      {"a loaded Dropbox card",
       [&] {
         return Card(DropboxSyncConfig{.Id = "dropbox_ffeedd", .Path = {"/Apps/Quintavel"}},
                     nullptr, nullptr, QStringLiteral("dropbox_ffeedd"));
       }},
      {"a loaded GitHub card",
       [&] {
         return Card(GitHubSyncConfig{.Id = "github_111111", .Repo = {"owner/books"}}, nullptr,
                     nullptr, QStringLiteral("github_111111"));
       }},
      {"a card switched to sign-in", [&] {
         auto card = Card(std::nullopt, nullptr, nullptr);
         card->SetSelectedRemoteType(QStringLiteral("GitHub"));
         // A card without a saved configuration has no sign-in to look up on loading; switching to
         // sign-in is what makes it read the store.
         card->SetUseOAuth(true);
         return card;
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto card = c.make();
    // The store is read asynchronously, so the message may appear only some time after the card
    // has been made.
    ASSERT_TRUE(WaitUntil([&] { return !card->ErrorMessage().isEmpty(); }));
    EXPECT_EQ(card->ErrorMessage(), QStringLiteral("The keychain is locked"));
    EXPECT_FALSE(card->IsDropboxConnected());
    EXPECT_FALSE(card->IsOAuthConnected());
  }
}

}  // namespace
}  // namespace quintavel
