// The forges' OAuth exchanges against a fake token service on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrlQuery>
#include <memory>
#include <vector>

#include "Common/JsonWriter.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Sync/Auth/GitHubOAuth.h"
#include "Infrastructure/Sync/Auth/GitLabOAuth.h"
#include "Infrastructure/Sync/Auth/GiteaOAuth.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using ::testing::ElementsAre;
using testing::LocalHttpServer;
using testing::RecordedRequest;
using testing::WaitFor;

// A test scripts the server's answers, runs an exchange through a client from http_ and then
// checks the result together with the requests the server recorded. Polling is given
// RecordingDelay, so no time passes between attempts. GoogleTest builds a new fixture for each
// test, which is why the request count and waits_ start out empty.
class ForgeOAuthTest : public ::testing::Test {
 protected:
  // The server's address without a trailing "/".
  QString Base() const { return server_.Url(QString()).toString(); }
  std::shared_ptr<IHttpClient> Client() {
    return http_->CreateClient(IHttpClientFactory::kSyncRemote);
  }

  // Answers the requests in turn with `answers`, the last one for every further request.
  void AnswerInTurn(std::vector<CannedResponse> answers) {
    // The handler outlives this call and its lambda can't change captured values, so the answers
    // and the counter are held through shared pointers. Copies of the handler then share one
    // position.
    auto queue = std::make_shared<std::vector<CannedResponse>>(std::move(answers));
    auto next = std::make_shared<std::size_t>(0);
    server_.SetHandler([queue, next](const RecordedRequest&) {
      // With four answers the indexes run 0, 1, 2, 3 and stay at 3 from the fifth request on. The
      // list must not be empty: size() - 1 would wrap round to the largest value and the index
      // would point at nothing.
      const std::size_t index = std::min(*next, queue->size() - 1);
      ++*next;
      return (*queue)[index];
    });
  }

  // A delay that only notes how long it was asked to wait.
  oauth::DelayFunction RecordingDelay() {
    return [this](std::chrono::milliseconds duration, CancellationToken cancel) -> QCoro::Task<> {
      // Comes before the note, so a cancelled wait throws and leaves no entry in waits_.
      cancel.ThrowIfCancellationRequested();
      // Whole seconds, with fractions cut off: 5000 ms is noted as 5, and so would 5999 ms be.
      waits_.push_back(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
      co_return;
    };
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  // The waits in the order they were asked for, in seconds.
  std::vector<long long> waits_;
};

TEST_F(ForgeOAuthTest, DevicePollWaitsTheIntervalAndFiveMoreAfterEachSlowDown) {
  AnswerInTurn({CannedResponse::Json(R"({"error":"authorization_pending"})"),
                CannedResponse::Json(R"({"error":"slow_down","interval":10})"),
                // GitHub may answer "not yet" with an error status: the body decides.
                CannedResponse::Json(R"({"error":"authorization_pending"})", 400),
                CannedResponse::Json(R"({"access_token":"gho_1","token_type":"bearer"})")});

  // The 5 is the starting interval in seconds. Base() takes the place of GitHub's own address, so
  // the requests reach the local server.
  const std::optional<OAuthTokenResult> result = WaitFor(
      GitHubOAuth::PollForTokenAsync(Client(), QStringLiteral("client1"), QStringLiteral("dev1"), 5,
                                     {}, Base(), RecordingDelay()));

  ASSERT_TRUE(result.has_value());
  // A grant without "expires_in" and "refresh_token" gives nullopt for both, and "token_type"
  // doesn't appear in the result.
  EXPECT_EQ(*result, (OAuthTokenResult{QStringLiteral("gho_1"), std::nullopt, std::nullopt}));
  // There is one wait before each of the four requests, the first included. The poll waits 5 and
  // is told "pending", waits 5 again and is told to slow down, which makes the interval 5 + 5 =
  // 10. That longer interval stays for the two remaining waits.
  EXPECT_THAT(waits_, ElementsAre(5, 5, 10, 10));
  const std::vector<RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].Path(), QStringLiteral("/login/oauth/access_token"));
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
  // The whole body is compared, so the order of the fields is fixed too. The colons in the grant
  // type must be sent as %3A.
  EXPECT_EQ(
      requests[0].Body,
      "client_id=client1&device_code=dev1&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%"
      "3Adevice_code");
}

TEST_F(ForgeOAuthTest, DevicePollEndsWithNothingOnAnyOtherErrorAndOnCancellation) {
  // Unlike "authorization_pending" and "slow_down", these end the poll, the last of them being an
  // error unrelated to the user's decision.
  for (const char* error : {"access_denied", "expired_token", "unsupported_grant_type"}) {
    server_.Respond(CannedResponse::Json(QByteArray(R"({"error":")") + error + "\"}"));
    // The server counts over the whole test, so each turn looks at the difference. Exactly one
    // request means that the poll stopped at the first such error.
    const int before = server_.RequestCount();
    EXPECT_EQ(
        WaitFor(GitHubOAuth::PollForTokenAsync(Client(), QStringLiteral("c"), QStringLiteral("d"),
                                               5, {}, Base(), RecordingDelay())),
        std::nullopt)
        << error;
    EXPECT_EQ(server_.RequestCount() - before, 1) << error;
  }

  // A cancelled poll answers nullopt rather than throwing, so the caller sees the same result as
  // for a refusal. The unchanged count shows that no request was sent.
  CancellationTokenSource cancelled;
  cancelled.Cancel();
  const int before = server_.RequestCount();
  EXPECT_EQ(
      WaitFor(GitHubOAuth::PollForTokenAsync(Client(), QStringLiteral("c"), QStringLiteral("d"), 5,
                                             cancelled.Token(), Base(), RecordingDelay())),
      std::nullopt);
  EXPECT_EQ(server_.RequestCount(), before);
}

TEST_F(ForgeOAuthTest, DevicePollFailsOnABodyThatIsNotJson) {
  // The status is 200, so it is the body that makes the poll fail. An answer that can't be parsed
  // reaches the caller as an exception, where a refusal would give nullopt.
  server_.Respond(CannedResponse::Text("<html>rate limited</html>", 200));
  EXPECT_THROW(
      WaitFor(GitHubOAuth::PollForTokenAsync(Client(), QStringLiteral("c"), QStringLiteral("d"), 5,
                                             {}, Base(), RecordingDelay())),
      JsonError);
}

TEST_F(ForgeOAuthTest, GitLabDevicePollTreats428AsNotYet) {
  // The 428 has an empty body, so here the status alone must mean "not yet". Parsing the body
  // first would fail, as empty text isn't JSON.
  AnswerInTurn({CannedResponse::Text("", 428),
                CannedResponse::Json(R"({"access_token":"glo","expires_in":7200})")});
  // The trailing slashes must be trimmed before the endpoint is appended. Otherwise the path
  // checked below would begin with more than one slash.
  const std::optional<OAuthTokenResult> result = WaitFor(GitLabOAuth::PollDeviceTokenAsync(
      Client(), Base() + QStringLiteral("//"), QStringLiteral("c"), QStringLiteral("d"), 3, {},
      RecordingDelay()));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->ExpiresIn, 7200);
  // Being told "not yet" leaves the interval as it was: 3 seconds before each of the two requests.
  EXPECT_THAT(waits_, ElementsAre(3, 3));
  EXPECT_EQ(server_.Requests().back().Path(), QStringLiteral("/oauth/token"));
  // GitLab's device endpoints get no Accept header of ours.
  EXPECT_NE(server_.Requests().back().Header("Accept"), "application/json");
}

TEST_F(ForgeOAuthTest, DeviceCodeRequestFailsOnAStatusOrANullBody) {
  server_.Respond(CannedResponse::Json(
      R"({"device_code":"dc","user_code":"WDJB-MJHT","verification_uri":"https://github.com/login/device","expires_in":900,"interval":5})"));
  const DeviceCodeInfo info = WaitFor(GitHubOAuth::RequestDeviceCodeAsync(
      Client(), QStringLiteral("c"), QStringLiteral("repo"), {}, Base()));
  EXPECT_EQ(info, (DeviceCodeInfo{QStringLiteral("dc"), QStringLiteral("WDJB-MJHT"),
                                  QStringLiteral("https://github.com/login/device"), 900, 5}));
  EXPECT_EQ(server_.Requests().back().Body, "client_id=c&scope=repo");

  // A device code request has no "refused" result to return, so an error status becomes an
  // HttpError that carries the code.
  server_.Respond(CannedResponse::Text("nope", 404));
  try {
    WaitFor(GitHubOAuth::RequestDeviceCodeAsync(Client(), QStringLiteral("c"),
                                                QStringLiteral("repo"), {}, Base()));
    // Records the failure without leaving the test, so the null body below is still tried.
    ADD_FAILURE() << "no failure";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.StatusCode(), 404);
    EXPECT_EQ(error.Message(),
              QStringLiteral("Response status code does not indicate success: 404 (Not Found)."));
  }

  // "null" is valid JSON with a success status, so neither JsonError nor HttpError applies. The
  // missing object is reported as an InvalidStateError instead.
  server_.Respond(CannedResponse::Json("null"));
  try {
    WaitFor(GitLabOAuth::RequestDeviceCodeAsync(Client(), Base(), QStringLiteral("c"),
                                                QStringLiteral("read_repository"), {}));
    ADD_FAILURE() << "no failure";
  } catch (const InvalidStateError& error) {
    EXPECT_EQ(error.Message(),
              QStringLiteral("Failed to deserialize GitLab device code response."));
  }
}

TEST_F(ForgeOAuthTest, RefreshAnswersNothingForEveryRefusal) {
  struct Case {
    const char* name;
    CannedResponse answer;
    // The expected results, where nullopt stands for a refusal. The gitlab column is used for
    // Gitea as well, since both are expected to answer alike.
    std::optional<OAuthTokenResult> github;
    std::optional<OAuthTokenResult> gitlab;
  };
  const OAuthTokenResult only_token{QStringLiteral("new"), std::nullopt, std::nullopt};
  // For a refresh the status outranks the body: the 401 yields nothing although its body holds a
  // token. Member names must match in letter case, so "Access_Token" counts as no token.
  // "created_at" in the last case has no effect on the result.
  const Case cases[] = {
      {"refused", CannedResponse::Json(R"({"access_token":"new"})", 401), std::nullopt,
       std::nullopt},
      {"null body", CannedResponse::Json("null"), std::nullopt, std::nullopt},
      {"no token", CannedResponse::Json(R"({"token_type":"bearer"})"), std::nullopt, std::nullopt},
      {"token in other case", CannedResponse::Json(R"({"Access_Token":"new"})"), std::nullopt,
       std::nullopt},
      // GitHub reports some refusals with 200 and an error member; GitLab's refresh ignores it.
      {"error member", CannedResponse::Json(R"({"access_token":"new","error":"bad"})"),
       std::nullopt, only_token},
      {"token only", CannedResponse::Json(R"({"access_token":"new"})"), only_token, only_token},
      {"everything",
       CannedResponse::Json(
           R"({"access_token":"new","expires_in":28800,"refresh_token":"r2","created_at":1700000000})"),
       OAuthTokenResult{QStringLiteral("new"), 28800, QStringLiteral("r2")},
       OAuthTokenResult{QStringLiteral("new"), 28800, QStringLiteral("r2")}},
  };
  for (const Case& c : cases) {
    server_.Respond(c.answer);
    if (std::string_view(c.name) != "everything") {
      EXPECT_EQ(WaitFor(GitHubOAuth::RefreshTokenAsync(Client(), QStringLiteral("c"),
                                                       QStringLiteral("r"), {}, Base())),
                c.github)
          << c.name;
    }
    EXPECT_EQ(WaitFor(GitLabOAuth::RefreshTokenAsync(Client(), Base(), QStringLiteral("c"),
                                                     QStringLiteral("r"), {})),
              c.gitlab)
        << c.name;
    EXPECT_EQ(WaitFor(GiteaOAuth::RefreshTokenAsync(Client(), Base(), QStringLiteral("c"),
                                                    QStringLiteral("r"), {})),
              c.gitlab)
        << c.name;
  }
  // Gitea is asked last in each turn, so this is its request from the final case.
  const RecordedRequest last = server_.Requests().back();
  EXPECT_EQ(last.Path(), QStringLiteral("/login/oauth/access_token"));
  EXPECT_EQ(last.Body, "client_id=c&grant_type=refresh_token&refresh_token=r");
}

TEST_F(ForgeOAuthTest, CodeExchangesReportTheServersAnswer) {
  struct Case {
    const char* name;
    CannedResponse answer;
    // The message without the name in front, because GitLab and Gitea share the rest of the
    // wording.
    QString gitlab_failure;  // empty: a result
  };
  // Both kinds of failure quote the server's body unchanged, and a refusal adds the status. For
  // the first case GitLab's full message is: GitLab token exchange failed (400):
  // {"error":"invalid_grant"}.
  const Case cases[] = {
      {"refused", CannedResponse::Json(R"({"error":"invalid_grant"})", 400),
       QStringLiteral("token exchange failed (400): {\"error\":\"invalid_grant\"}")},
      {"null", CannedResponse::Json("null"),
       QStringLiteral("token exchange returned no access token: null")},
      {"no token", CannedResponse::Json(R"({"scope":"api"})"),
       QStringLiteral("token exchange returned no access token: {\"scope\":\"api\"}")},
      {"granted", CannedResponse::Json(R"({"access_token":"t","token_type":"Bearer"})"), QString()},
  };
  for (const Case& c : cases) {
    server_.Respond(c.answer);
    // GitLab goes first and Gitea second. The request checks after the loops rely on this order.
    for (const bool gitea : {false, true}) {
      const QString prefix = gitea ? QStringLiteral("Gitea/Forgejo ") : QStringLiteral("GitLab ");
      // Nothing is sent until the lambda is called, so the exchange starts inside the branch that
      // expects its outcome. Each turn calls it once, which keeps it at one request per service
      // and case.
      auto exchange = [&] {
        return gitea ? GiteaOAuth::ExchangeCodeAsync(Client(), Base() + QStringLiteral("///"),
                                                     QStringLiteral("c"), QStringLiteral("code"),
                                                     QStringLiteral("ver"),
                                                     QStringLiteral("https://relay/auth/callback"))
                     : GitLabOAuth::ExchangeCodeAsync(
                           Client(), Base(), QStringLiteral("c"), QStringLiteral("code"),
                           QStringLiteral("ver"), QStringLiteral("https://relay/auth/callback"));
      };
      if (c.gitlab_failure.isEmpty()) {
        EXPECT_EQ(WaitFor(exchange()),
                  (OAuthTokenResult{QStringLiteral("t"), std::nullopt, std::nullopt}))
            << c.name;
        // A granted exchange must skip the block below, which counts a normal return as a failure.
        continue;
      }
      try {
        WaitFor(exchange());
        ADD_FAILURE() << c.name << " did not fail";
      } catch (const InvalidStateError& error) {
        EXPECT_EQ(error.Message(), prefix + c.gitlab_failure) << c.name;
      }
    }
  }
  // A local copy, which the two references below point into, so it has to stay alive as long as
  // they are used.
  const std::vector<RecordedRequest> requests = server_.Requests();
  // The last case is the granted one, so the final two requests are GitLab's and then Gitea's from
  // that case.
  const RecordedRequest& gitlab = requests[requests.size() - 2];
  const RecordedRequest& gitea = requests.back();
  EXPECT_EQ(gitlab.Path(), QStringLiteral("/oauth/token"));
  // The exchange was given a base ending in "///", so this path also shows that the slashes were
  // trimmed.
  EXPECT_EQ(gitea.Path(), QStringLiteral("/login/oauth/access_token"));
  EXPECT_EQ(gitea.Header("Accept"), "application/json");
  // The redirect address is escaped as a form value: ":" becomes %3A and "/" becomes %2F. The
  // verifier goes out in plain form here, while the authorize address carries only the challenge.
  EXPECT_EQ(gitea.Body,
            "client_id=c&code=code&grant_type=authorization_code&redirect_uri=https%3A%2F%2Frelay%"
            "2Fauth%2Fcallback&code_verifier=ver");
}

TEST_F(ForgeOAuthTest, AuthorizeAddressesEscapeEveryValueButTheChallenge) {
  // Made up of letters, digits and "-", none of which needs escaping in a query, so it can go into
  // the address as it stands.
  const QString challenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // Escaping matters for more than spaces: a bare "+" in the client id could be read back as a
  // space, so "a+b/c=" becomes a%2Bb%2Fc%3D. Spaces are written as %20, in the scope as well as in
  // the state. The two slashes at the end of the base are dropped.
  EXPECT_EQ(GitLabOAuth::BuildAuthorizeUrl(
                QStringLiteral("https://gitlab.example//"), QStringLiteral("a+b/c="),
                QStringLiteral("https://relay.example/auth/callback"), challenge,
                QStringLiteral("4711.x y"), QStringLiteral("read_repository write_repository")),
            QStringLiteral("https://gitlab.example/oauth/authorize?client_id=a%2Bb%2Fc%3D"
                           "&redirect_uri=https%3A%2F%2Frelay.example%2Fauth%2Fcallback"
                           "&response_type=code&scope=read_repository%20write_repository"
                           "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
                           "&code_challenge_method=S256&state=4711.x%20y"));
  // A base with a path of its own keeps it, so the endpoint follows "/forgejo" instead of
  // replacing it. Gitea's address has no scope parameter, and its function takes none.
  EXPECT_EQ(GiteaOAuth::BuildAuthorizeUrl(QStringLiteral("https://git.example/forgejo"),
                                          QStringLiteral("id"), QStringLiteral("https://r/cb"),
                                          challenge, QStringLiteral("1.s")),
            QStringLiteral("https://git.example/forgejo/login/oauth/authorize?client_id=id"
                           "&redirect_uri=https%3A%2F%2Fr%2Fcb&response_type=code"
                           "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
                           "&code_challenge_method=S256&state=1.s"));
}

TEST_F(ForgeOAuthTest, TokensAndCodesAreNeverSentOverPlainHttpToAnotherMachine) {
  // The address is refused as an argument, hence BadArgumentError and not an HttpError from a
  // failed request. The two checks differ on purpose: a host name with a refresh token here, a
  // numeric address with a port and an authorization code below.
  EXPECT_THROW(
      WaitFor(GitLabOAuth::RefreshTokenAsync(Client(), QStringLiteral("http://gitlab.example"),
                                             QStringLiteral("c"), QStringLiteral("r"))),
      BadArgumentError);
  EXPECT_THROW(WaitFor(GiteaOAuth::ExchangeCodeAsync(
                   Client(), QStringLiteral("http://192.0.2.7:3000"), QStringLiteral("c"),
                   QStringLiteral("code"), QStringLiteral("v"), QStringLiteral("https://r"))),
               BadArgumentError);
  EXPECT_EQ(server_.RequestCount(), 0);
}

}  // namespace
}  // namespace quintavel
