// What every forge remote shares: the token choice and refresh, the client's headers, the CORS
// proxy and the smart-HTTP connection probe. Driven through the GitHub and Gitea remotes against
// a fake forge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Sync/Remotes/CorsProxyHandler.h"
#include "Infrastructure/Sync/Remotes/ForgeRemoteFixture.h"
#include "Infrastructure/Sync/Remotes/GitHubForgeRemote.h"
#include "Infrastructure/Sync/Remotes/GiteaForgeRemote.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using testing::RecordedRequest;
using testing::WaitFor;

// Seeds secrets and a fake forge's answers, initializes a remote, then compares the chosen token,
// the stored secrets and the requests the fake recorded. The order matters: the token is chosen,
// and if need be refreshed, during initialization, so secrets, proxy setting and canned answers
// must be in place before the remote is made. Later calls such as the probe or a listing work with
// the token picked then. The fake's request list grows for the whole test, which is why counts are
// taken as differences or from a fresh fixture. Time comes from a fake clock, so expiry texts can
// be compared exactly.
class GitForgeRemoteBaseTest : public testing::ForgeRemoteFixture {
 protected:
  // With no client id the choice is left to the remote, which signs in as "builtin-github"; a
  // given one, such as "own-client", is sent in its place.
  SyncConfig GitHub(std::optional<QString> client_id = std::nullopt) const {
    return GitHubSyncConfig{
        .Id = kId, .Repo = {QStringLiteral("alice/ledger")}, .OAuthClientId = client_id};
  }
  // Takes one of the SyncCredentialKeys builders as a pointer and applies it to the fixture's id.
  // The configurations carry the same id, so a test stores secrets under the names the remote will
  // look up.
  QString Key(QString (*key)(QStringView)) const { return key(QString::fromLatin1(kId)); }
  // The fake clock's time moved by `seconds`, in the stored form.
  QString NowPlus(int seconds) const {
    // Expected values are worked out after the remote has run, so they match only because the fake
    // clock stands still meanwhile. Seconds become clock ticks and the offset is fixed at zero:
    // with the clock at 09:00 UTC, 3600 gives "2024-05-01T10:00:00.0000000+00:00".
    const DateTimeOffset now = clock_->UtcNow();
    return DateTimeOffset::FromClockTicks(
               now.ClockTicks() + seconds * DateTimeOffset::kTicksPerSecond,
               std::chrono::minutes(0))
        .ToRoundTripString();
  }
};

// Runs every row through a full initialization. The rows pin the order of choice: a valid or
// refreshed OAuth token, then the personal token, then the shared "sync_pat" key, then failure.
TEST_F(GitForgeRemoteBaseTest, ChoosesTheTokenByTable) {
  struct Case {
    // Shown by SCOPED_TRACE when a check in the row fails.
    const char* name;
    std::optional<QString> oauth;
    std::optional<QString> expiry;  // "now", "now+1", or a literal text
    std::optional<QString> refresh_token;
    CannedResponse refresh_answer;
    std::optional<QString> pat;
    // Stored under "sync_pat", a key that carries no remote id.
    std::optional<QString> legacy;
    // Outcome: the token and whether it is OAuth, or empty for Sync.NoToken.
    QString token;
    // Compared only in rows that end with a token; the failing rows return an error before there
    // is anything to ask.
    bool oauth_flag;
    // Tells a refused refresh (1) from one that was not attempted (0), since both may end with the
    // same personal token.
    int refresh_requests;
    // Without a value the key must be absent after initialization, not merely empty.
    std::optional<QString> stored_expiry;  // "now+3600" or unchanged
  };
  // A lifetime of 3600 must turn into a stored expiry of "now+3600". Rows that expect no request
  // get this answer too, so an unwanted refresh would show as the token "fresh" and a count of 1.
  const CannedResponse granted =
      CannedResponse::Json(R"({"access_token":"fresh","expires_in":3600,"refresh_token":"r2"})");
  const CannedResponse refused = CannedResponse::Json(R"({"error":"bad_refresh_token"})", 400);
  // "now" and "now+1" mark the boundary: a token whose expiry equals the clock is already expired,
  // one second more and it is used as it is. A missing or unreadable expiry does not count as
  // expired. The last row stores an empty personal token, which still counts as stored, so the
  // shared key is not consulted and initialization fails.
  const Case cases[] = {
      {"no expiry: used as is", QStringLiteral("oa"), std::nullopt, QStringLiteral("r"), granted,
       QStringLiteral("pat"), std::nullopt, QStringLiteral("oa"), true, 0, std::nullopt},
      {"unreadable expiry: used as is", QStringLiteral("oa"), QStringLiteral("next tuesday"),
       QStringLiteral("r"), granted, std::nullopt, std::nullopt, QStringLiteral("oa"), true, 0,
       QStringLiteral("next tuesday")},
      {"a second ahead: used as is", QStringLiteral("oa"), QStringLiteral("now+1"),
       QStringLiteral("r"), granted, std::nullopt, std::nullopt, QStringLiteral("oa"), true, 0,
       QStringLiteral("now+1")},
      {"expiry equal to now: refreshed", QStringLiteral("oa"), QStringLiteral("now"),
       QStringLiteral("r"), granted, QStringLiteral("pat"), std::nullopt, QStringLiteral("fresh"),
       true, 1, QStringLiteral("now+3600")},
      {"refresh without lifetime keeps the old expiry", QStringLiteral("oa"), QStringLiteral("now"),
       QStringLiteral("r"), CannedResponse::Json(R"({"access_token":"fresh"})"), std::nullopt,
       std::nullopt, QStringLiteral("fresh"), true, 1, QStringLiteral("now")},
      {"refused refresh: personal token", QStringLiteral("oa"), QStringLiteral("now"),
       QStringLiteral("r"), refused, QStringLiteral("pat"), QStringLiteral("legacy"),
       QStringLiteral("pat"), false, 1, QStringLiteral("now")},
      {"no refresh token: personal token without asking", QStringLiteral("oa"),
       QStringLiteral("now"), std::nullopt, granted, QStringLiteral("pat"), std::nullopt,
       QStringLiteral("pat"), false, 0, QStringLiteral("now")},
      {"refused refresh, no personal token: the shared key", QStringLiteral("oa"),
       QStringLiteral("now"), QStringLiteral("r"), refused, std::nullopt, QStringLiteral("legacy"),
       QStringLiteral("legacy"), false, 1, QStringLiteral("now")},
      {"refused refresh and nothing else", QStringLiteral("oa"), QStringLiteral("now"),
       QStringLiteral("r"), refused, std::nullopt, std::nullopt, QString(), false, 1,
       QStringLiteral("now")},
      {"empty personal token is stored: no shared key", std::nullopt, std::nullopt, std::nullopt,
       granted, QString(""), QStringLiteral("legacy"), QString(), false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One fixture serves the whole table. Without this a token or expiry written by an earlier row
    // would decide the outcome of the next.
    secrets_->secrets.clear();
    server_.Respond(c.refresh_answer);
    // The fake's requests add up across rows, so only the difference belongs to this one.
    const int before = server_.RequestCount();
    // The symbolic times are resolved against the clock when asked for, for seeding and for the
    // expected value alike. Other text, such as "next tuesday", passes through unchanged.
    const auto expiry_text = [this](const QString& text) {
      if (text == QStringLiteral("now")) return NowPlus(0);
      if (text == QStringLiteral("now+1")) return NowPlus(1);
      if (text == QStringLiteral("now+3600")) return NowPlus(3600);
      return text;
    };
    // Only values that are present get stored, which keeps "no such secret" apart from "an empty
    // secret".
    if (c.oauth) Secret(Key(&SyncCredentialKeys::OAuthAccessToken), *c.oauth);
    if (c.expiry) Secret(Key(&SyncCredentialKeys::OAuthAccessTokenExpiry), expiry_text(*c.expiry));
    if (c.refresh_token) Secret(Key(&SyncCredentialKeys::OAuthRefreshToken), *c.refresh_token);
    if (c.pat) Secret(Key(&SyncCredentialKeys::Pat), *c.pat);
    if (c.legacy) Secret(QStringLiteral("sync_pat"), *c.legacy);

    auto remote = Make<GitHubForgeRemote>();
    // The result is kept and examined below because the rows with an empty token expect
    // initialization to fail.
    const Result<> initialized = WaitFor(remote->InitializeAsync(GitHub()));

    if (c.token.isEmpty()) {
      ASSERT_FALSE(initialized.IsOk());
      EXPECT_EQ(initialized.Error(),
                (Error{ErrorCode::Sync::NoToken,
                       QStringLiteral("No personal access token or OAuth token configured")}));
    } else {
      ASSERT_TRUE(initialized.IsOk()) << initialized.Error().Message.toStdString();
      EXPECT_EQ(remote->AccessToken(), c.token);
      EXPECT_EQ(remote->IsOAuth(), c.oauth_flag);
      // The API client must carry the very token that was chosen, also when it is the refreshed
      // one.
      EXPECT_EQ(remote->Client().Value("Authorization"), "Bearer " + c.token.toUtf8());
    }
    EXPECT_EQ(server_.RequestCount() - before, c.refresh_requests);
    EXPECT_EQ(
        StoredSecret(Key(&SyncCredentialKeys::OAuthAccessTokenExpiry)),
        c.stored_expiry ? std::optional<QString>(expiry_text(*c.stored_expiry)) : std::nullopt);
    // The count alone is not enough, as a refused refresh also makes one request; the token
    // "fresh" picks out the granted ones. Their exchange is the last request recorded, because
    // initialization sends nothing after it.
    if (c.refresh_requests == 1 && c.token == QStringLiteral("fresh")) {
      const RecordedRequest refresh = server_.Requests().back();
      EXPECT_EQ(refresh.Path(), QStringLiteral("/login/oauth/access_token"));
      EXPECT_EQ(refresh.Body, "client_id=builtin-github&grant_type=refresh_token&refresh_token=r");
      EXPECT_EQ(StoredSecret(Key(&SyncCredentialKeys::OAuthAccessToken)), QStringLiteral("fresh"));
    }
  }
  // Looks at the state left by the last row, which began with cleared secrets and stored no
  // refresh token. A row with one, added at the end, may change the outcome.
  EXPECT_EQ(StoredSecret(QStringLiteral("sync_remote_f0rge1_oauth_refresh_token")), std::nullopt);
}

// The clock stands at 09:00 UTC, so a lifetime of 28800 seconds (8 hours) must be stored as 17:00.
TEST_F(GitForgeRemoteBaseTest, ARefreshStoresTheNewRefreshTokenAndExpiryInRoundTripForm) {
  Secret(Key(&SyncCredentialKeys::OAuthAccessToken), QStringLiteral("old"));
  // The offset has to be honoured: the written 10:59:59 looks later than 09:00, and a comparison
  // of the bare times would keep the old token.
  Secret(Key(&SyncCredentialKeys::OAuthAccessTokenExpiry),
         QStringLiteral("2024-05-01T10:59:59+02:00"));  // 08:59:59 UTC: passed
  Secret(Key(&SyncCredentialKeys::OAuthRefreshToken), QStringLiteral("r1"));
  server_.Respond(
      CannedResponse::Json(R"({"access_token":"fresh","expires_in":28800,"refresh_token":"r2"})"));

  auto remote = Initialized<GitHubForgeRemote>(GitHub(QStringLiteral("own-client")));

  EXPECT_EQ(remote->AccessToken(), QStringLiteral("fresh"));
  EXPECT_EQ(StoredSecret(Key(&SyncCredentialKeys::OAuthRefreshToken)), QStringLiteral("r2"));
  // Written with a zero offset and seven decimals, although the text it replaces had an offset of
  // two hours.
  EXPECT_EQ(StoredSecret(Key(&SyncCredentialKeys::OAuthAccessTokenExpiry)),
            QStringLiteral("2024-05-01T17:00:00.0000000+00:00"));
  EXPECT_TRUE(server_.Requests().back().Body.startsWith("client_id=own-client&"));
}

// The same secrets are tried without and with a client id. Gitea has no built-in id to fall back
// on, so without one the expired OAuth token is passed over for the personal token.
TEST_F(GitForgeRemoteBaseTest, GiteaRefreshesOnlyWithTheUsersOwnClientId) {
  Secret(Key(&SyncCredentialKeys::OAuthAccessToken), QStringLiteral("old"));
  Secret(Key(&SyncCredentialKeys::OAuthAccessTokenExpiry), QStringLiteral("2020-01-01T00:00:00Z"));
  Secret(Key(&SyncCredentialKeys::OAuthRefreshToken), QStringLiteral("r1"));
  Secret(Key(&SyncCredentialKeys::Pat), QStringLiteral("pat"));
  server_.Respond(CannedResponse::Json(R"({"access_token":"fresh"})"));
  const auto config = [this](std::optional<QString> client_id) -> SyncConfig {
    return GiteaSyncConfig{
        .Id = kId, .Server = {Base()}, .Repo = {QStringLiteral("o/r")}, .OAuthClientId = client_id};
  };

  auto without = Initialized<GiteaForgeRemote>(config(std::nullopt));
  EXPECT_EQ(without->AccessToken(), QStringLiteral("pat"));
  // With a personal token the Git user name is the token itself; with an OAuth token it is the
  // fixed name "oauth2".
  EXPECT_EQ(without->GetGitUsername(), QStringLiteral("pat"));
  // Proves that no refresh was tried, not that one was tried and refused. It needs this remote to
  // come before the one that does refresh.
  EXPECT_EQ(server_.RequestCount(), 0);

  auto with = Initialized<GiteaForgeRemote>(config(QStringLiteral("mine")));
  EXPECT_EQ(with->AccessToken(), QStringLiteral("fresh"));
  EXPECT_EQ(with->GetGitUsername(), QStringLiteral("oauth2"));
  ASSERT_EQ(server_.RequestCount(), 1);
  EXPECT_EQ(server_.Requests()[0].Path(), QStringLiteral("/login/oauth/access_token"));
}

// Without an id the remote has no per-remote keys to read. Both secrets stored under the fixture's
// id must be ignored, though either would otherwise win over "sync_pat".
TEST_F(GitForgeRemoteBaseTest, AConfigurationWithoutIdReadsOnlyTheSharedKey) {
  Secret(Key(&SyncCredentialKeys::OAuthAccessToken), QStringLiteral("oa"));
  Secret(Key(&SyncCredentialKeys::Pat), QStringLiteral("pat"));
  Secret(QStringLiteral("sync_pat"), QStringLiteral("legacy"));
  auto remote =
      Initialized<GitHubForgeRemote>(GitHubSyncConfig{.Repo = {QStringLiteral("alice/ledger")}});
  EXPECT_EQ(remote->AccessToken(), QStringLiteral("legacy"));
  EXPECT_FALSE(remote->IsOAuth());
}

TEST_F(GitForgeRemoteBaseTest, TheProbeTellsTheOutcomeByStatus) {
  Secret(Key(&SyncCredentialKeys::Pat), QStringLiteral("tok"));
  // One remote serves every status below: the token is settled here, and each probe is a request
  // of its own.
  auto remote = Initialized<GitHubForgeRemote>(GitHub());
  struct Case {
    int status;
    QByteArray body;
    // No value means the probe must succeed.
    std::optional<QString> failure;
  };
  // 401 and 403 share one text, and 404 has its own that names the repository. Other failures read
  // "number name: body"; 418 has no name here, so the number stands in for it and gives "418 418:
  // teapot".
  const Case cases[] = {
      {200, "001e# service=git-upload-pack\n", std::nullopt},
      {204, "", std::nullopt},
      {404, "",
       QStringLiteral("Repository 'alice/ledger' not found. Either it doesn't exist or "
                      "the token doesn't have access.")},
      {401, "",
       QStringLiteral("Authentication failed. Check that your token is valid and has "
                      "push access.")},
      {403, "",
       QStringLiteral("Authentication failed. Check that your token is valid and has "
                      "push access.")},
      {500, "down", QStringLiteral("500 InternalServerError: down")},
      {418, "teapot", QStringLiteral("418 418: teapot")},
  };
  for (const Case& c : cases) {
    server_.Respond(CannedResponse::Text(c.body, c.status));
    const Result<> tested = WaitFor(remote->TestConnectionAsync());
    if (!c.failure) {
      EXPECT_TRUE(tested.IsOk()) << c.status;
      continue;
    }
    ASSERT_FALSE(tested.IsOk()) << c.status;
    EXPECT_EQ(tested.Error(), (Error{ErrorCode::Sync::TestFailed, *c.failure}));
  }
  const RecordedRequest probe = server_.Requests().back();
  EXPECT_EQ(probe.Target, "/alice/ledger.git/info/refs?service=git-upload-pack");
  // The probe signs in the way Git does, with Basic and the user "x-access-token", not with the
  // Bearer header of the API client. Comparing the whole list of values also proves that the
  // Bearer header is not sent beside it.
  EXPECT_EQ(probe.HeaderValues("Authorization"),
            QList<QByteArray>{"Basic " + QByteArray("x-access-token:tok").toBase64()});
  EXPECT_TRUE(probe.Header("Cookie").isEmpty());
  EXPECT_EQ(probe.Header("User-Agent"), "Quintavel/1.0");
}

// Nothing is expected to listen on port 1, so the connection fails before any HTTP status exists.
// The text then comes from the network layer and may differ by platform, hence only the code and a
// non-empty message are checked.
TEST_F(GitForgeRemoteBaseTest, AnUnreachableServerFailsTheTestWithItsMessage) {
  Secret(Key(&SyncCredentialKeys::Pat), QStringLiteral("tok"));
  auto remote = Initialized<GiteaForgeRemote>(
      GiteaSyncConfig{.Id = kId,
                      .Server = {QStringLiteral("http://127.0.0.1:1")},
                      .Repo = {QStringLiteral("o/r")}});
  const Result<> tested = WaitFor(remote->TestConnectionAsync());
  ASSERT_FALSE(tested.IsOk());
  EXPECT_EQ(tested.Error().Code, ErrorCode::Sync::TestFailed);
  EXPECT_FALSE(tested.Error().Message.isEmpty());
}

// The host lies in a range reserved for documentation. The refusal names the host without its
// port, and the listing is turned down as well, under its own error code.
TEST_F(GitForgeRemoteBaseTest, TokensNeverTravelOverPlainHttpToAnotherMachine) {
  Secret(Key(&SyncCredentialKeys::Pat), QStringLiteral("tok"));
  auto remote = Initialized<GiteaForgeRemote>(
      GiteaSyncConfig{.Id = kId,
                      .Server = {QStringLiteral("http://192.0.2.10:3000")},
                      .Repo = {QStringLiteral("o/r")}});
  const Result<> tested = WaitFor(remote->TestConnectionAsync());
  ASSERT_FALSE(tested.IsOk());
  EXPECT_EQ(tested.Error().Message, QStringLiteral("Refusing to send a token over unencrypted "
                                                   "http to 192.0.2.10. Use an https address."));
  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/")));
  ASSERT_FALSE(listed.IsOk());
  EXPECT_EQ(listed.Error().Code, ErrorCode::Gitea::ListFiles);
}

// Initialization makes the sign-in exchange and the connection test makes the probe, so one run
// shows both routes, told apart by the recorded targets.
TEST_F(GitForgeRemoteBaseTest, TheProxyCarriesTheRequestWithItsPortButNeverTheSignIn) {
  Secret(Key(&SyncCredentialKeys::OAuthAccessToken), QStringLiteral("old"));
  Secret(Key(&SyncCredentialKeys::OAuthAccessTokenExpiry), QStringLiteral("2020-01-01T00:00:00Z"));
  Secret(Key(&SyncCredentialKeys::OAuthRefreshToken), QStringLiteral("r1"));
  server_.SetHandler([](const RecordedRequest& request) {
    // Matched by its ending, because the path arrives with "/gitea" in front, and would have
    // "/proxy" before that if it were wrongly sent through the proxy.
    if (request.Path().endsWith(QStringLiteral("/login/oauth/access_token"))) {
      return CannedResponse::Json(R"({"access_token":"fresh"})");
    }
    return CannedResponse::Text("ok");
  });
  // The fake plays both the Gitea server (under "/gitea") and the proxy (under "/proxy").
  config_service_->SetCorsProxyBaseUrl(Base() + QStringLiteral("/proxy///"));
  testing::DrainEvents();

  auto remote =
      Initialized<GiteaForgeRemote>(GiteaSyncConfig{.Id = kId,
                                                    .Server = {Base() + QStringLiteral("/gitea/")},
                                                    .Repo = {QStringLiteral("o/r")},
                                                    .OAuthClientId = QStringLiteral("mine")});
  ASSERT_TRUE(remote->UsesProxy());
  EXPECT_EQ(remote->AccessToken(), QStringLiteral("fresh"));
  const Result<> tested = WaitFor(remote->TestConnectionAsync());
  ASSERT_TRUE(tested.IsOk()) << tested.Error().Message.toStdString();

  const std::vector<RecordedRequest> requests = server_.Requests();
  // Exactly one refresh and one probe; the indexes below rely on that order.
  ASSERT_EQ(requests.size(), 2u);
  // The sign-in exchange went straight to the server, the probe through the proxy with the port.
  EXPECT_EQ(requests[0].Target, "/gitea/login/oauth/access_token");
  // The proxy's three trailing slashes shrink to one, then come host, port and the server's own
  // path. Without the port the proxy would try the default one and miss the server.
  EXPECT_EQ(requests[1].Target, "/proxy/127.0.0.1:" + QByteArray::number(server_.Port()) +
                                    "/gitea/o/r.git/info/refs?service=git-upload-pack");
  for (const RecordedRequest& request : requests) {
    EXPECT_TRUE(request.Header("Cookie").isEmpty());
    EXPECT_EQ(request.Header("User-Agent"), "Quintavel/1.0");
  }
}

// Calls the rewriting function directly, as the fake server can show neither an https address nor
// a user name in one.
TEST_F(GitForgeRemoteBaseTest, TheProxyAddressDropsSchemeAndUserButKeepsAnExplicitPort) {
  const QString base = QStringLiteral("https://proxy.example/p///");
  EXPECT_EQ(
      CorsProxyHandler::Rewrite(base, QUrl(QStringLiteral("https://api.github.com/user/repos")))
          .toString(),
      QStringLiteral("https://proxy.example/p/api.github.com/user/repos"));
  // Compared fully encoded, so the escaped slash is seen to survive: "%2F" is neither decoded to
  // "/" nor escaped again to "%252F". The user and password are gone from the result, and port
  // 3000 stays.
  EXPECT_EQ(CorsProxyHandler::Rewrite(
                base, QUrl(QStringLiteral("https://u:pw@git.example:3000/api/v1/x?ref=a%2Fb")))
                .toString(QUrl::FullyEncoded),
            QStringLiteral("https://proxy.example/p/git.example:3000/api/v1/x?ref=a%2Fb"));
}

}  // namespace
}  // namespace quintavel
