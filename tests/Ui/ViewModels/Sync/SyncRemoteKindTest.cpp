/*
 * Pins down the table of sync remote kinds from the outside: a filled set of form fields goes
 * through a kind's `Build` into a stored configuration and back through `Load`. The kind's own
 * `Has...` flags decide which fields must return and which must stay unset, so the first test
 * covers a new kind as soon as `Names` lists it. The second test fixes the fallbacks for a blank
 * path and an unknown kind name.
 */
#include <gtest/gtest.h>

#include "Ui/ViewModels/Sync/SyncRemoteKind.h"

namespace quintavel {
namespace sync_remote_kind_test {

// The filled values all differ, so a field that comes back in another field's place fails the
// comparison.
SyncRemoteFields Filled() {
  return SyncRemoteFields{.ServerUrl = QStringLiteral("https://host.example"),
                          .RepoName = QStringLiteral("me/books"),
                          .RemotePath = QStringLiteral("/books"),
                          .BucketName = QStringLiteral("bucket"),
                          .AwsRegion = QStringLiteral("eu-west-1"),
                          .Username = QStringLiteral("ann"),
                          .SftpPort = 2222,
                          .CorsProxyUrl = std::nullopt,
                          .OAuthClientId = QStringLiteral("client")};
}

// Every field a kind shows survives its settings being written and read back, and the settings
// are told to be of that kind.
TEST(SyncRemoteKindTest, EachKindReadsBackTheFieldsItShows) {
  const SyncRemoteFields fields = Filled();
  for (const QString& name : SyncRemoteKind::Names()) {
    const SyncRemoteKind& kind = SyncRemoteKind::Find(name);
    ASSERT_FALSE(kind.IsNone()) << name.toStdString();
    const std::optional<SyncConfig> config = kind.Build(fields);
    ASSERT_TRUE(config.has_value()) << name.toStdString();
    // Compares addresses, not contents: `Of` and `Find` must hand out the same object for a kind.
    EXPECT_EQ(&SyncRemoteKind::Of(*config), &kind) << name.toStdString();
    const SyncRemoteLoadedFields loaded = kind.Load(*config);
    const auto expect = [&](bool shown, const auto& value, const auto& typed, const char* field) {
      if (shown) {
        EXPECT_EQ(value, typed) << name.toStdString() << " " << field;
      } else {
        // A field the kind does not show must come back unset; an empty string would fail here.
        EXPECT_FALSE(value.has_value()) << name.toStdString() << " " << field;
      }
    };
    expect(kind.HasServerUrl(), loaded.ServerUrl, fields.ServerUrl, "server");
    expect(kind.HasRepoName(), loaded.RepoName, fields.RepoName, "repository");
    expect(kind.HasRemotePath(), loaded.RemotePath, fields.RemotePath, "path");
    expect(kind.HasBucket(), loaded.BucketName, fields.BucketName, "bucket");
    expect(kind.HasBucket(), loaded.AwsRegion, fields.AwsRegion, "region");
    expect(kind.HasSftpPort(), loaded.SftpPort, fields.SftpPort, "port");
    // Forge kinds carry a client id even when `HasOAuthClientId` is false, hence the second
    // condition.
    expect(kind.HasOAuthClientId() || kind.IsForge(), loaded.OAuthClientId, fields.OAuthClientId,
           "client id");
  }
  EXPECT_FALSE(SyncRemoteKind::None().Build(fields).has_value());
}

TEST(SyncRemoteKindTest, ABlankPathIsTheKindsWatermarkAndAnUnknownKindIsNone) {
  SyncRemoteFields fields = Filled();
  // Two spaces rather than an empty string: a path of nothing but whitespace has to count as blank
  // too.
  fields.RemotePath = QStringLiteral("  ");
  const std::optional<SyncConfig> s3 = SyncRemoteKind::Find(QStringLiteral("S3")).Build(fields);
  EXPECT_EQ(s3->As<S3SyncConfig>()->Prefix.Value, QStringLiteral("journals/myjournal"));
  const std::optional<SyncConfig> dropbox =
      SyncRemoteKind::Find(QStringLiteral("Dropbox")).Build(fields);
  EXPECT_EQ(dropbox->As<DropboxSyncConfig>()->Path.Value, QStringLiteral("/Apps/Quintavel"));
  EXPECT_EQ(SyncRemoteKind::Find(QStringLiteral("Dropbox")).Summary(fields),
            QStringLiteral("Dropbox - /Apps/Quintavel"));

  EXPECT_TRUE(SyncRemoteKind::Find(QStringLiteral("FTP")).IsNone());
  EXPECT_TRUE(SyncRemoteKind::Find(std::nullopt).IsNone());
  EXPECT_EQ(SyncRemoteKind::Find(QStringLiteral("FTP")).Summary(fields),
            QStringLiteral("not configured"));
}

}  // namespace sync_remote_kind_test
}  // namespace quintavel
