// The GitLab remote against a fake of GitLab's REST API (version 4).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QUrlQuery>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Sync/Remotes/ForgeRemoteFixture.h"
#include "Infrastructure/Sync/Remotes/GitLabForgeRemote.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using ::testing::ElementsAre;
using testing::RecordedRequest;
using testing::WaitFor;

// Runs the GitLab remote against the fake server and checks addresses, headers and bodies of what
// it sends. Every test stores a personal or an OAuth token before making the remote, because that
// choice decides the sign-in header on later requests. Creation goes from the probe to a namespace
// lookup and then to the POST, and stops at the first failure. Uploads look the file up to choose
// between POST and PUT, while listings follow the next-page header until it is empty.
class GitLabForgeRemoteTest : public testing::ForgeRemoteFixture {
 protected:
  QString Id() const { return QString::fromLatin1(kId); }
  // A null server, the default, stands for the fake's address with three extra slashes that the
  // remote has to trim. A blank but non-null text such as "  " is passed on as it is, which is why
  // isNull is tested and not isEmpty.
  std::shared_ptr<GitLabForgeRemote> Remote(const QString& server = {}) {
    return Initialized<GitLabForgeRemote>(
        GitLabSyncConfig{.Id = kId,
                         .Server = {server.isNull() ? Base() + QStringLiteral("///") : server},
                         .Repo = {QStringLiteral("group/journal")}});
  }
  // Gives "METHOD target" for each request in the order received, with the escapes kept, so that
  // "%2F" can be compared.
  QStringList Calls() const {
    QStringList calls;
    for (const RecordedRequest& request : server_.Requests()) {
      calls.append(QString::fromLatin1(request.Method + ' ' + request.Target));
    }
    return calls;
  }
  // Sets the data before opening, as QBuffer does not accept it afterwards. The stream is used up
  // by one upload.
  static std::shared_ptr<QIODevice> Stream(const QByteArray& bytes) {
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
  }
};

// Goes through creation, upload and delete with one remote, so that the headers of six different
// requests can be compared in a single list.
TEST_F(GitLabForgeRemoteTest, APersonalTokenGoesAsPrivateTokenOnEveryRequestButTheProbe) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("glpat"));
  // The order of the branches matters: the probe and the namespace lookup are GET requests too and
  // must be matched before the general GET answer. That 404 tells the upload that the file does
  // not exist yet, so it sends a POST.
  server_.SetHandler([](const RecordedRequest& request) {
    if (request.Path().endsWith(QStringLiteral("info/refs"))) return CannedResponse::Text("", 404);
    if (request.Path().startsWith(QStringLiteral("/api/v4/namespaces/"))) {
      return CannedResponse::Json(R"({"id":42,"full_path":"group"})", 200);
    }
    if (request.Method == "GET") return CannedResponse::Json("{}", 404);
    return CannedResponse::Json("{}", 201);
  });
  auto remote = Remote();

  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  // An empty stream is a valid file: the body still has a "content" field, with an empty text.
  ASSERT_TRUE(
      WaitFor(remote->UploadAsync(QStringLiteral("/years/2024.journal"), Stream(""))).IsOk());
  ASSERT_TRUE(WaitFor(remote->DeleteAsync(QStringLiteral("old.journal"))).IsOk());

  // The project and the file path each travel as one path segment, with inner slashes as "%2F" and
  // the leading slash dropped. Unlike the upload, the delete needs no lookup first.
  EXPECT_THAT(
      Calls(),
      ElementsAre(
          "GET /group/journal.git/info/refs?service=git-upload-pack",
          "GET /api/v4/namespaces/group", "POST /api/v4/projects",
          "GET /api/v4/projects/group%2Fjournal/repository/files/years%2F2024.journal?ref=main",
          "POST /api/v4/projects/group%2Fjournal/repository/files/years%2F2024.journal",
          "DELETE /api/v4/projects/group%2Fjournal/repository/files/old.journal"));
  const std::vector<RecordedRequest> requests = server_.Requests();
  // The probe speaks to the Git endpoint, so it uses Basic with the user "pat" and must not carry
  // the API header.
  EXPECT_EQ(requests[0].HeaderValues("Authorization"),
            QList<QByteArray>{"Basic " + QByteArray("pat:glpat").toBase64()});
  EXPECT_TRUE(requests[0].HeaderValues("PRIVATE-TOKEN").isEmpty());
  // Starts at 1 to leave out the probe. One header must be there and the other missing, as the
  // token should go out in one form only.
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].HeaderValues("PRIVATE-TOKEN"), QList<QByteArray>{"glpat"}) << i;
    EXPECT_TRUE(requests[i].HeaderValues("Authorization").isEmpty()) << i;
  }
  // The id 42 comes from the namespace lookup, which has to happen before the project can be
  // created.
  EXPECT_EQ(
      requests[2].Body,
      R"({"name":"journal","path":"journal","namespace_id":42,"visibility":"private","initialize_with_readme":true})");
  EXPECT_EQ(requests[4].Body,
            R"({"commit_message":"Sync update","branch":"main","content":"","encoding":"base64"})");
  EXPECT_EQ(requests[5].Body, R"({"commit_message":"Sync delete","branch":"main"})");
}

// The answer 200 to the lookup means that the file exists, which turns the upload into a PUT.
// "YWJj" is the Base64 form of "abc".
TEST_F(GitLabForgeRemoteTest, AnOAuthTokenGoesAsBearerAndAnExistingFileIsUpdated) {
  Secret(SyncCredentialKeys::OAuthAccessToken(Id()), QStringLiteral("oat"));
  server_.Respond(CannedResponse::Json("{}", 200));
  auto remote = Remote();
  EXPECT_EQ(remote->GetGitUsername(), QStringLiteral("oauth2"));
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), Stream("abc"))).IsOk());
  EXPECT_THAT(
      Calls(),
      ElementsAre("GET /api/v4/projects/group%2Fjournal/repository/files/main.journal?ref=main",
                  "PUT /api/v4/projects/group%2Fjournal/repository/files/main.journal"));
  for (const RecordedRequest& request : server_.Requests()) {
    EXPECT_EQ(request.Header("Authorization"), "Bearer oat");
    EXPECT_TRUE(request.HeaderValues("PRIVATE-TOKEN").isEmpty());
  }
  EXPECT_EQ(
      server_.Requests().back().Body,
      R"({"commit_message":"Sync update","branch":"main","content":"YWJj","encoding":"base64"})");
}

// The first answer names page 2 in its header and the second has an empty header, which ends the
// listing after two requests.
TEST_F(GitLabForgeRemoteTest, AListingOfSeveralPagesIsComplete) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("glpat"));
  server_.SetHandler([](const RecordedRequest& request) {
    const QString page = request.Query().queryItemValue(QStringLiteral("page"));
    CannedResponse response;
    // The first request has no page parameter at all; the later ones take the number from the
    // header.
    if (page.isEmpty() || page == QStringLiteral("1")) {
      response = CannedResponse::Json(R"([
        {"id":"b1","name":"main.journal","type":"blob","path":"main.journal","mode":"100644"},
        {"id":"t1","name":"years","type":"tree","path":"years","mode":"040000"}])");
      response.Headers.push_back({"X-Next-Page", "2"});
    } else if (page == QStringLiteral("2")) {
      // The "commit" entry is a submodule and must be left out, like the "tree" entry on the first
      // page. Skipping the folder loses nothing, since the recursive listing already has the files
      // below it.
      response = CannedResponse::Json(R"([
        {"id":"b2","name":"2024.journal","type":"blob","path":"years/2024.journal"},
        {"id":"c1","name":"lib","type":"commit","path":"lib"}])");
      response.Headers.push_back({"X-Next-Page", ""});
    } else {
      // A request beyond the second page gets a 404, which fails the listing, so reading on past
      // the end would be noticed.
      response = CannedResponse::Json("[]", 404);
    }
    return response;
  });

  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(Remote()->ListFilesAsync(QStringLiteral("/")));

  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  // The entries carry neither a size nor a time, so both keep their defaults; the blob's id serves
  // as the hash. Files from both pages appear in the order received.
  EXPECT_THAT(listed.Value(), ElementsAre(SyncFileInfo{QStringLiteral("main.journal"), 0,
                                                       DateTimeOffset(), QStringLiteral("b1")},
                                          SyncFileInfo{QStringLiteral("years/2024.journal"), 0,
                                                       DateTimeOffset(), QStringLiteral("b2")}));
  EXPECT_THAT(Calls(), ElementsAre("GET /api/v4/projects/group%2Fjournal/repository/"
                                   "tree?recursive=true&per_page=100",
                                   "GET /api/v4/projects/group%2Fjournal/repository/"
                                   "tree?recursive=true&per_page=100&page=2"));
}

// The first page succeeds and points to a second one that fails in a different way per row. The
// file already read must not be returned as if it were the whole list.
TEST_F(GitLabForgeRemoteTest, AListingCutShortOrUnreadableIsAFailure) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("glpat"));
  auto remote = Remote();
  struct Case {
    const char* name;
    CannedResponse second_page;
    // An empty text means that only the error code is compared.
    QString message;
  };
  const Case cases[] = {
      {"page gone", CannedResponse::Json(R"({"message":"404 Not Found"})", 404),
       QStringLiteral("Failed: NotFound")},
      {"server error", CannedResponse::Json("{}", 502), QStringLiteral("Failed: BadGateway")},
      {"not a list", CannedResponse::Json(R"({"message":"oops"})"), QString()},
  };
  for (const Case& c : cases) {
    // Capturing the row by reference is fine here, because the array outlives every request and
    // the next round sets a new handler.
    server_.SetHandler([&c](const RecordedRequest& request) {
      // Only follow-up requests carry a page parameter, so this tells the second page from the
      // first.
      if (request.Query().hasQueryItem(QStringLiteral("page"))) return c.second_page;
      CannedResponse first = CannedResponse::Json(R"([{"id":"b1","type":"blob","path":"a"}])");
      first.Headers.push_back({"X-Next-Page", "2"});
      return first;
    });
    const Result<std::vector<SyncFileInfo>> listed =
        WaitFor(remote->ListFilesAsync(QStringLiteral("/sub/")));
    ASSERT_FALSE(listed.IsOk()) << c.name;
    EXPECT_EQ(listed.Error().Code, ErrorCode::GitLab::ListFiles) << c.name;
    if (!c.message.isEmpty()) {
      EXPECT_EQ(listed.Error().Message, c.message) << c.name;
    }
  }
  // The first request of the first round: the leading slash of "/sub/" is gone, the trailing one
  // is kept and escaped as "sub%2F".
  EXPECT_EQ(
      server_.Requests().front().Target,
      "/api/v4/projects/group%2Fjournal/repository/tree?path=sub%2F&recursive=true&per_page=100");

  // A 404 on the first request means that there is nothing to list yet and gives an empty success.
  // The same status on a later page was a failure above.
  server_.Respond(CannedResponse::Json(R"({"message":"404 Project Not Found"})", 404));
  const Result<std::vector<SyncFileInfo>> missing = WaitFor(remote->ListFilesAsync(QString()));
  ASSERT_TRUE(missing.IsOk());
  EXPECT_TRUE(missing.Value().empty());
}

// The two spaces count as no server at all and must not end up in an address. The clone address
// and the download both show which server was taken.
TEST_F(GitLabForgeRemoteTest, ABlankServerMeansThePublicService) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("glpat"));
  // The fixture's public service is the fake itself.
  auto remote = Remote(QStringLiteral("  "));
  EXPECT_EQ(remote->GetGitCloneUrl(), Base() + QStringLiteral("/group/journal.git"));
  server_.Respond(CannedResponse::Text("file bytes"));
  const Result<std::shared_ptr<QIODevice>> downloaded =
      WaitFor(remote->DownloadAsync(QStringLiteral("/main.journal")));
  ASSERT_TRUE(downloaded.IsOk());
  EXPECT_EQ(downloaded.Value()->readAll(), "file bytes");
  // The bytes come from the "raw" endpoint of the file on the branch "main", so nothing has to be
  // decoded.
  EXPECT_EQ(server_.Requests().back().Target,
            "/api/v4/projects/group%2Fjournal/repository/files/main.journal/raw?ref=main");
}

// The namespace lookup must succeed for the POST to be reached. Its 400 becomes "BadRequest" in
// the message, without the text from the server's body.
TEST_F(GitLabForgeRemoteTest, ARefusedCreationNamesTheStatus) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("glpat"));
  server_.SetHandler([](const RecordedRequest& request) {
    if (request.Path().startsWith(QStringLiteral("/api/v4/namespaces/"))) {
      return CannedResponse::Json(R"({"id":7})", 200);
    }
    // The probe lands here: its 404 is what lets creation begin.
    if (request.Method == "GET") return CannedResponse::Text("", 404);
    return CannedResponse::Json(R"({"message":{"name":["has already been taken"]}})", 400);
  });
  EXPECT_EQ(WaitFor(Remote()->EnsureRemoteExistsAsync()).Error(),
            (Error{ErrorCode::GitLab::CreateRepo,
                   QStringLiteral("Failed to create project: BadRequest")}));
}

// A project is created only where the server says there is none (404): a refused token, a
// server fault or a namespace that is not there is a failure, and nothing is created.
TEST_F(GitLabForgeRemoteTest, OnlyAMissingProjectIsCreatedAndOnlyInItsNamespace) {
  // Holds the statuses for the probe and for the namespace lookup, and the expected start of the
  // message.
  struct Case {
    int probe;
    int lookup;
    const char* message;
  };
  // In the first three rows the probe already ends the attempt, so the lookup's 200 would change
  // nothing. The last two pass the probe with 404 and fail at the lookup, where a missing
  // namespace and a refused token are told apart.
  const Case cases[] = {
      {401, 200, "GitLab refused the token (Unauthorized)"},
      {403, 200, "GitLab refused the token (Forbidden)"},
      {500, 200, "Cannot reach the project 'group/journal': InternalServerError"},
      {404, 404, "The namespace 'group' does not exist"},
      {404, 403, "GitLab refused the token (Forbidden)"},
  };
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("glpat"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    server_.SetHandler([c](const RecordedRequest& request) {
      if (request.Path().endsWith(QStringLiteral("info/refs"))) {
        return CannedResponse::Text("", c.probe);
      }
      if (request.Path().startsWith(QStringLiteral("/api/v4/namespaces/"))) {
        return CannedResponse::Json(R"({"id":7})", c.lookup);
      }
      // A POST would succeed here, so creation that went ahead by mistake would fail the check
      // that follows the call.
      return CannedResponse::Json("{}", 201);
    });
    const Result<> ensured = WaitFor(Remote()->EnsureRemoteExistsAsync());
    ASSERT_FALSE(ensured.IsOk());
    EXPECT_EQ(ensured.Error().Code, ErrorCode::GitLab::CreateRepo);
    // Only the beginning is compared, so the message may go on with further advice.
    EXPECT_TRUE(ensured.Error().Message.startsWith(QString::fromLatin1(c.message)))
        << ensured.Error().Message.toStdString();
    // The recorded calls add up over the rows, so every round also covers the earlier ones.
    for (const QString& call : Calls()) EXPECT_FALSE(call.startsWith(QStringLiteral("POST")));
  }
}

// Three settings have different meanings: no client id selects the built-in one, a given id
// replaces it, and an empty text counts as set and thus prevents the refresh.
TEST_F(GitLabForgeRemoteTest, AnExpiredTokenIsRefreshedWithTheBuiltInClientIdUnlessOneIsSet) {
  // Stores an OAuth token that ran out months before the fake clock's time, along with a refresh
  // token to renew it.
  const auto expire = [this] {
    Secret(SyncCredentialKeys::OAuthAccessToken(Id()), QStringLiteral("old"));
    Secret(SyncCredentialKeys::OAuthAccessTokenExpiry(Id()),
           QStringLiteral("2024-01-01T00:00:00Z"));
    Secret(SyncCredentialKeys::OAuthRefreshToken(Id()), QStringLiteral("r1"));
  };
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("glpat"));
  server_.Respond(CannedResponse::Json(R"({"access_token":"fresh","expires_in":7200})"));
  const auto config = [this](std::optional<QString> client_id) -> SyncConfig {
    return GitLabSyncConfig{
        .Id = kId, .Server = {Base()}, .Repo = {QStringLiteral("g/j")}, .OAuthClientId = client_id};
  };

  // The order matters: the empty client id leaves the secrets as they were, so the second remote
  // can refresh with them. The other way round the request count could not be zero.
  expire();
  auto set_but_empty = Initialized<GitLabForgeRemote>(config(QString("")));
  EXPECT_EQ(set_but_empty->AccessToken(), QStringLiteral("glpat"));
  // With the refresh ruled out, the personal token is chosen along with its own header.
  EXPECT_EQ(set_but_empty->Client().Value("PRIVATE-TOKEN"), "glpat");
  EXPECT_EQ(server_.RequestCount(), 0);

  auto builtin = Initialized<GitLabForgeRemote>(config(std::nullopt));
  EXPECT_EQ(builtin->AccessToken(), QStringLiteral("fresh"));
  // After the refresh the OAuth token is in use, so the header for personal tokens must be gone,
  // although such a token is still stored.
  EXPECT_FALSE(builtin->Client().Contains("PRIVATE-TOKEN"));
  ASSERT_EQ(server_.RequestCount(), 1);
  const RecordedRequest refresh = server_.Requests()[0];
  EXPECT_EQ(refresh.Target, "/oauth/token");
  EXPECT_EQ(refresh.Body, "client_id=builtin-gitlab&grant_type=refresh_token&refresh_token=r1");
  // The clock stands at 09:00 UTC, and 7200 seconds later is 11:00.
  EXPECT_EQ(StoredSecret(SyncCredentialKeys::OAuthAccessTokenExpiry(Id())),
            QStringLiteral("2024-05-01T11:00:00.0000000+00:00"));
  // No new refresh token in the answer: the old one stays.
  EXPECT_EQ(StoredSecret(SyncCredentialKeys::OAuthRefreshToken(Id())), QStringLiteral("r1"));
}

}  // namespace
}  // namespace quintavel
