#include <gtest/gtest.h>

#include <vector>

#include "Application/ValueObjects/SyncConfig.h"

namespace quintavel {
namespace {

// One remote of each kind, in the order of the kinds.
std::vector<SyncConfig> OneOfEachKind() {
  return {
      GitHubSyncConfig{.Id = "gh", .Repo = {"me/books"}},
      GitLabSyncConfig{.Id = "gl", .Server = {"https://gitlab.com"}, .Repo = {"me/books"}},
      GiteaSyncConfig{.Id = "gt", .Server = {"https://gitea.example"}, .Repo = {"me/books"}},
      GenericGitSyncConfig{.Id = "git", .RemoteUrl = {"https://git.example/books.git"}},
      S3SyncConfig{.Id = "s3",
                   .Endpoint = {"https://s3.example"},
                   .Bucket = {"books"},
                   .Region = {"eu-west-1"},
                   .Prefix = {"journal/"}},
      WebDavSyncConfig{.Id = "dav", .Server = {"https://dav.example"}, .Path = {"/books"}},
      SftpSyncConfig{.Id = "sftp",
                     .Host = {"sftp.example"},
                     .Port = {22},
                     .Path = {"/home/me/books"},
                     .Username = {"me"}},
      DropboxSyncConfig{.Id = "dbx", .Path = {"/books"}},
  };
}

TEST(SyncConfigTest, EachKindHasItsTagAndGitBacking) {
  struct Expected {
    const char* tag;
    bool is_git_backed;
  };
  const std::vector<Expected> expected = {
      {"github", true}, {"gitlab", true},  {"gitea", true}, {"git", true},
      {"s3", false},    {"webdav", false}, {"sftp", false}, {"dropbox", false},
  };
  const std::vector<SyncConfig> configs = OneOfEachKind();
  ASSERT_EQ(configs.size(), expected.size());
  for (std::size_t i = 0; i < configs.size(); ++i) {
    EXPECT_EQ(configs[i].Tag(), QLatin1String(expected[i].tag)) << i;
    EXPECT_EQ(configs[i].IsGitBacked(), expected[i].is_git_backed) << expected[i].tag;
  }
  EXPECT_EQ(S3SyncConfig::kTag, QLatin1String("s3"));
  EXPECT_TRUE(GenericGitSyncConfig::IsGitBacked);
  EXPECT_FALSE(DropboxSyncConfig::IsGitBacked);
}

TEST(SyncConfigTest, KindTestsMatchOnlyTheirOwnKind) {
  const std::vector<SyncConfig> configs = OneOfEachKind();
  int git_hub = 0;
  int sftp = 0;
  for (const SyncConfig& config : configs) {
    git_hub += config.Is<GitHubSyncConfig>();
    sftp += config.Is<SftpSyncConfig>();
    EXPECT_EQ(config.As<SftpSyncConfig>() != nullptr, config.Is<SftpSyncConfig>());
  }
  EXPECT_EQ(git_hub, 1);
  EXPECT_EQ(sftp, 1);
  // GitLab and Gitea have the same fields and still are different kinds.
  EXPECT_FALSE(configs[1].Is<GiteaSyncConfig>());
  ASSERT_NE(configs[6].As<SftpSyncConfig>(), nullptr);
  EXPECT_EQ(configs[6].As<SftpSyncConfig>()->Port.Value, 22);
}

TEST(SyncConfigTest, SharedFieldsReadThroughAnyKind) {
  const SyncConfig config =
      WebDavSyncConfig{.Id = "dav", .CorsProxyUrl = "https://proxy.example", .Path = {"/b"}};
  EXPECT_EQ(config.Id(), "dav");
  EXPECT_EQ(config.CorsProxyUrl(), QStringLiteral("https://proxy.example"));
  EXPECT_EQ(SyncConfig(DropboxSyncConfig{.Id = "dbx"}).CorsProxyUrl(), std::nullopt);
}

TEST(SyncConfigTest, EqualityIsByKindAndEveryField) {
  const SyncConfig git_lab =
      GitLabSyncConfig{.Id = "r", .Server = {"https://x.example"}, .Repo = {"me/books"}};
  const SyncConfig gitea =
      GiteaSyncConfig{.Id = "r", .Server = {"https://x.example"}, .Repo = {"me/books"}};
  EXPECT_EQ(git_lab, SyncConfig(GitLabSyncConfig{
                         .Id = "r", .Server = {"https://x.example"}, .Repo = {"me/books"}}));
  EXPECT_NE(git_lab, gitea);
  EXPECT_NE(git_lab, SyncConfig(GitLabSyncConfig{.Id = "r",
                                                 .Server = {"https://x.example"},
                                                 .Repo = {"me/books"},
                                                 .OAuthClientId = "client"}));
  EXPECT_NE(git_lab, SyncConfig(GitLabSyncConfig{.Id = "r",
                                                 .CorsProxyUrl = "https://p.example",
                                                 .Server = {"https://x.example"},
                                                 .Repo = {"me/books"}}));
  // Value objects compare by value and letter case.
  EXPECT_EQ(RepoName{"me/books"}, RepoName{"me/books"});
  EXPECT_NE(RepoName{"me/books"}, RepoName{"Me/books"});
  EXPECT_NE(SftpPort{22}, SftpPort{2222});
}

TEST(SyncConfigTest, TextFormShowsSharedFieldsThenTheKindsOwn) {
  const SyncConfig config =
      SftpSyncConfig{.Id = "s", .Host = {"h"}, .Port = {22}, .Path = {"/p"}, .Username = {"me"}};
  EXPECT_EQ(config.ToString(),
            "SftpSyncConfig { Id = s, IsGitBacked = False, CorsProxyUrl = , Host = ServerUrl { "
            "Value = h }, Port = SftpPort { Value = 22 }, Path = RemotePath { Value = /p }, "
            "Username = Username { Value = me } }");
  EXPECT_EQ(
      SyncConfig(GitHubSyncConfig{.Id = "g", .Repo = {"o/r"}, .OAuthClientId = "c"}).ToString(),
      "GitHubSyncConfig { Id = g, IsGitBacked = True, CorsProxyUrl = , Repo = RepoName { "
      "Value = o/r }, OAuthClientId = c }");
}

}  // namespace
}  // namespace quintavel
