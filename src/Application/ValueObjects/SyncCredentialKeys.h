#pragma once

#include <QString>
#include <QStringView>

namespace quintavel {

// The secret-store keys of one remote's secrets: "sync_" + the remote's id + a suffix per secret.
class SyncCredentialKeys {
 public:
  SyncCredentialKeys() = delete;

  static QString Pat(QStringView id);
  static QString S3AccessKey(QStringView id);
  static QString S3SecretKey(QStringView id);
  static QString WebDavUsername(QStringView id);
  static QString WebDavPassword(QStringView id);
  static QString SftpPassword(QStringView id);
  static QString DropboxRefreshToken(QStringView id);
  static QString DropboxAccessToken(QStringView id);
  static QString DropboxAccessTokenExpiry(QStringView id);
  static QString OAuthAccessToken(QStringView id);
  static QString OAuthRefreshToken(QStringView id);
  static QString OAuthAccessTokenExpiry(QStringView id);
  static QString LastSyncTime(QStringView id);
};

}  // namespace quintavel
