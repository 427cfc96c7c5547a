// The forge sign-in service and the Dropbox sign-in, against fake token services on 127.0.0.1 and
// with the browser's redirect sent to the real loopback listener.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>
#include <memory>

#include "Application/Services/OAuthPkce.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/Auth/DesktopOAuthCallbackListener.h"
#include "Infrastructure/Sync/Auth/DropboxOAuth.h"
#include "Infrastructure/Sync/Auth/GitForgeOAuthService.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace sign_in_service_test {

using testing::CannedResponse;
using ::testing::ElementsAre;
using testing::LocalHttpServer;
using testing::RecordedRequest;
using testing::WaitFor;
using testing::WaitUntil;

bool PortAcceptsConnections(int port) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  const bool connected = socket.waitForConnected(2000);
  socket.abort();
  return connected;
}

// Answers the requests in turn, the last answer for every further request.
void AnswerInTurn(LocalHttpServer& server, std::vector<CannedResponse> answers) {
  // The handler outlives this call, so the answers and the position live in shared storage that
  // copies of the handler have in common. At least one answer is needed, since the last index is
  // the size less one.
  auto queue = std::make_shared<std::vector<CannedResponse>>(std::move(answers));
  auto next = std::make_shared<std::size_t>(0);
  server.SetHandler([queue, next](const RecordedRequest&) {
    // With two answers the requests get index 0, 1, 1, 1: the position goes on counting while the
    // index stops at the last answer.
    const std::size_t index = std::min(*next, queue->size() - 1);
    ++*next;
    return (*queue)[index];
  });
}

class ForgeSignInTest : public ::testing::Test {
 protected:
  ForgeSignInTest() {
    ForgeSettings settings;
    // The service takes GitHub's address from the settings and not from the caller's base address,
    // so this line is what sends the device flow to the fake server.
    settings.GitHubWebUrl = server_.Url(QString()).toString();
    // The function passed last takes the place of the pause between polls. It notes the length in
    // whole seconds and returns at once, so a poll that would take 35 seconds runs without delay.
    // Its cancellation check comes first, so a cancelled pause is not noted.
    service_ = std::make_unique<GitForgeOAuthService>(
        http_, listener_, settings,
        [this](std::chrono::milliseconds duration, CancellationToken cancel) -> QCoro::Task<> {
          cancel.ThrowIfCancellationRequested();
          waits_.push_back(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
          co_return;
        });
  }

  QString Base() const { return server_.Url(QString()).toString(); }

  // The browser arriving through the relay page with `query`.
  void Browse(int port, const QString& query) {
    HttpRequest request;
    request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/callback/?%2").arg(port).arg(query));
    Result<HttpResponse> page = WaitFor(http_->CreateClient()->SendAsync(request));
    // A failed assertion leaves just this function; the calling test goes on and has to notice by
    // its own checks.
    ASSERT_TRUE(page.IsOk());
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  // The service and the test hold the same listener, which is how a test learns the port that the
  // service opened.
  std::shared_ptr<DesktopOAuthCallbackListener> listener_ =
      std::make_shared<DesktopOAuthCallbackListener>(
          QStringLiteral("https://relay.example/auth/callback"));
  std::unique_ptr<GitForgeOAuthService> service_;
  std::vector<long long> waits_;
};

TEST_F(ForgeSignInTest, RedirectFlowSendsTheStateAndExchangesTheBrowsersCode) {
  server_.Respond(CannedResponse::Json(R"({"access_token":"glat","expires_in":7200,)"
                                       R"("refresh_token":"glrt","created_at":1700000000})"));
  // The name is GitLab here and gitlab when the flow is completed, and the base address ends in a
  // slash here. Neither may make a difference to the addresses checked below.
  const OAuthRedirectFlowInfo flow = WaitFor(service_->PrepareRedirectFlowAsync(
      QStringLiteral("GitLab"), Base() + QStringLiteral("/"), QStringLiteral("cid")));

  const int port = *listener_->Port();
  // The redirect address is fixed and holds no port, so the state carries it in front: port 50123
  // would give 50123, a dot and 43 base64url characters.
  const QRegularExpression state_form(QStringLiteral("^%1\\.[A-Za-z0-9_-]{43}$").arg(port));
  EXPECT_TRUE(state_form.match(flow.State).hasMatch()) << flow.State.toStdString();
  EXPECT_EQ(flow.CodeVerifier.size(), 43);
  // The state passes through the browser, while the verifier belongs in the token request, so the
  // one must not give away the other.
  EXPECT_FALSE(flow.State.contains(flow.CodeVerifier));
  EXPECT_EQ(flow.RedirectUri, QStringLiteral("https://relay.example/auth/callback"));
  // Comparing the whole address pins the order of the parameters, %20 for the space in the scope,
  // and the challenge in place of the verifier.
  EXPECT_EQ(flow.AuthorizeUrl,
            Base() +
                QStringLiteral("/oauth/authorize?client_id=cid&redirect_uri=https%3A%2F%2F"
                               "relay.example%2Fauth%2Fcallback&response_type=code&scope="
                               "read_repository%20write_repository&code_challenge=") +
                OAuthPkce::ComputeCodeChallenge(flow.CodeVerifier) +
                QStringLiteral("&code_challenge_method=S256&state=") + flow.State);

  // The outer optional says that the task has ended, the inner one is the service's own answer,
  // which can be nothing. With a single level, still running and ended without a token would look
  // alike.
  std::optional<std::optional<OAuthTokenResult>> result;
  // The coroutine copies what it needs as parameters, but out points into this test, so the test
  // has to wait for the result before it reads it or returns.
  FireAndForget([](GitForgeOAuthService* service, OAuthRedirectFlowInfo f, QString base,
                   std::optional<std::optional<OAuthTokenResult>>* out) -> QCoro::Task<> {
    out->emplace(co_await service->CompleteRedirectFlowAsync(
        QStringLiteral("gitlab"), base, QStringLiteral("cid"), f.CodeVerifier, f.RedirectUri));
  }(service_.get(), flow, Base(), &result));
  Browse(port, QStringLiteral("code=authcode&state=") + flow.State);

  ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, (OAuthTokenResult{QStringLiteral("glat"), 7200, QStringLiteral("glrt")}));
  ASSERT_EQ(server_.RequestCount(), 1);
  const RecordedRequest exchange = server_.Requests()[0];
  EXPECT_EQ(exchange.Path(), QStringLiteral("/oauth/token"));
  const QUrlQuery form(QString::fromUtf8(exchange.Body));
  EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("authcode"));
  EXPECT_EQ(form.queryItemValue(QStringLiteral("code_verifier")), flow.CodeVerifier);
  EXPECT_EQ(exchange.Header("User-Agent"), "Quintavel/1.0");
  EXPECT_TRUE(exchange.Header("Cookie").isEmpty());
  EXPECT_FALSE(PortAcceptsConnections(port));
}

TEST_F(ForgeSignInTest, UnsupportedForgesAreRefusedWithTheNameAsGiven) {
  // The message repeats the name as the caller wrote it: Gitea keeps its capital below, although
  // forge names are matched in any case.
  try {
    WaitFor(
        service_->PrepareRedirectFlowAsync(QStringLiteral("github"), Base(), QStringLiteral("c")));
    FAIL() << "github has no redirect flow";
  } catch (const BadArgumentError& e) {
    EXPECT_STREQ(e.what(), "Redirect flow not supported for forge: github");
  }
  // No listener was ever opened for it.
  EXPECT_EQ(listener_->Port(), std::nullopt);

  try {
    WaitFor(service_->StartDeviceFlowAsync(QStringLiteral("Gitea"), Base(), QStringLiteral("c")));
    FAIL() << "gitea has no device flow";
  } catch (const BadArgumentError& e) {
    EXPECT_STREQ(e.what(), "Device flow not supported for forge: Gitea");
  }
  EXPECT_THROW(WaitFor(service_->PollDeviceFlowAsync(QStringLiteral("bitbucket"), Base(),
                                                     QStringLiteral("c"), QStringLiteral("d"), 5)),
               BadArgumentError);
  // All three calls were refused for the forge name alone, before a request went out.
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(ForgeSignInTest, ACancelledOrRefusedRedirectFlowLeavesNoPortOpen) {
  // Cancelled while waiting for the browser.
  WaitFor(service_->PrepareRedirectFlowAsync(QStringLiteral("gitea"), Base(), QStringLiteral("c")));
  int port = *listener_->Port();
  CancellationTokenSource cancel;
  bool cancelled = false;
  // The base address can stay empty here, since the flow ends at the listener and no exchange
  // follows.
  FireAndForget(
      [](GitForgeOAuthService* service, CancellationToken token, bool* out) -> QCoro::Task<> {
        try {
          co_await service->CompleteRedirectFlowAsync(QStringLiteral("gitea"), QString(),
                                                      QStringLiteral("c"), QStringLiteral("v"),
                                                      QStringLiteral("r"), token);
        } catch (const OperationCancelled&) {
          *out = true;
        }
      }(service_.get(), cancel.Token(), &cancelled));
  // The port has to be seen open before the cancel; otherwise finding it closed afterwards would
  // prove nothing.
  EXPECT_TRUE(PortAcceptsConnections(port));
  cancel.Cancel();
  ASSERT_TRUE(WaitUntil([&] { return cancelled; }));
  EXPECT_FALSE(PortAcceptsConnections(port));

  // The forge refused in the browser: the failure carries its error, no exchange is made.
  const OAuthRedirectFlowInfo flow = WaitFor(
      service_->PrepareRedirectFlowAsync(QStringLiteral("gitea"), Base(), QStringLiteral("c")));
  port = *listener_->Port();
  QString failure;
  // An unexpected success writes a text as well, so the wait below ends and the comparison shows
  // what happened, where an empty string would use up the time limit.
  FireAndForget([](GitForgeOAuthService* service, QString* out) -> QCoro::Task<> {
    try {
      co_await service->CompleteRedirectFlowAsync(QStringLiteral("gitea"), QString(),
                                                  QStringLiteral("c"), QStringLiteral("v"),
                                                  QStringLiteral("r"));
      *out = QStringLiteral("no failure");
    } catch (const InvalidStateError& e) {
      *out = QString::fromUtf8(e.what());
    }
  }(service_.get(), &failure));
  Browse(port, QStringLiteral("error=access_denied&state=") + flow.State);
  ASSERT_TRUE(WaitUntil([&] { return !failure.isEmpty(); }));
  EXPECT_EQ(failure, QStringLiteral("Authorization failed: access_denied"));
  EXPECT_FALSE(PortAcceptsConnections(port));
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(ForgeSignInTest, DeviceFlowPollsThroughPendingAndSlowDownUntilTheToken) {
  // One pause comes before each request, and each slow_down adds 5 seconds to the pauses after it:
  // 5 then pending, 5 then slow_down, 10 then slow_down, 15 then the token. Pending leaves the
  // interval as it is.
  AnswerInTurn(server_, {CannedResponse::Json(R"({"error":"authorization_pending"})"),
                         CannedResponse::Json(R"({"error":"slow_down"})"),
                         CannedResponse::Json(R"({"error":"slow_down"})"),
                         CannedResponse::Json(R"({"access_token":"gho_x"})")});
  // The base address means nothing for GitHub: the requests still reach the fake server named in
  // the settings.
  const std::optional<OAuthTokenResult> result =
      WaitFor(service_->PollDeviceFlowAsync(QStringLiteral("GitHub"), QStringLiteral("ignored"),
                                            QStringLiteral("cid"), QStringLiteral("dev"), 5));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->AccessToken, QStringLiteral("gho_x"));
  EXPECT_THAT(waits_, ElementsAre(5, 5, 10, 15));
  for (const RecordedRequest& request : server_.Requests()) {
    EXPECT_EQ(request.Path(), QStringLiteral("/login/oauth/access_token"));
    EXPECT_EQ(request.Header("User-Agent"), "Quintavel/1.0");
    EXPECT_TRUE(request.Header("Cookie").isEmpty());
  }

  // The forge's expiry of the device code ends the poll with nothing.
  waits_.clear();
  AnswerInTurn(server_, {CannedResponse::Json(R"({"error":"authorization_pending"})"),
                         CannedResponse::Json(R"({"error":"expired_token"})")});
  // The longer interval of the first poll is not carried over, so this one begins at 5 again. An
  // expired device code is an ordinary end and gives no value instead of throwing.
  EXPECT_EQ(WaitFor(service_->PollDeviceFlowAsync(QStringLiteral("github"), QString(),
                                                  QStringLiteral("cid"), QStringLiteral("dev"), 5)),
            std::nullopt);
  EXPECT_THAT(waits_, ElementsAre(5, 5));
}

TEST_F(ForgeSignInTest, DeviceFlowStartAsksGitHubForTheRepoScope) {
  server_.Respond(CannedResponse::Json(R"({"device_code":"dc","user_code":"ABCD-1234",)"
                                       R"("verification_uri":"https://github.com/login/device",)"
                                       R"("expires_in":900,"interval":5})"));
  const DeviceCodeInfo info = WaitFor(service_->StartDeviceFlowAsync(
      QStringLiteral("github"), QStringLiteral("https://elsewhere.example"),
      QStringLiteral("cid")));
  EXPECT_EQ(info, (DeviceCodeInfo{QStringLiteral("dc"), QStringLiteral("ABCD-1234"),
                                  QStringLiteral("https://github.com/login/device"), 900, 5}));
  ASSERT_EQ(server_.RequestCount(), 1);
  EXPECT_EQ(server_.Requests()[0].Path(), QStringLiteral("/login/device/code"));
  EXPECT_EQ(server_.Requests()[0].Body, "client_id=cid&scope=repo");
}

class DropboxSignInTest : public ::testing::Test {
 protected:
  DropboxSignInTest() {
    // This redirects the token requests. The authorize address does not depend on it and keeps the
    // public Dropbox host, which is harmless here because the tests build it without opening it.
    settings_.ApiUrl = server_.Url(QString()).toString();
    settings_.AppKey = QStringLiteral("abcdefghij12345");
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  DropboxSettings settings_;
};

TEST_F(DropboxSignInTest, AuthorizeAddressCarriesExactlyTheFiveParameters) {
  const QString challenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // The address has no redirect_uri and no state, as this sign-in runs without the loopback
  // listener. The offline access type is what asks Dropbox for a refresh token.
  EXPECT_EQ(
      DropboxOAuth::BuildAuthorizeUrl(challenge, settings_),
      QStringLiteral("https://www.dropbox.com/oauth2/authorize?client_id=abcdefghij12345"
                     "&response_type=code&token_access_type=offline&code_challenge="
                     "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"));
}

TEST_F(DropboxSignInTest, ExchangeAndRefreshSendTheirFormsInOrder) {
  server_.Respond(CannedResponse::Json(R"({"access_token":"sl.A","token_type":"bearer",)"
                                       R"("expires_in":14400,"refresh_token":"r1",)"
                                       R"("account_id":"dbid:x","scope":"files","uid":"7"})"));
  DropboxOAuthService service(http_, settings_);
  // The slash and the plus of the code have to go out as %2F and %2B, since a bare plus in a form
  // means a space.
  EXPECT_EQ(
      WaitFor(service.ExchangeCodeAsync(QStringLiteral("pa/sted+code"), QStringLiteral("ver"))),
      (DropboxOAuthResult{QStringLiteral("sl.A"), 14400, QStringLiteral("r1")}));
  // The server gives the same answer to the refresh. The space in the token tests the other
  // direction of the form encoding: r 1 is sent as r+1.
  const std::optional<DropboxTokenResponse> refreshed = WaitFor(
      DropboxOAuth::RefreshAccessTokenAsync(http_->CreateClient(IHttpClientFactory::kSyncRemote),
                                            QStringLiteral("r 1"), {}, settings_));
  ASSERT_TRUE(refreshed.has_value());

  const std::vector<RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Path(), QStringLiteral("/oauth2/token"));
  EXPECT_EQ(requests[0].Body,
            "code=pa%2Fsted%2Bcode&grant_type=authorization_code&client_id=abcdefghij12345&"
            "code_verifier=ver");
  // The app key travels in the form and the verifier shows who began the sign-in, so the request
  // carries no Authorization header.
  EXPECT_EQ(requests[0].Header("Authorization"), "");
  EXPECT_EQ(requests[1].Body,
            "refresh_token=r+1&grant_type=refresh_token&client_id=abcdefghij12345");
}

TEST_F(DropboxSignInTest, RefusalsAndNullGiveNothingAndAMissingExpiryGivesZero) {
  DropboxOAuthService service(http_, settings_);
  struct Case {
    CannedResponse answer;
    std::optional<DropboxOAuthResult> expected;
  };
  // A refusal with status 400 and a JSON null both give no value. A token without expires_in is
  // still a success, with 0 seconds and no refresh token, so a reader of the result must take 0 as
  // not stated.
  const Case cases[] = {
      {CannedResponse::Json(R"({"error":"invalid_grant"})", 400), std::nullopt},
      {CannedResponse::Json("null"), std::nullopt},
      {CannedResponse::Json(R"({"access_token":"sl.B","token_type":"bearer"})"),
       DropboxOAuthResult{QStringLiteral("sl.B"), 0, std::nullopt}},
  };
  for (const Case& c : cases) {
    server_.Respond(c.answer);
    EXPECT_EQ(WaitFor(service.ExchangeCodeAsync(QStringLiteral("c"), QStringLiteral("v"))),
              c.expected)
        << c.answer.Body.toStdString();
  }
  // A reply that is not JSON reaches the caller as a failure.
  server_.Respond(CannedResponse::Text("<html>oops</html>"));
  // Unlike a refusal, an unreadable body throws, so a caller has to handle both ways of failing.
  EXPECT_ANY_THROW(WaitFor(service.ExchangeCodeAsync(QStringLiteral("c"), QStringLiteral("v"))));
}

}  // namespace sign_in_service_test
}  // namespace quintavel
