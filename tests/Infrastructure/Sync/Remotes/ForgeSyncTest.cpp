// Whole sync runs between two working copies through each forge: the forge's web API is a fake
// on 127.0.0.1 (it creates the repository when asked), its git side is `git http-backend` behind
// the local web server, which also hands the API paths to the fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "Application/ConfigService.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/BareRepositoryFixture.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitServiceFixture.h"
#include "Infrastructure/Git/HttpsGitServer.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/SyncRemoteFactory.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace forge_sync_test {

using testing::CannedResponse;
using testing::RecordedRequest;
using testing::WaitFor;

// Used both as the id in each configuration and inside the names of the stored secrets; the two
// must match for a remote to find its token.
constexpr char kRemoteId[] = "remote_5ync01";
constexpr char kToken[] = "forge-token-123";

const QByteArray kBakery = "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n";
const QByteArray kBooks = "2024-01-02 Books\n    Expenses:Books    $20.00\n    Assets:Checking\n";

// One working copy with its own bus, git service and secret store. Two devices can exchange
// journal changes only through the served repository. The members without an initialiser depend on
// the folder and are filled in by MakeDevice.
struct Device {
  QString folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<GitService> git;
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<SyncConfigRepo> config_repo;
  std::shared_ptr<testing::MemoryCredentialStore> secrets =
      std::make_shared<testing::MemoryCredentialStore>();
  std::shared_ptr<SyncService> sync;
};

// The configuration is a function because the server's port is known only once SetUp has started
// it. The repository must equal the "owner/name.git" that Answer derives from the creation
// request, or the tests look in the wrong folder.
struct ForgeCase {
  const char* name;
  // The remote's configuration for a server base address.
  std::function<SyncConfig(const QString& base)> config;
  // Where the repository lands below the served folder.
  const char* repository;
  // The creation request the fake sees.
  const char* creation;
};

class ForgeSyncTest : public testing::BareRepositoryFixture,
                      public ::testing::WithParamInterface<ForgeCase> {
 protected:
  void SetUp() override {
    QDir().mkpath(Path(QStringLiteral("served")));
    QDir().mkpath(Path(QStringLiteral("server")));
    const QString served = Path(QStringLiteral("served"));
    // The handler outlives SetUp, so it takes its own copy of the local path.
    api_.SetHandler(
        [this, served](const RecordedRequest& request) { return Answer(served, request); });
    // Hands over the API's port, so that requests for API paths arriving at the git server can
    // reach the fake.
    server_ = std::make_unique<testing::HttpsGitServer>(testing::HttpsGitServer::Options{
        served, Path(QStringLiteral("server")), QStringLiteral("pat"), QString::fromLatin1(kToken),
        std::nullopt, api_.Port()});
    QString error;
    ASSERT_TRUE(server_->Start(&error)) << error.toStdString();
    // Forges take a token under any user name; the fake under the ones the program sends.
    QFile users(Path(QStringLiteral("server/lighttpd-users")));
    // Append keeps the entries already in the file.
    ASSERT_TRUE(users.open(QIODevice::Append));
    users.write(QByteArray("x-access-token:") + kToken + "\noauth2:" + kToken + '\n');
  }

  // The fake API: creating a repository makes an empty bare one for git http-backend to serve.
  CannedResponse Answer(const QString& served, const RecordedRequest& request) {
    // The "/git" prefix is optional because GitHub's API calls go straight to the fake, while
    // those of GitLab and Gitea come through the git server. "/git/api/v1/orgs/acme/repos"
    // captures "acme"; "/git/api/v4/projects" matches with an empty capture.
    static const QRegularExpression creation(
        QStringLiteral("^(?:/git)?/api(?:/v1|/v4)?/(?:orgs/([^/]+)/repos|user/repos|projects)$"));
    const QRegularExpressionMatch match = creation.match(request.Path());
    // GitLab's namespace of the project to create: the user's own.
    if (request.Method == "GET" && request.Path() == u"/git/api/v4/namespaces/alice") {
      return CannedResponse::Json(R"({"id":1,"full_path":"alice"})", 200);
    }
    // Anything but a creation gets 404, so a lookup reports the repository as missing even after
    // it was made.
    if (request.Method != "POST" || !match.hasMatch()) return CannedResponse::Json("{}", 404);
    // Cuts the name out of the text: {"name":"ledger","private":true} leaves
    // ledger","private":true} after the first step and ledger after the second. This needs compact
    // JSON without a space after the colon and a name without escapes.
    const QString name = QString::fromUtf8(request.Body)
                             .section(QStringLiteral("\"name\":\""), 1)
                             .section(u'"', 0, 0);
    // Only the organisation path names an owner. The other creation paths stand for the user's own
    // space, here "alice", as in the namespace answer above.
    const QString owner = match.captured(1).isEmpty() ? QStringLiteral("alice") : match.captured(1);
    // The initial branch must be main, as the tests compare refs/heads/main with the devices'
    // HEAD. Git creates the owner's folder as needed.
    const testing::GitRun run = testing::RunGitCommand(
        served, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
                 QStringLiteral("--initial-branch=main"), owner + u'/' + name + ".git"});
    if (run.ExitCode != 0) return CannedResponse::Json(run.Errors.toUtf8(), 500);
    return CannedResponse::Json("{}", 201);
  }

  // Valid only after SetUp has started the server, since the port comes from there.
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1/git").arg(server_->Port()); }

  std::unique_ptr<Device> MakeDevice(const QString& name) {
    auto device = std::make_unique<Device>();
    device->folder = Path(name);
    QDir().mkpath(device->folder);
    device->git =
        std::make_shared<GitService>(std::make_shared<testing::StubSettingsService>(), device->bus);
    const QString main_journal = device->folder + QStringLiteral("/main.journal");
    // The path is captured by value, because the repo calls the lambda after this method's locals
    // are gone.
    device->config_repo =
        std::make_shared<SyncConfigRepo>([main_journal] { return main_journal; }, device->files);
    device->secrets->secrets.insert(QStringLiteral("sync_%1_pat").arg(kRemoteId), kToken);
    ForgeSettings settings;
    settings.GitHubWebUrl = Base();
    // GitHub's API address points directly at the fake, without "/git", which is why its expected
    // creation request starts with "/api" and those of the other two with "/git/api".
    settings.GitHubApiUrl = api_.Url(QStringLiteral("/api")).toString();
    auto factory = std::make_shared<SyncRemoteFactory>(
        http_, device->secrets, std::make_shared<ConfigService>(device->bus), settings);
    device->sync = std::make_shared<SyncService>(device->secrets, device->config_repo, device->git,
                                                 device->files, factory,
                                                 std::make_shared<ConflictAnalysisService>());
    // The settings above reach only the remote factory, so the sync service must be given the
    // local site address as well.
    device->sync->SetGitHubSiteUrl(Base());
    return device;
  }

  void Write(Device& device, const QByteArray& text) {
    QFile file(device.folder + QStringLiteral("/main.journal"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  // A file that cannot be opened reads as empty, so comparing two devices proves something only
  // once one of them has been compared with known text.
  QByteArray Read(Device& device) {
    QFile file(device.folder + QStringLiteral("/main.journal"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void Open(Device& device) {
    const Result<> opened = WaitFor(device.git->InitializeAsync(device.folder));
    ASSERT_TRUE(opened.IsOk()) << opened.Error().Message.toStdString();
  }
  // Builds the configuration afresh on each call. The devices share it and differ only in their
  // folder and services.
  void SyncOk(Device& device) {
    const SyncConfig config = GetParam().config(Base());
    const Result<RemoteSyncResult> result = WaitFor(
        device.sync->SyncAsync(config, std::make_shared<testing::RecordingResolver>(), nullptr));
    ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  }

  // Declared before the git server and therefore destroyed after it, so the port that the server
  // was given stays open while it shuts down.
  testing::LocalHttpServer api_;
  std::unique_ptr<testing::HttpsGitServer> server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
};

TEST_P(ForgeSyncTest, TwoWorkingCopiesEndEqual) {
  auto a = MakeDevice(QStringLiteral("a"));
  Write(*a, kBakery + '\n' + kBooks);
  Open(*a);
  SyncOk(*a);
  const QString bare = Path(QStringLiteral("served/")) + QString::fromLatin1(GetParam().repository);
  ASSERT_TRUE(QFile::exists(bare + QStringLiteral("/HEAD")));
  bool created = false;
  // The remote may send other requests too, so one match anywhere among them is enough.
  for (const RecordedRequest& request : api_.Requests()) {
    if (request.Method + ' ' + request.Path().toUtf8() == GetParam().creation) created = true;
  }
  EXPECT_TRUE(created) << "no creation request " << GetParam().creation;

  auto b = MakeDevice(QStringLiteral("b"));
  // MakeDevice has already made this folder; it is removed so that clone creates it itself.
  QDir(b->folder).removeRecursively();
  // Clones straight from the disk, which gives the second device the first one's history before
  // its first sync over HTTP.
  Git(Path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), bare, b->folder});
  Open(*b);
  SyncOk(*b);

  // replace changes a QByteArray in place, so these copies keep the constants intact and later
  // hold the expected merged text.
  QByteArray bakery = kBakery;
  QByteArray books = kBooks;
  Write(*a, bakery.replace("$3.00", "$4.00") + '\n' + kBooks);
  SyncOk(*a);
  // Starts from the old $3.00 text, so this device has not seen the other's edit. Its sync has to
  // merge two changes to different transactions.
  Write(*b, kBakery + '\n' + books.replace("$20.00", "$25.00"));
  SyncOk(*b);
  // The first device needs another sync, because the merge reached the server only after its last
  // one.
  SyncOk(*a);

  EXPECT_EQ(Read(*a), bakery + '\n' + books);
  EXPECT_EQ(Read(*b), Read(*a));
  // Equal text could still come from two different commits; equal HEADs show that both histories
  // ended at the same one, and the next check ties it to the server.
  EXPECT_EQ(RevParse(a->folder, QStringLiteral("HEAD")),
            RevParse(b->folder, QStringLiteral("HEAD")));
  EXPECT_EQ(RevParse(bare, QStringLiteral("refs/heads/main")),
            RevParse(a->folder, QStringLiteral("HEAD")));
}

TEST_P(ForgeSyncTest, AfterAFailedRefreshGitUsesTheTokenTheRemoteFellBackTo) {
  // A signed-in remote whose access token has expired and cannot be refreshed (no refresh token):
  // the remote falls back to the personal token, and git must get that one too.
  auto a = MakeDevice(QStringLiteral("a"));
  a->secrets->secrets.insert(QStringLiteral("sync_%1_oauth_access_token").arg(kRemoteId),
                             QStringLiteral("expired-token"));
  // An expiry far in the past makes the stored access token count as expired. MakeDevice has
  // already stored the personal token under its own key.
  a->secrets->secrets.insert(QStringLiteral("sync_%1_oauth_access_token_expiry").arg(kRemoteId),
                             QStringLiteral("2000-01-01T00:00:00.0000000+00:00"));
  Write(*a, kBakery + '\n' + kBooks);
  Open(*a);

  SyncOk(*a);

  const QString bare = Path(QStringLiteral("served/")) + QString::fromLatin1(GetParam().repository);
  // The user lines added in SetUp carry only the personal token, so the commit arriving on the
  // server shows that git did not keep using the expired one.
  EXPECT_EQ(RevParse(bare, QStringLiteral("refs/heads/main")),
            RevParse(a->folder, QStringLiteral("HEAD")));
}

INSTANTIATE_TEST_SUITE_P(
    Forges, ForgeSyncTest,
    ::testing::Values(ForgeCase{"GitHub",
                                [](const QString&) -> SyncConfig {
                                  // Ignores the base address, since GitHub's addresses come from
                                  // the settings made in MakeDevice.
                                  return GitHubSyncConfig{.Id = kRemoteId,
                                                          .Repo = {QStringLiteral("acme/ledger")}};
                                },
                                "acme/ledger.git", "POST /api/orgs/acme/repos"},
                      ForgeCase{"GitLab",
                                [](const QString& base) -> SyncConfig {
                                  // The base ends in a slash here and has none in the Gitea case,
                                  // so both spellings must lead to a request path with single
                                  // slashes.
                                  return GitLabSyncConfig{
                                      .Id = kRemoteId,
                                      .Server = {base + u'/'},
                                      .Repo = {QStringLiteral("alice/journal")}};
                                },
                                "alice/journal.git", "POST /git/api/v4/projects"},
                      ForgeCase{"Gitea",
                                [](const QString& base) -> SyncConfig {
                                  return GiteaSyncConfig{.Id = kRemoteId,
                                                         .Server = {base},
                                                         .Repo = {QStringLiteral("acme/books")}};
                                },
                                "acme/books.git", "POST /git/api/v1/orgs/acme/repos"}),
    [](const ::testing::TestParamInfo<ForgeCase>& info) { return std::string(info.param.name); });

}  // namespace forge_sync_test
}  // namespace quintavel
