#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Common/AsyncLock.h"
#include "Infrastructure/Sync/Remotes/SftpClient.h"

namespace quintavel {

// A file store in one folder of an SSH server, over SFTP with password authentication. One
// connection, opened by the first operation and kept; every operation but InitializeAsync holds
// the remote's lock while it uses it, so concurrent transfers run one after the other. A dropped
// connection is opened again by the next operation. The blocking client calls run on the thread
// pool.
//
// Host keys are trusted only when a known-hosts file lists them for the host and port: an unknown
// key fails the operation before the password is sent, with its fingerprint in the message and in
// LastRefusedHostKey(), so that a screen can ask the user and call TrustHostKey; a changed key is
// always refused.
class SftpRemote final : public ISyncRemote {
 public:
  using ClientFactory = std::function<std::unique_ptr<SftpClient>(SftpClient::Settings)>;

  struct HostKeyFiles {
    // Read, and where keys the user confirms are added (the user's ~/.ssh/known_hosts).
    QString KnownHostsFile;
    // Read only (/etc/ssh/ssh_known_hosts).
    QString GlobalKnownHostsFile;

    static HostKeyFiles UserDefaults();
  };

  // `client_factory` makes the client from its settings; a plain SftpClient without one.
  SftpRemote(std::shared_ptr<ICredentialStore> secrets,
             HostKeyFiles host_keys = HostKeyFiles::UserDefaults(),
             ClientFactory client_factory = nullptr);
  ~SftpRemote() override;

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(
      QString folder, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(
      QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> UploadAsync(QString relative_path, std::shared_ptr<QIODevice> content,
                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> DeleteAsync(QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken cancel = {}) override;

  // The host key that the last failed connection refused, if any.
  std::optional<SftpHostKey> LastRefusedHostKey() const;
  // Trusts `key` from now on (the user confirmed its fingerprint). A changed key is refused.
  Result<> TrustHostKey(const SftpHostKey& key) const;

  QString GetFullPath(const QString& relative_path) const;
  QString GetRelativePath(const QString& server_path) const;
  static QString GetParentPath(const QString& path);

  const QString& Host() const { return host_; }
  int Port() const { return port_; }
  const QString& BasePath() const { return base_path_; }
  const QString& UserName() const { return user_name_; }

  // Below: called with the lock held, on the thread that runs the operation.
  SftpClient& GetOrCreateClient();
  void EnsureDirectoryExists(SftpClient& client, const QString& folder_path);
  void ListFilesRecursive(SftpClient& client, const QString& folder_path,
                          std::vector<SyncFileInfo>& list);

 private:
  // Runs `work` with the lock held and the client connected, on the thread pool; failures and
  // exceptions become `code`'s failure. Cancellation is honoured only while waiting for the lock.
  // When the kept connection turns out to have died unnoticed, `work` runs once more on a new
  // one if `rewind` (when given) can put its input back to the start.
  template <class T>
  QCoro::Task<Result<T>> RunAsync(ErrorCode code, std::function<T(SftpClient&)> work,
                                  CancellationToken cancel, std::function<bool()> rewind = {});
  QString BaseFolder() const { return base_path_.isEmpty() ? QStringLiteral("/") : base_path_; }

  std::shared_ptr<ICredentialStore> secrets_;
  HostKeyFiles host_keys_;
  ClientFactory client_factory_;
  AsyncLock lock_;
  QString host_;
  int port_ = 22;
  QString base_path_;
  QString user_name_;
  std::optional<QString> password_;
  std::unique_ptr<SftpClient> client_;
  mutable std::mutex refused_mutex_;
  std::optional<SftpHostKey> refused_;
};

}  // namespace quintavel
