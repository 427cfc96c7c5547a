#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Application/ValueObjects/SyncCredentialKeys.h"

namespace quintavel {
namespace {

TEST(SyncCredentialKeysTest, EachKeyIsSyncIdAndItsSuffix) {
  struct Case {
    std::function<QString(QStringView)> key;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {SyncCredentialKeys::Pat, "sync_r1_pat"},
      {SyncCredentialKeys::S3AccessKey, "sync_r1_s3_access_key"},
      {SyncCredentialKeys::S3SecretKey, "sync_r1_s3_secret_key"},
      {SyncCredentialKeys::WebDavUsername, "sync_r1_webdav_username"},
      {SyncCredentialKeys::WebDavPassword, "sync_r1_webdav_password"},
      {SyncCredentialKeys::SftpPassword, "sync_r1_sftp_password"},
      {SyncCredentialKeys::DropboxRefreshToken, "sync_r1_dropbox_refresh_token"},
      {SyncCredentialKeys::DropboxAccessToken, "sync_r1_dropbox_access_token"},
      {SyncCredentialKeys::DropboxAccessTokenExpiry, "sync_r1_dropbox_access_token_expiry"},
      {SyncCredentialKeys::OAuthAccessToken, "sync_r1_oauth_access_token"},
      {SyncCredentialKeys::OAuthRefreshToken, "sync_r1_oauth_refresh_token"},
      {SyncCredentialKeys::OAuthAccessTokenExpiry, "sync_r1_oauth_access_token_expiry"},
      {SyncCredentialKeys::LastSyncTime, "sync_r1_last_sync_time"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key(u"r1"), c.expected);
  }
}

TEST(SyncCredentialKeysTest, IdIsTakenAsGiven) {
  EXPECT_EQ(SyncCredentialKeys::Pat(u"My Remote_ü"), QStringLiteral("sync_My Remote_ü_pat"));
  EXPECT_EQ(SyncCredentialKeys::Pat(u""), "sync__pat");
}

}  // namespace
}  // namespace quintavel
