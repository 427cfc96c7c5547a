#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "Common/Exceptions.h"

namespace quintavel {

// A server's host key as the connection saw it, for a screen that asks the user to trust it.
struct SftpHostKey {
  QString Host;
  int Port = 22;
  // "SHA256:" and the unpadded Base64 of the key's SHA-256 digest, as OpenSSH shows it.
  QString Fingerprint;
  // The known-hosts line that trusts this key for this host and port.
  QByteArray KnownHostsEntry;
  // Another key was trusted for this host and port: this key is refused whatever the user says.
  bool Changed = false;

  bool operator==(const SftpHostKey&) const = default;
};

// A failure of the SFTP client: connection, authentication, host key or file operation. For a
// host key that is not trusted, HostKey says which key it was.
class SftpException : public Exception {
 public:
  explicit SftpException(QString message, std::optional<SftpHostKey> host_key = std::nullopt)
      : Exception(std::move(message)), host_key_(std::move(host_key)) {}
  const std::optional<SftpHostKey>& HostKey() const noexcept { return host_key_; }

 private:
  std::optional<SftpHostKey> host_key_;
};

// One entry of a folder listing.
struct SftpEntry {
  QString Name;
  // The listed folder's path, "/" and the name.
  QString FullPath;
  bool IsDirectory = false;
  qint64 Size = 0;
  // The modification time the server reports, in the local time zone.
  QDateTime LastWriteTime;
};

// A blocking SFTP client over libssh: one SSH connection with one SFTP channel. It verifies the
// server's host key against the known-hosts files before it authenticates, so an untrusted or
// changed key never sees the password. Not thread-safe: one call at a time, from any thread.
class SftpClient {
 public:
  struct Settings {
    QString Host;
    int Port = 22;
    QString User;
    QString Password;
    // Trusted host keys: the first file is the one keys confirmed by the user are added to; the
    // second is read only (the system's). An empty name reads nothing.
    QString KnownHostsFile;
    QString GlobalKnownHostsFile;
    // Signs in with this private key instead of the password when set.
    QString IdentityFile;
    std::chrono::seconds Timeout{30};
  };

  explicit SftpClient(Settings settings);
  ~SftpClient();
  SftpClient(const SftpClient&) = delete;
  SftpClient& operator=(const SftpClient&) = delete;

  // Whether the connection is up; notices a connection the server has closed.
  bool IsConnected();
  // Connects, checks the host key, authenticates and opens the SFTP channel. Throws
  // SftpException.
  void Connect();
  void Disconnect();

  bool Exists(const QString& path);
  std::vector<SftpEntry> ListDirectory(const QString& path);
  void CreateDirectory(const QString& path);
  QByteArray ReadAllBytes(const QString& path);
  // Creates the file or truncates an existing one, then writes `content` to its end.
  void WriteFile(const QString& path, QIODevice& content);
  void DeleteFile(const QString& path);

  const Settings& ConnectionSettings() const { return settings_; }

  // Adds `key` to `known_hosts_file` (creating the file and its folder), so that later
  // connections trust it. A changed key is refused: the old entry must be removed by hand.
  static void TrustHostKey(const QString& known_hosts_file, const SftpHostKey& key);

 private:
  struct Session;
  [[noreturn]] void ThrowFileError(const QString& action, const QString& path);

  Settings settings_;
  std::unique_ptr<Session> session_;
};

}  // namespace quintavel
