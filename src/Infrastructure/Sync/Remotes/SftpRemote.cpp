/*
 * Stores files in one folder of an SSH server by wrapping a blocking client in coroutines.
 * InitializeAsync has to run first, because the client is built from its fields when the first
 * operation needs it. Each operation packs its work into a closure and hands it to RunAsync, which
 * takes the lock, moves to the thread pool, connects when needed and turns exceptions into error
 * results. The path helpers translate between the relative paths callers use and absolute server
 * paths. A refused host key is kept under its own mutex, so that it can be asked for while an
 * operation runs.
 */
#include "Infrastructure/Sync/Remotes/SftpRemote.h"

#include <QBuffer>
#include <QDir>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/OffThread.h"

namespace quintavel {

namespace {

// Removes all leading slashes, so "//a/b" becomes "a/b" and "/" becomes empty.
QString TrimStart(QString text) {
  while (text.startsWith(u'/')) text.remove(0, 1);
  return text;
}

}  // namespace

SftpRemote::HostKeyFiles SftpRemote::HostKeyFiles::UserDefaults() {
  return HostKeyFiles{QDir::homePath() + QStringLiteral("/.ssh/known_hosts"),
                      QStringLiteral("/etc/ssh/ssh_known_hosts")};
}

SftpRemote::SftpRemote(std::shared_ptr<ICredentialStore> secrets, HostKeyFiles host_keys,
                       ClientFactory client_factory)
    : secrets_(std::move(secrets)),
      host_keys_(std::move(host_keys)),
      client_factory_(std::move(client_factory)) {}

SftpRemote::~SftpRemote() = default;

QCoro::Task<Result<>> SftpRemote::InitializeAsync(SyncConfig config, CancellationToken cancel) {
  // A config of another kind leaves the connection fields as they are; the password lookup below
  // still runs.
  if (const auto* sftp = config.As<SftpSyncConfig>()) {
    host_ = sftp->Host.Value.trimmed();
    // Zero and negative ports mean the SSH default, 22.
    port_ = sftp->Port.Value > 0 ? sftp->Port.Value : 22;
    // Without trailing slashes, joining a path adds exactly one: "/data//" is kept as "/data". A
    // bare "/" becomes empty, which BaseFolder() turns back into "/".
    base_path_ = sftp->Path.Value;
    while (base_path_.endsWith(u'/')) base_path_.chop(1);
    user_name_ = sftp->Username.Value;
  }
  // Without an id there is no per-remote entry to look for, so the lookup goes straight to the
  // shared key.
  const QString id = config.Id();
  const QString own_key = SyncCredentialKeys::SftpPassword(id);
  const QString shared_key = QStringLiteral("sync_sftp_password");
  std::optional<QString> password;
  if (!id.isEmpty()) password = co_await secrets_->GetSecretAsync(own_key, cancel);
  // Only a missing per-remote entry falls back to the shared one.
  if (!password) password = co_await secrets_->GetSecretAsync(shared_key, cancel);
  password_ = password;
  // A per-remote entry that exists but is empty does not fall back to the shared one, so it ends
  // here as a missing password.
  if (!password || password->isEmpty()) {
    co_return Error{ErrorCode::Sftp::NoPassword, QStringLiteral("SFTP password is required")};
  }
  co_return Result<>();
}

// With base "/data", both "a/b.txt" and "/a/b.txt" give "/data/a/b.txt". An empty path or "/"
// gives the base folder itself.
QString SftpRemote::GetFullPath(const QString& relative_path) const {
  const QString relative = TrimStart(relative_path);
  if (relative.isEmpty()) return BaseFolder();
  return base_path_ + u'/' + relative;
}

// The reverse of GetFullPath: with base "/data", "/data/a/b.txt" gives "a/b.txt". The base folder
// itself and paths that do not start with the base come back unchanged, so the result is empty
// only for an empty input.
QString SftpRemote::GetRelativePath(const QString& server_path) const {
  if (server_path.startsWith(base_path_)) {
    const QString rest = TrimStart(server_path.mid(base_path_.size()));
    if (!rest.isEmpty()) return rest;
  }
  return server_path;
}

// "/data/a.txt" gives "/data". A path whose only slash is the first character, or that has none,
// gives "/".
QString SftpRemote::GetParentPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash <= 0) return QStringLiteral("/");
  return path.left(slash);
}

// Builds the client on first use and keeps it; it does not connect, which is left to RunAsync. The
// settings are copied from the fields at that moment.
SftpClient& SftpRemote::GetOrCreateClient() {
  if (!client_) {
    SftpClient::Settings settings;
    settings.Host = host_;
    settings.Port = port_;
    settings.User = user_name_;
    settings.Password = password_.value_or(QString());
    settings.KnownHostsFile = host_keys_.KnownHostsFile;
    settings.GlobalKnownHostsFile = host_keys_.GlobalKnownHostsFile;
    client_ = client_factory_ ? client_factory_(std::move(settings))
                              : std::make_unique<SftpClient>(std::move(settings));
  }
  return *client_;
}

// Creates the missing levels from the top down, since each one needs its parent. For "/a/b" it
// checks "/a", then "/a/b"; for "a/b" it checks "./a", then "./a/b".
void SftpRemote::EnsureDirectoryExists(SftpClient& client, const QString& folder_path) {
  if (client.Exists(folder_path)) return;
  // An empty start marks an absolute path: the first part then gets its leading "/" in the loop.
  QString current = folder_path.startsWith(u'/') ? QString() : QStringLiteral(".");
  for (const QString& part : folder_path.split(u'/', Qt::SkipEmptyParts)) {
    current = current.isEmpty() ? u'/' + part : current + u'/' + part;
    // A level that exists as a file is left alone: creating the next level then fails with the
    // server's own error.
    if (!client.Exists(current)) client.CreateDirectory(current);
  }
}

// Walks depth first and appends to the caller's list. Folders are entered but not reported, so an
// empty one leaves no trace in the result.
void SftpRemote::ListFilesRecursive(SftpClient& client, const QString& folder_path,
                                    std::vector<SyncFileInfo>& list) {
  for (const SftpEntry& entry : client.ListDirectory(folder_path)) {
    // These two name the folder itself and its parent; following them would make the recursion
    // endless.
    if (entry.Name == u"." || entry.Name == u"..") continue;
    if (entry.IsDirectory) {
      ListFilesRecursive(client, entry.FullPath, list);
      continue;
    }
    // Paths are relative to the base folder, not to the folder being listed. The entry carries no
    // hash, so the checksum stays unset.
    list.push_back(SyncFileInfo{GetRelativePath(entry.FullPath), entry.Size,
                                DateTimeOffset::FromQDateTime(entry.LastWriteTime), std::nullopt});
  }
}

// T is what the work returns, Unit for operations without a value. The lock is held by this
// coroutine's frame until the job has finished, so the client is never used by two jobs at once.
template <class T>
QCoro::Task<Result<T>> SftpRemote::RunAsync(ErrorCode code, std::function<T(SftpClient&)> work,
                                            CancellationToken cancel,
                                            std::function<bool()> rewind) {
  // A cancellation ends the wait for the lock; a transfer that has started runs to its end.
  AsyncLock::Releaser held = co_await lock_.LockAsync(cancel);
  // The job captures `this`, so the remote must outlive the operation.
  std::function<Result<T>()> job = [this, code, work = std::move(work),
                                    rewind = std::move(rewind)]() -> Result<T> {
    try {
      SftpClient& client = GetOrCreateClient();
      // On a connection just opened the work runs once: a failure here cannot come from a stale
      // connection and is reported directly.
      if (!client.IsConnected()) {
        client.Connect();
        return work(client);
      }
      try {
        return work(client);
      } catch (const SftpException&) {
        // A connection that dropped since the last operation may only show when it is used.
        // Every operation can be repeated as a whole (uploads truncate), so it runs once more.
        if (client.IsConnected() || (rewind && !rewind())) throw;
        // Reached only when the connection is down and the input is back at its start. While the
        // connection is up, the failure belongs to the operation itself and goes to the outer
        // handlers, as does a failure of this reconnect or of the second run.
        client.Connect();
        return work(client);
      }
    } catch (const SftpException& exception) {
      if (exception.HostKey()) {
        // The operation lock does not cover readers of this field: LastRefusedHostKey() may be
        // called from another thread while this job runs on the pool.
        std::lock_guard lock(refused_mutex_);
        refused_ = exception.HostKey();
      }
      return Error::FromException(exception, code);
    } catch (const std::exception& exception) {
      return Error::FromException(exception, code);
    }
  };
  Result<T> result = co_await RunOnPoolAsync(std::move(job));
  co_return result;
}

// Connecting, checking the host key and signing in happen inside RunAsync, so the work only has to
// reach the base folder. The test creates that folder when it is missing.
QCoro::Task<Result<>> SftpRemote::TestConnectionAsync(CancellationToken cancel) {
  std::function<Unit(SftpClient&)> work = [this](SftpClient& client) {
    EnsureDirectoryExists(client, BaseFolder());
    return Unit();
  };
  Result<Unit> result =
      co_await RunAsync<Unit>(ErrorCode::Sftp::TestFailed, std::move(work), cancel);
  co_return result;
}

QCoro::Task<Result<>> SftpRemote::EnsureRemoteExistsAsync(CancellationToken cancel) {
  std::function<Unit(SftpClient&)> work = [this](SftpClient& client) {
    EnsureDirectoryExists(client, BaseFolder());
    return Unit();
  };
  Result<Unit> result =
      co_await RunAsync<Unit>(ErrorCode::Sftp::EnsureRemote, std::move(work), cancel);
  co_return result;
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> SftpRemote::ListFilesAsync(
    QString folder, CancellationToken cancel) {
  std::function<std::vector<SyncFileInfo>(SftpClient&)> work = [this, folder](SftpClient& client) {
    std::vector<SyncFileInfo> list;
    const QString full = GetFullPath(folder);
    // A folder that does not exist gives an empty list, not an error.
    if (client.Exists(full)) ListFilesRecursive(client, full, list);
    return list;
  };
  Result<std::vector<SyncFileInfo>> result = co_await RunAsync<std::vector<SyncFileInfo>>(
      ErrorCode::Sftp::ListFiles, std::move(work), cancel);
  co_return result;
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> SftpRemote::DownloadAsync(
    QString relative_path, CancellationToken cancel) {
  std::function<QByteArray(SftpClient&)> work = [this, relative_path](SftpClient& client) {
    return client.ReadAllBytes(GetFullPath(relative_path));
  };
  // The whole file is held in memory, and the lock is free again before the caller reads the first
  // byte.
  Result<QByteArray> bytes =
      co_await RunAsync<QByteArray>(ErrorCode::Sftp::Download, std::move(work), cancel);
  if (!bytes.IsOk()) co_return bytes.Error();
  // Made here, on the caller's thread, which is the one that reads it.
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(std::move(bytes).Value());
  buffer->open(QIODevice::ReadOnly);
  co_return std::shared_ptr<QIODevice>(std::move(buffer));
}

// The content is read on a pool thread, so the caller must leave the device alone until the task
// ends. The closures share ownership of it.
QCoro::Task<Result<>> SftpRemote::UploadAsync(QString relative_path,
                                              std::shared_ptr<QIODevice> content,
                                              CancellationToken cancel) {
  std::function<Unit(SftpClient&)> work = [this, relative_path, content](SftpClient& client) {
    const QString full = GetFullPath(relative_path);
    // Missing parent folders are made first, because creating the file does not create them.
    EnsureDirectoryExists(client, GetParentPath(full));
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // Null content writes an empty file.
    client.WriteFile(full, content ? *content : static_cast<QIODevice&>(empty));
    return Unit();
  };
  // Only content that can be read again from where it started can be sent again.
  const qint64 start = content ? content->pos() : 0;
  // Goes back to the position the device had on entry, not to 0: content handed over at byte 100
  // is sent again from byte 100. A sequential device cannot seek, so its first failure is final.
  std::function<bool()> rewind = [content, start] {
    return !content || (!content->isSequential() && content->seek(start));
  };
  Result<Unit> result =
      co_await RunAsync<Unit>(ErrorCode::Sftp::Upload, std::move(work), cancel, std::move(rewind));
  co_return result;
}

QCoro::Task<Result<>> SftpRemote::DeleteAsync(QString relative_path, CancellationToken cancel) {
  std::function<Unit(SftpClient&)> work = [this, relative_path](SftpClient& client) {
    const QString full = GetFullPath(relative_path);
    // A missing file counts as deleted. This also lets the work repeat after a dropped connection,
    // when the first run may already have removed the file.
    if (client.Exists(full)) client.DeleteFile(full);
    return Unit();
  };
  Result<Unit> result = co_await RunAsync<Unit>(ErrorCode::Sftp::Delete, std::move(work), cancel);
  co_return result;
}

std::optional<SftpHostKey> SftpRemote::LastRefusedHostKey() const {
  std::lock_guard lock(refused_mutex_);
  return refused_;
}

// Changes the known-hosts file and not the client; the next Connect checks the key against that
// file. Failures carry the connection test's code.
Result<> SftpRemote::TrustHostKey(const SftpHostKey& key) const {
  try {
    SftpClient::TrustHostKey(host_keys_.KnownHostsFile, key);
    return Result<>();
  } catch (const std::exception& exception) {
    return Error::FromException(exception, ErrorCode::Sftp::TestFailed);
  }
}

}  // namespace quintavel
