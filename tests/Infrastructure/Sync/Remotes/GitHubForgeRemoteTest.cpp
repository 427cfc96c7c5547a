// The GitHub remote against a fake of GitHub's REST API (contents and repository creation).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <atomic>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Sync/Remotes/ForgeRemoteFixture.h"
#include "Infrastructure/Sync/Remotes/GitHubForgeRemote.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using ::testing::ElementsAre;
using testing::RecordedRequest;
using testing::WaitFor;

// Drives the GitHub remote's create, list, download, upload and delete calls against the fake
// server and checks the exact requests it received. A test sets the fake's answer or handler,
// calls the remote, waits for the result, then reads the recorded calls in order. The order is
// part of what is checked: the probe comes before creation, and the sha lookup before an upload or
// a delete. Remotes made in one test share the server, so their requests land in one list.
class GitHubForgeRemoteTest : public testing::ForgeRemoteFixture {
 protected:
  // Stored before a test makes its remote, because initialization fails when no token can be
  // found.
  void SetUp() override { Secret(SyncCredentialKeys::Pat(QString::fromLatin1(kId)), "tok"); }
  // Each call gives a new, initialized remote. The path is a parameter so that creation can be
  // tried with no owner ("alice") or with more than two parts ("a/b/c").
  std::shared_ptr<GitHubForgeRemote> Remote(const QString& repo = QStringLiteral("acme/ledger")) {
    return Initialized<GitHubForgeRemote>(GitHubSyncConfig{.Id = kId, .Repo = {repo}});
  }
  // "METHOD target" of every request, in order.
  QStringList Calls() const {
    QStringList calls;
    for (const RecordedRequest& request : server_.Requests()) {
      calls.append(QString::fromLatin1(request.Method + ' ' + request.Target));
    }
    return calls;
  }
  static std::shared_ptr<QIODevice> Stream(const QByteArray& bytes) {
    auto buffer = std::make_shared<QBuffer>();
    // The data goes in before the buffer is opened, since QBuffer does not accept setData while
    // open. The buffer holds its own bytes, so the argument need not outlive the call.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
  }
};

// "acme" may be an organisation or a user, and the path doesn't tell which. The organisation is
// tried first, and its 404 leads to creation under the signed-in user.
TEST_F(GitHubForgeRemoteTest, CreatesUnderTheOrganisationFirstThenTheUser) {
  server_.SetHandler([](const RecordedRequest& request) {
    // Creation starts only because the probe reports the repository as missing.
    if (request.Path().endsWith(QStringLiteral("info/refs"))) return CannedResponse::Text("", 404);
    if (request.Path() == QStringLiteral("/api/orgs/acme/repos")) {
      return CannedResponse::Json(R"({"message":"Not Found"})", 404);
    }
    return CannedResponse::Json("{}", 201);
  });
  auto remote = Remote();

  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());

  EXPECT_THAT(Calls(), ElementsAre("GET /acme/ledger.git/info/refs?service=git-upload-pack",
                                   "POST /api/orgs/acme/repos", "POST /api/user/repos"));
  for (const RecordedRequest& request : server_.Requests()) {
    // The probe has no such body and signs in with Basic, so only the two creation attempts are
    // compared. Both send the same body, with "ledger" as the name and the owner left out.
    if (request.Method != "POST") continue;
    EXPECT_EQ(request.Body, R"({"name":"ledger","private":true,"auto_init":true})");
    EXPECT_EQ(request.Header("Authorization"), "Bearer tok");
  }
}

// "alice" has no owner part, so the organisation step is skipped and the user's endpoint is asked
// at once. The 422 answer becomes an error that names the status but not the server's own message.
TEST_F(GitHubForgeRemoteTest, CreationOfAPathWithoutOwnerOrOfAnExistingRepository) {
  server_.SetHandler([](const RecordedRequest& request) {
    if (request.Path().endsWith(QStringLiteral("info/refs"))) return CannedResponse::Text("", 404);
    return CannedResponse::Json(R"({"message":"name already exists"})", 422);
  });
  auto alice = Remote(QStringLiteral("alice"));
  const Result<> created = WaitFor(alice->EnsureRemoteExistsAsync());
  ASSERT_FALSE(created.IsOk());
  EXPECT_EQ(created.Error(), (Error{ErrorCode::GitHub::CreateRepo,
                                    QStringLiteral("Failed to create repo: UnprocessableEntity")}));
  EXPECT_THAT(Calls(), ElementsAre("GET /alice.git/info/refs?service=git-upload-pack",
                                   "POST /api/user/repos"));

  server_.Respond(CannedResponse::Text("", 200));
  const int before = server_.RequestCount();
  ASSERT_TRUE(WaitFor(Remote(QStringLiteral("a/b/c"))->EnsureRemoteExistsAsync()).IsOk());
  // The one request is the probe; as it succeeds, nothing is created, whatever the shape of the
  // path.
  EXPECT_EQ(server_.RequestCount() - before, 1);
}

// A folder is walked where it stands in its parent's listing. So "years/2024.journal" and
// "years/old/2019 q1.journal" come before "z.journal", although that file is in the first answer.
TEST_F(GitHubForgeRemoteTest, ListsDepthFirstSkippingLinksAndSubmodules) {
  server_.SetHandler([](const RecordedRequest& request) {
    const QString path = request.Path();
    // The root is asked for with a trailing slash, the folders below it without one.
    if (path == QStringLiteral("/api/repos/acme/ledger/contents/")) {
      return CannedResponse::Json(R"([
        {"path":"main.journal","size":120,"sha":"s1","type":"file"},
        {"path":"years","size":0,"sha":"t1","type":"dir"},
        {"path":"link","size":9,"sha":"l1","type":"symlink"},
        {"path":"vendor","size":0,"sha":"m1","type":"submodule"},
        {"path":"z.journal","size":5,"sha":"s4","type":"file"}])");
    }
    if (path == QStringLiteral("/api/repos/acme/ledger/contents/years")) {
      return CannedResponse::Json(
          R"([{"path":"years/2024.journal","size":7,"sha":"s2","type":"file"},
        {"path":"years/old","size":0,"sha":"t2","type":"dir"}])");
    }
    if (path == QStringLiteral("/api/repos/acme/ledger/contents/years/old")) {
      return CannedResponse::Json(
          R"([{"path":"years/old/2019 q1.journal","size":3,"sha":"s3","type":"file"}])");
    }
    return CannedResponse::Json(R"({"message":"Not Found"})", 404);
  });

  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(Remote()->ListFilesAsync(QStringLiteral("/")));

  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  QStringList paths;
  for (const SyncFileInfo& file : listed.Value()) paths.append(file.RelativePath);
  EXPECT_THAT(paths, ElementsAre("main.journal", "years/2024.journal", "years/old/2019 q1.journal",
                                 "z.journal"));
  // Size and sha are taken from the listing. It has no modification time, so that field keeps its
  // default value.
  EXPECT_EQ(listed.Value()[0], (SyncFileInfo{QStringLiteral("main.journal"), 120, DateTimeOffset(),
                                             QStringLiteral("s1")}));
  // The link and the submodule stand after "years" in the root listing. Had either been opened as
  // a folder, its request would be the last one here.
  EXPECT_EQ(server_.Requests().back().Target, "/api/repos/acme/ledger/contents/years/old");
}

// A 404 means an empty folder and is a success; a refusal, an answer of the wrong shape or a full
// listing is a failure.
TEST_F(GitHubForgeRemoteTest, ListingFailuresAndMissingFolders) {
  server_.Respond(CannedResponse::Json(R"({"message":"Not Found"})", 404));
  auto remote = Remote();
  const Result<std::vector<SyncFileInfo>> missing =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/nowhere")));
  ASSERT_TRUE(missing.IsOk());
  EXPECT_TRUE(missing.Value().empty());

  server_.Respond(CannedResponse::Json(R"({"message":"Forbidden"})", 403));
  EXPECT_EQ(WaitFor(remote->ListFilesAsync(QStringLiteral("/"))).Error(),
            (Error{ErrorCode::GitHub::ListFiles, QStringLiteral("Failed: Forbidden")}));

  // A status of 200 is not enough: the body is an object where a list is expected.
  server_.Respond(CannedResponse::Json(R"({"message":"a file, not a folder"})"));
  EXPECT_EQ(WaitFor(remote->ListFilesAsync(QStringLiteral("/"))).Error().Code,
            ErrorCode::GitHub::ListFiles);

  // GitHub lists at most 1000 entries of a folder: such a listing may be cut short.
  QByteArray full = "[";
  for (int i = 0; i < GitHubForgeRemote::kListingLimit; ++i) {
    // The comma goes before every entry but the first, so that the text stays valid JSON.
    if (i > 0) full += ',';
    full += R"({"path":"f)" + QByteArray::number(i) + R"(","size":1,"sha":"x","type":"file"})";
  }
  server_.Respond(CannedResponse::Json(full + "]"));
  const Result<std::vector<SyncFileInfo>> cut =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/")));
  // Exactly the limit already fails, because a folder of that size can't be told from a longer one
  // cut short. Returning the entries would pass a partial listing off as the whole.
  ASSERT_FALSE(cut.IsOk());
  EXPECT_EQ(cut.Error().Code, ErrorCode::GitHub::ListFiles);
}

// The two-byte "é" and the line breaks must come back unchanged, which a detour through text or
// JSON could spoil.
TEST_F(GitHubForgeRemoteTest, DownloadsTheRawBytesWithTheRawMediaType) {
  const QByteArray bytes("2024-01-01 Caf\xc3\xa9\n    Expenses:Food  $3\n    Assets:Cash\n");
  server_.Respond(CannedResponse::Text(bytes));
  const Result<std::shared_ptr<QIODevice>> downloaded =
      WaitFor(Remote()->DownloadAsync(QStringLiteral("/years/2024.journal")));
  ASSERT_TRUE(downloaded.IsOk());
  EXPECT_EQ(downloaded.Value()->readAll(), bytes);
  const RecordedRequest request = server_.Requests().back();
  EXPECT_EQ(request.Target, "/api/repos/acme/ledger/contents/years/2024.journal");
  // The single value shows that the raw media type replaces the client's usual "application/json"
  // and is not added to it.
  EXPECT_EQ(request.HeaderValues("Accept"), QList<QByteArray>{"application/vnd.github.raw+json"});

  server_.Respond(CannedResponse::Json("{}", 404));
  EXPECT_EQ(WaitFor(Remote()->DownloadAsync(QStringLiteral("gone"))).Error(),
            (Error{ErrorCode::GitHub::Download, QStringLiteral("Failed: NotFound")}));
}

TEST_F(GitHubForgeRemoteTest, UploadLooksUpTheShaAndPutsTheFile) {
  // Switches the fake from "no such file" to "file exists" between the uploads. It is atomic
  // because the test writes it while the handler reads it, and the two need not run on one thread.
  std::atomic<bool> exists = false;
  server_.SetHandler([&exists](const RecordedRequest& request) {
    if (request.Method == "GET") {
      return exists
                 ? CannedResponse::Json(R"({"content":"eA==","sha":"abc123","encoding":"base64"})")
                 : CannedResponse::Json(R"({"message":"Not Found"})", 404);
    }
    return CannedResponse::Json("{}", exists ? 200 : 201);
  });
  auto remote = Remote();

  // The literal is split because a hex escape takes in every hex digit that follows: joined up,
  // "\xffa" would be read as one escape. The bytes FB FF 61 were picked because their Base64 has
  // both "+" and "/".
  const QByteArray bytes(
      "\xfb\xff"
      "a");
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), Stream(bytes))).IsOk());
  exists = true;
  // A new stream is needed, as the first upload has read its own to the end.
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), Stream(bytes))).IsOk());

  EXPECT_THAT(Calls(), ElementsAre("GET /api/repos/acme/ledger/contents/main.journal",
                                   "PUT /api/repos/acme/ledger/contents/main.journal",
                                   "GET /api/repos/acme/ledger/contents/main.journal",
                                   "PUT /api/repos/acme/ledger/contents/main.journal"));
  const std::vector<RecordedRequest> requests = server_.Requests();
  // Standard Base64 "+/9h" (padding-free here), its "+" escaped as every request body's is.
  EXPECT_EQ(requests[1].Body, R"({"message":"Sync update","content":"\u002B/9h","sha":null})");
  EXPECT_EQ(requests[3].Body, R"({"message":"Sync update","content":"\u002B/9h","sha":"abc123"})");
  EXPECT_EQ(requests[3].Header("Content-Type"), "application/json; charset=utf-8");
}

// The sha in the DELETE body can only come from the GET before it. The leading slash of the path
// is dropped in both requests.
TEST_F(GitHubForgeRemoteTest, DeleteLooksUpTheShaThenDeletesWithIt) {
  server_.SetHandler([](const RecordedRequest& request) {
    if (request.Method == "GET") return CannedResponse::Json(R"({"sha":"abc123"})");
    return CannedResponse::Json("{}", 200);
  });
  ASSERT_TRUE(WaitFor(Remote()->DeleteAsync(QStringLiteral("/old.journal"))).IsOk());
  EXPECT_THAT(Calls(), ElementsAre("GET /api/repos/acme/ledger/contents/old.journal",
                                   "DELETE /api/repos/acme/ledger/contents/old.journal"));
  EXPECT_EQ(server_.Requests().back().Body,
            R"({"message":"Sync delete","content":"","sha":"abc123"})");

  // The sha lookup gets this 409 as well; the error carries the delete code either way.
  server_.Respond(CannedResponse::Json("{}", 409));
  EXPECT_EQ(WaitFor(Remote()->DeleteAsync(QStringLiteral("old.journal"))).Error(),
            (Error{ErrorCode::GitHub::Delete, QStringLiteral("Failed: Conflict")}));
}

// A null path lists the root, and the empty list means that no further folder is asked for. The
// last request is therefore the only one.
TEST_F(GitHubForgeRemoteTest, EveryRequestCarriesTheClientHeaders) {
  server_.Respond(CannedResponse::Json("[]"));
  ASSERT_TRUE(WaitFor(Remote()->ListFilesAsync(QString())).IsOk());
  const RecordedRequest request = server_.Requests().back();
  EXPECT_EQ(request.Header("Authorization"), "Bearer tok");
  EXPECT_EQ(request.Header("Accept"), "application/json");
  EXPECT_EQ(request.Header("User-Agent"), "Quintavel/1.0");
  EXPECT_TRUE(request.Header("Cookie").isEmpty());
}

}  // namespace
}  // namespace quintavel
