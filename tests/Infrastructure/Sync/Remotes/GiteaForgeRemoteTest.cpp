// The Gitea/Forgejo remote against a fake of the server's "/api/v1" under a path prefix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Sync/Remotes/ForgeRemoteFixture.h"
#include "Infrastructure/Sync/Remotes/GiteaForgeRemote.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using ::testing::ElementsAre;
using testing::RecordedRequest;
using testing::WaitFor;

// Runs a GiteaForgeRemote against the fixture's HTTP server and judges it by what that server
// recorded: request lines, Authorization headers and JSON bodies. A test stores its credential
// with Secret and sets the server's answer before it awaits calls on a remote built by Remote().
// The recorded requests keep their order, so the tests compare them by position, and one request
// too many or too few fails them.
class GiteaForgeRemoteTest : public testing::ForgeRemoteFixture {
 protected:
  // The doubled slash must not reach the wire: the tests expect "/git/api/v1/..." with single
  // slashes. A caller may pass a bare name to get a repository without an owner.
  std::shared_ptr<GiteaForgeRemote> Remote(const QString& repo = QStringLiteral("alice/ledger")) {
    // A server below a path prefix, written with trailing "/".
    return Initialized<GiteaForgeRemote>(
        GiteaSyncConfig{.Id = kId, .Server = {Base() + QStringLiteral("/git//")}, .Repo = {repo}});
  }
  QString Id() const { return QString::fromLatin1(kId); }
  // Targets stay percent-encoded as received, so one ElementsAre checks encoding, order and number
  // of requests together.
  QStringList Calls() const {
    QStringList calls;
    for (const RecordedRequest& request : server_.Requests()) {
      calls.append(QString::fromLatin1(request.Method + ' ' + request.Target));
    }
    return calls;
  }
};

TEST_F(GiteaForgeRemoteTest, APathPrefixLeadsEveryAddress) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("tok"));
  server_.Respond(CannedResponse::Text("raw bytes"));
  auto remote = Remote();
  // Built from the configuration alone; the list of calls below holds no request for it.
  EXPECT_EQ(remote->GetGitCloneUrl(), Base() + QStringLiteral("/git/alice/ledger.git"));
  // The probe goes to git's own endpoint, not to the API, and the canned "raw bytes" is enough for
  // it to succeed.
  ASSERT_TRUE(WaitFor(remote->TestConnectionAsync()).IsOk());
  // The leading "/" is dropped and the space encoded, so "/a b.journal" ends as
  // "raw/a%20b.journal" and not as "raw//a b.journal".
  const Result<std::shared_ptr<QIODevice>> downloaded =
      WaitFor(remote->DownloadAsync(QStringLiteral("/a b.journal")));
  ASSERT_TRUE(downloaded.IsOk());
  EXPECT_EQ(downloaded.Value()->readAll(), "raw bytes");
  EXPECT_THAT(Calls(), ElementsAre("GET /git/alice/ledger.git/info/refs?service=git-upload-pack",
                                   "GET /git/api/v1/repos/alice/ledger/raw/a%20b.journal"));

  // From here the same remote gets a 404; the error text carries the name of the status, not the
  // body.
  server_.Respond(CannedResponse::Json("{}", 404));
  EXPECT_EQ(WaitFor(remote->DownloadAsync(QStringLiteral("gone"))).Error(),
            (Error{ErrorCode::Gitea::Download, QStringLiteral("Failed: NotFound")}));
}

TEST_F(GiteaForgeRemoteTest, APersonalTokenGoesAsBasicAndAnOAuthTokenAsBearer) {
  server_.Respond(CannedResponse::Json("[]"));
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("tok"));
  auto personal = Remote();
  ASSERT_TRUE(WaitFor(personal->ListFilesAsync(QStringLiteral("/"))).IsOk());
  ASSERT_TRUE(WaitFor(personal->TestConnectionAsync()).IsOk());

  // No step removes the personal token, so the requests of the second remote also show that an
  // OAuth token takes precedence.
  Secret(SyncCredentialKeys::OAuthAccessToken(Id()), QStringLiteral("oat"));
  auto oauth = Remote();
  ASSERT_TRUE(WaitFor(oauth->ListFilesAsync(QStringLiteral("/"))).IsOk());
  ASSERT_TRUE(WaitFor(oauth->TestConnectionAsync()).IsOk());

  const std::vector<RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // Listing and git probe alternate, and the same token is sent differently to each: the API gets
  // "x-access-token" or Bearer, the git endpoint gets Basic with the user "pat" or "oauth2".
  EXPECT_EQ(requests[0].Header("Authorization"),
            "Basic " + QByteArray("x-access-token:tok").toBase64());
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic " + QByteArray("pat:tok").toBase64());
  EXPECT_EQ(requests[2].Header("Authorization"), "Bearer oat");
  EXPECT_EQ(requests[3].Header("Authorization"), "Basic " + QByteArray("oauth2:oat").toBase64());
}

TEST_F(GiteaForgeRemoteTest, ANewFileIsPostedAndAnExistingOnePut) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("tok"));
  // The GET decides the upload's method: a 404 leads to POST, a found file to PUT with its sha.
  server_.SetHandler([](const RecordedRequest& request) {
    if (request.Method == "GET") {
      return request.Path().endsWith(QStringLiteral("old.journal"))
                 ? CannedResponse::Json(R"({"sha":"s-old","type":"file"})")
                 : CannedResponse::Json(R"({"message":"not found"})", 404);
    }
    return CannedResponse::Json("{}", 201);
  });
  auto remote = Remote();
  // Each upload needs its own device, as reading moves the position to the end. The data is set
  // before open because QBuffer ignores setData while open.
  auto content = [] {
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData("x");
    buffer->open(QIODevice::ReadOnly);
    return buffer;
  };

  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("new.journal"), content())).IsOk());
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("old.journal"), content())).IsOk());

  EXPECT_THAT(Calls(), ElementsAre("GET /git/api/v1/repos/alice/ledger/contents/new.journal",
                                   "POST /git/api/v1/repos/alice/ledger/contents/new.journal",
                                   "GET /git/api/v1/repos/alice/ledger/contents/old.journal",
                                   "PUT /git/api/v1/repos/alice/ledger/contents/old.journal"));
  const std::vector<RecordedRequest> requests = server_.Requests();
  // "eA==" is the base64 form of "x". The bodies are compared as text, so the order of the JSON
  // keys counts, and a new file sends its sha as null.
  EXPECT_EQ(requests[1].Body, R"({"message":"Sync update","content":"eA==","sha":null})");
  EXPECT_EQ(requests[3].Body, R"({"message":"Sync update","content":"eA==","sha":"s-old"})");
}

TEST_F(GiteaForgeRemoteTest, CreatesARepositoryWithoutOwnerUnderTheUser) {
  Secret(SyncCredentialKeys::Pat(Id()), QStringLiteral("tok"));
  server_.SetHandler([](const RecordedRequest& request) {
    // Even a 401 from the probe counts as "not there yet" and leads on to the creation.
    if (request.Method == "GET") return CannedResponse::Text("", 401);
    return CannedResponse::Json("{}", 201);
  });
  ASSERT_TRUE(WaitFor(Remote(QStringLiteral("ledger"))->EnsureRemoteExistsAsync()).IsOk());
  // With no owner in the name, the clone address has one path segment and the repository is
  // created through "user/repos".
  EXPECT_THAT(Calls(), ElementsAre("GET /git/ledger.git/info/refs?service=git-upload-pack",
                                   "POST /git/api/v1/user/repos"));
  EXPECT_EQ(server_.Requests().back().Body, R"({"name":"ledger","private":true,"auto_init":true})");
}

}  // namespace
}  // namespace quintavel
