#include <gtest/gtest.h>

#include <functional>

#include "Infrastructure/Sync/StorableSyncConfig.h"

namespace quintavel {
namespace {

constexpr char kSecret[] = "Sekr1tValue";

// Each address, name and path field of each remote kind, with a secret written into it in a form
// that field may take: it comes out under the key the remote reads, or the remote is refused;
// the stored configuration never holds it.
TEST(StorableSyncConfigTest, ASecretInAnyFieldOfAnyKindIsKeptOutOfTheStoredConfiguration) {
  struct Case {
    const char* what;
    SyncConfig config;
    const char* key;  // nullptr: refused
  };
  const QString s = QString::fromLatin1(kSecret);
  const Case cases[] = {
      {"gitlab server password",
       GitLabSyncConfig{
           .Id = "gitlab_1", .Server = {"https://me:" + s + "@gitlab.example"}, .Repo = {"me/x"}},
       "sync_gitlab_1_pat"},
      {"gitlab server query",
       GitLabSyncConfig{.Id = "gitlab_1",
                        .Server = {"https://gitlab.example/?private_token=" + s},
                        .Repo = {"me/x"}},
       "sync_gitlab_1_pat"},
      {"gitea server token user",
       GiteaSyncConfig{
           .Id = "gitea_1", .Server = {"https://ghp_" + s + "@gitea.example"}, .Repo = {"me/x"}},
       "sync_gitea_1_pat"},
      {"github repository query",
       GitHubSyncConfig{.Id = "github_1", .Repo = {"me/x?access_token=" + s}}, "sync_github_1_pat"},
      {"github repository user", GitHubSyncConfig{.Id = "github_1", .Repo = {s + "@me/x"}},
       nullptr},
      {"github repository unknown parameter",
       GitHubSyncConfig{.Id = "github_1", .Repo = {"me/x?p=" + s}}, nullptr},
      {"generic git pat parameter",
       GenericGitSyncConfig{.Id = "git_1", .RemoteUrl = {"https://git.example/r.git?pat=" + s}},
       "sync_git_1_pat"},
      {"generic git unknown parameter",
       GenericGitSyncConfig{.Id = "git_1", .RemoteUrl = {"https://git.example/r.git?x=" + s}},
       nullptr},
      {"generic git scp form",
       GenericGitSyncConfig{.Id = "git_1", .RemoteUrl = {"user:" + s + "@git.example:x.git"}},
       "sync_git_1_pat"},
      {"cors proxy password",
       GitHubSyncConfig{.Id = "github_1",
                        .CorsProxyUrl = "https://me:" + s + "@proxy.example",
                        .Repo = {"me/x"}},
       nullptr},
      {"cors proxy query",
       GitHubSyncConfig{
           .Id = "github_1", .CorsProxyUrl = "https://proxy.example/?key=" + s, .Repo = {"me/x"}},
       nullptr},
      {"sftp host user:password@host",
       SftpSyncConfig{.Id = "sftp_1", .Host = {"u:" + s + "@host.example"}},
       "sync_sftp_1_sftp_password"},
      {"sftp host sftp address",
       SftpSyncConfig{.Id = "sftp_1", .Host = {"sftp://u:" + s + "@host.example:2222"}},
       "sync_sftp_1_sftp_password"},
      {"sftp user name with password",
       SftpSyncConfig{.Id = "sftp_1", .Host = {"host.example"}, .Username = {"u:" + s}},
       "sync_sftp_1_sftp_password"},
      {"sftp path query",
       SftpSyncConfig{.Id = "sftp_1", .Host = {"host.example"}, .Path = {"/q?token=" + s}},
       nullptr},
      {"webdav server login",
       WebDavSyncConfig{.Id = "webdav_1", .Server = {"https://u:" + s + "@dav.example/dav"}},
       "sync_webdav_1_webdav_password"},
      {"webdav path query",
       WebDavSyncConfig{
           .Id = "webdav_1", .Server = {"https://dav.example/dav"}, .Path = {"/q?token=" + s}},
       nullptr},
      {"s3 endpoint login",
       S3SyncConfig{
           .Id = "s3_1", .Endpoint = {"https://AKIA:" + s + "@s3.example"}, .Bucket = {"b"}},
       "sync_s3_1_s3_secret_key"},
      {"s3 bucket", S3SyncConfig{.Id = "s3_1", .Bucket = {"b?token=" + s}}, nullptr},
      {"s3 prefix", S3SyncConfig{.Id = "s3_1", .Bucket = {"b"}, .Prefix = {"j#token=" + s}},
       nullptr},
      {"dropbox path query", DropboxSyncConfig{.Id = "dropbox_1", .Path = {"/Apps?token=" + s}},
       nullptr},
      {"dropbox token segment",
       DropboxSyncConfig{.Id = "dropbox_1", .Path = {"/Apps/sl" + s + "0123456789abc"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StorableSyncConfig storable = ToStorableSyncConfig(c.config);
    if (!c.key) {
      ASSERT_TRUE(storable.Refusal);
      EXPECT_FALSE(storable.Refusal->Message.contains(s))
          << storable.Refusal->Message.toStdString();
      continue;
    }
    ASSERT_FALSE(storable.Refusal) << storable.Refusal->Message.toStdString();
    EXPECT_FALSE(storable.Config.ToString().contains(s))
        << storable.Config.ToString().toStdString();
    bool kept = false;
    for (const SecretToKeep& secret : storable.Secrets) {
      if (secret.Key == QLatin1String(c.key) && secret.Value.contains(s)) kept = true;
    }
    EXPECT_TRUE(kept);
    // What is stored stores again as it is.
    const StorableSyncConfig again = ToStorableSyncConfig(storable.Config);
    EXPECT_FALSE(again.Refusal);
    EXPECT_TRUE(again.Secrets.empty());
    EXPECT_EQ(again.Config, storable.Config);
  }
}

TEST(StorableSyncConfigTest, PlainFieldsAreStoredAsTheyAre) {
  const SyncConfig configs[] = {
      GitHubSyncConfig{
          .Id = "github_1", .CorsProxyUrl = "https://proxy.example/", .Repo = {"me/my-journal.v2"}},
      GitLabSyncConfig{.Id = "gitlab_1", .Server = {}, .Repo = {"group/sub/journal"}},
      GiteaSyncConfig{.Id = "gitea_1", .Server = {"https://gitea.example:3000"}, .Repo = {"me/x"}},
      GenericGitSyncConfig{.Id = "git_1", .RemoteUrl = {"git@git.example:me/x.git"}},
      S3SyncConfig{.Id = "s3_1",
                   .Endpoint = {"https://s3.example"},
                   .Bucket = {"my.bucket"},
                   .Region = {"eu-west-1"},
                   .Prefix = {"journals/myjournal"}},
      WebDavSyncConfig{.Id = "webdav_1",
                       .Server = {"https://dav.example/remote.php/dav"},
                       .Path = {"/quintavel"}},
      SftpSyncConfig{.Id = "sftp_1",
                     .Host = {"host.example"},
                     .Port = {2222},
                     .Path = {"/home/me/My Journal"},
                     .Username = {"me"}},
      DropboxSyncConfig{.Id = "dropbox_1", .Path = {"/Apps/Quintavel"}},
  };
  for (const SyncConfig& config : configs) {
    SCOPED_TRACE(config.ToString().toStdString());
    const StorableSyncConfig storable = ToStorableSyncConfig(config);
    ASSERT_FALSE(storable.Refusal) << storable.Refusal->Message.toStdString();
    EXPECT_EQ(storable.Config, config);
    EXPECT_TRUE(storable.Secrets.empty());
  }
}

TEST(StorableSyncConfigTest, AnSftpAddressInTheHostFieldFillsTheUserAndPortFields) {
  const StorableSyncConfig storable = ToStorableSyncConfig(
      SftpSyncConfig{.Id = "sftp_1", .Host = {"sftp://deploy:pw@host.example:2222"}});
  ASSERT_FALSE(storable.Refusal);
  const auto* sftp = storable.Config.As<SftpSyncConfig>();
  ASSERT_TRUE(sftp);
  EXPECT_EQ(sftp->Host.Value, "host.example");
  EXPECT_EQ(sftp->Port.Value, 2222);
  EXPECT_EQ(sftp->Username.Value, "deploy");
}

}  // namespace
}  // namespace quintavel
