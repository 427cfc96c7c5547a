#include "Application/ValueObjects/SyncCredentialKeys.h"

#include <QLatin1String>

namespace quintavel {

namespace {
QString Key(QStringView id, QLatin1String suffix) {
  QString key = QStringLiteral("sync_");
  key += id;
  key += suffix;
  return key;
}
}  // namespace

QString SyncCredentialKeys::Pat(QStringView id) { return Key(id, QLatin1String("_pat")); }

QString SyncCredentialKeys::S3AccessKey(QStringView id) {
  return Key(id, QLatin1String("_s3_access_key"));
}

QString SyncCredentialKeys::S3SecretKey(QStringView id) {
  return Key(id, QLatin1String("_s3_secret_key"));
}

QString SyncCredentialKeys::WebDavUsername(QStringView id) {
  return Key(id, QLatin1String("_webdav_username"));
}

QString SyncCredentialKeys::WebDavPassword(QStringView id) {
  return Key(id, QLatin1String("_webdav_password"));
}

QString SyncCredentialKeys::SftpPassword(QStringView id) {
  return Key(id, QLatin1String("_sftp_password"));
}

QString SyncCredentialKeys::DropboxRefreshToken(QStringView id) {
  return Key(id, QLatin1String("_dropbox_refresh_token"));
}

QString SyncCredentialKeys::DropboxAccessToken(QStringView id) {
  return Key(id, QLatin1String("_dropbox_access_token"));
}

QString SyncCredentialKeys::DropboxAccessTokenExpiry(QStringView id) {
  return Key(id, QLatin1String("_dropbox_access_token_expiry"));
}

QString SyncCredentialKeys::OAuthAccessToken(QStringView id) {
  return Key(id, QLatin1String("_oauth_access_token"));
}

QString SyncCredentialKeys::OAuthRefreshToken(QStringView id) {
  return Key(id, QLatin1String("_oauth_refresh_token"));
}

QString SyncCredentialKeys::OAuthAccessTokenExpiry(QStringView id) {
  return Key(id, QLatin1String("_oauth_access_token_expiry"));
}

QString SyncCredentialKeys::LastSyncTime(QStringView id) {
  return Key(id, QLatin1String("_last_sync_time"));
}

}  // namespace quintavel
