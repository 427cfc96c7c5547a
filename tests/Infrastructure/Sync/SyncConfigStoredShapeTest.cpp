// The stored shape of every kind of sync remote in the journal folder's configuration file: read
// and written back through the configuration repository, byte for byte.
#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <ostream>

#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace sync_config_stored_shape_test {

using testing::WaitFor;

struct StoredShape {
  const char* name;
  SyncConfig config;
  const char* remote;  // the remote's object, as it stands in the list
};

void PrintTo(const StoredShape& shape, std::ostream* out) { *out << shape.name; }

QByteArray FileText(const char* remote) {
  return QByteArray("{\n  \"remotes\": [\n") + remote + "\n  ]\n}";
}

class SyncConfigStoredShapeTest : public testing::TempDirTest,
                                  public ::testing::WithParamInterface<StoredShape> {
 protected:
  std::shared_ptr<SyncConfigRepo> Repo() {
    const QString journal = Path(QStringLiteral("main.journal"));
    return std::make_shared<SyncConfigRepo>([journal] { return journal; },
                                            std::make_shared<DesktopFileSystem>());
  }
};

TEST_P(SyncConfigStoredShapeTest, ReadsAsItsKindAndWritesBackTheSameBytes) {
  const QByteArray stored = FileText(GetParam().remote);
  WriteFile(QStringLiteral("quintavel.json"), stored);
  const auto repo = Repo();

  const Result<std::vector<SyncConfig>> loaded = WaitFor(repo->LoadRemotesAsync());
  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  ASSERT_EQ(loaded.Value().size(), 1U);
  EXPECT_EQ(loaded.Value().front(), GetParam().config)
      << loaded.Value().front().ToString().toStdString();

  ASSERT_TRUE(WaitFor(repo->SaveRemotesAsync(loaded.Value())).IsOk());
  EXPECT_EQ(ReadFile(QStringLiteral("quintavel.json")), stored);
  // A remote saved from memory is written the same way.
  ASSERT_TRUE(WaitFor(repo->SaveRemotesAsync({GetParam().config})).IsOk());
  EXPECT_EQ(ReadFile(QStringLiteral("quintavel.json")), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SyncConfigStoredShapeTest,
    ::testing::Values(StoredShape{"GitHub",
                                  GitHubSyncConfig{.Id = "github_1a2b3c",
                                                   .CorsProxyUrl = "https://proxy.example",
                                                   .Repo = {"me/books"},
                                                   .OAuthClientId = "Iv1.abc"},
                                  R"(    {
      "$type": "github",
      "repo": {
        "value": "me/books"
      },
      "oAuthClientId": "Iv1.abc",
      "isGitBacked": true,
      "id": "github_1a2b3c",
      "corsProxyUrl": "https://proxy.example"
    })"},
                      StoredShape{"GitLab",
                                  GitLabSyncConfig{.Id = "gitlab_1a2b3c",
                                                   .Server = {"https://gitlab.example"},
                                                   .Repo = {"group/sub/books"},
                                                   .OAuthClientId = "app-1"},
                                  R"(    {
      "$type": "gitlab",
      "server": {
        "value": "https://gitlab.example"
      },
      "repo": {
        "value": "group/sub/books"
      },
      "oAuthClientId": "app-1",
      "isGitBacked": true,
      "id": "gitlab_1a2b3c"
    })"},
                      StoredShape{"Gitea",
                                  GiteaSyncConfig{.Id = "gitea_1a2b3c",
                                                  .CorsProxyUrl = "https://proxy.example",
                                                  .Server = {"https://tea.example/"},
                                                  .Repo = {"me/books"}},
                                  R"(    {
      "$type": "gitea",
      "server": {
        "value": "https://tea.example/"
      },
      "repo": {
        "value": "me/books"
      },
      "isGitBacked": true,
      "id": "gitea_1a2b3c",
      "corsProxyUrl": "https://proxy.example"
    })"},
                      StoredShape{
                          "GenericGit",
                          GenericGitSyncConfig{.Id = "genericgit_1a2b3c",
                                               .RemoteUrl = {"https://git.example/books.git"}},
                          R"(    {
      "$type": "git",
      "remoteUrl": {
        "value": "https://git.example/books.git"
      },
      "isGitBacked": true,
      "id": "genericgit_1a2b3c"
    })"},
                      StoredShape{"S3",
                                  S3SyncConfig{.Id = "s3_1a2b3c",
                                               .Endpoint = {"https://s3.example"},
                                               .Bucket = {"books"},
                                               .Region = {"eu-central-1"},
                                               .Prefix = {"journals/myjournal"}},
                                  R"(    {
      "$type": "s3",
      "endpoint": {
        "value": "https://s3.example"
      },
      "bucket": {
        "value": "books"
      },
      "region": {
        "value": "eu-central-1"
      },
      "prefix": {
        "value": "journals/myjournal"
      },
      "id": "s3_1a2b3c",
      "isGitBacked": false
    })"},
                      StoredShape{"WebDav",
                                  WebDavSyncConfig{.Id = "webdav_1a2b3c",
                                                   .CorsProxyUrl = "https://proxy.example",
                                                   .Server = {"https://dav.example"},
                                                   .Path = {"/quintavel"}},
                                  R"(    {
      "$type": "webdav",
      "server": {
        "value": "https://dav.example"
      },
      "path": {
        "value": "/quintavel"
      },
      "id": "webdav_1a2b3c",
      "isGitBacked": false,
      "corsProxyUrl": "https://proxy.example"
    })"},
                      StoredShape{"Sftp",
                                  SftpSyncConfig{.Id = "sftp_1a2b3c",
                                                 .Host = {"sftp.example"},
                                                 .Port = {2222},
                                                 .Path = {"/quintavel"},
                                                 .Username = {"me"}},
                                  R"(    {
      "$type": "sftp",
      "host": {
        "value": "sftp.example"
      },
      "port": {
        "value": 2222
      },
      "path": {
        "value": "/quintavel"
      },
      "username": {
        "value": "me"
      },
      "id": "sftp_1a2b3c",
      "isGitBacked": false
    })"},
                      StoredShape{"Dropbox",
                                  DropboxSyncConfig{.Id = "dropbox_1a2b3c",
                                                    .Path = {QString::fromUtf8("/Apps/B\xC3\xBC"
                                                                               "cher & Belege")}},
                                  R"(    {
      "$type": "dropbox",
      "path": {
        "value": "/Apps/B\u00FCcher \u0026 Belege"
      },
      "id": "dropbox_1a2b3c",
      "isGitBacked": false
    })"}),
    [](const ::testing::TestParamInfo<StoredShape>& info) { return info.param.name; });

}  // namespace sync_config_stored_shape_test
}  // namespace quintavel
