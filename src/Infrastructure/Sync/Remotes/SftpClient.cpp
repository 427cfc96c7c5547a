#include "Infrastructure/Sync/Remotes/SftpClient.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quintavel {

namespace {

constexpr qint64 kBlockSize = 32 * 1024;

QString SftpErrorText(int code) {
  switch (code) {
    case SSH_FX_EOF:
      return QStringLiteral("End of file");
    case SSH_FX_NO_SUCH_FILE:
      return QStringLiteral("No such file");
    case SSH_FX_PERMISSION_DENIED:
      return QStringLiteral("Permission denied");
    case SSH_FX_FAILURE:
      return QStringLiteral("Failure");
    case SSH_FX_BAD_MESSAGE:
      return QStringLiteral("Bad message");
    case SSH_FX_NO_CONNECTION:
      return QStringLiteral("No connection");
    case SSH_FX_CONNECTION_LOST:
      return QStringLiteral("Connection lost");
    case SSH_FX_OP_UNSUPPORTED:
      return QStringLiteral("Operation unsupported");
    case SSH_FX_FILE_ALREADY_EXISTS:
      return QStringLiteral("File already exists");
    default:
      return QStringLiteral("SFTP error %1").arg(code);
  }
}

QString Endpoint(const QString& host, int port) {
  return port == 22 ? host : QStringLiteral("%1:%2").arg(host).arg(port);
}

QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

struct SftpClient::Session {
  ssh_session ssh = nullptr;
  sftp_session sftp = nullptr;

  ~Session() {
    if (sftp) sftp_free(sftp);
    if (ssh) {
      if (ssh_is_connected(ssh)) ssh_disconnect(ssh);
      ssh_free(ssh);
    }
  }
  QString SshError() const { return QString::fromUtf8(ssh_get_error(ssh)); }
};

SftpClient::SftpClient(Settings settings) : settings_(std::move(settings)) {}

SftpClient::~SftpClient() = default;

bool SftpClient::IsConnected() {
  if (!session_ || !session_->sftp) return false;
  if (!ssh_is_connected(session_->ssh)) return false;
  // Reads whatever has arrived without waiting, so a connection the server closed is noticed
  // here rather than in the middle of the next transfer.
  const int polled = ssh_channel_poll_timeout(session_->sftp->channel, 0, 0);
  if (polled == SSH_ERROR || polled == SSH_EOF) return false;
  return ssh_is_connected(session_->ssh) && ssh_channel_is_open(session_->sftp->channel) &&
         !ssh_channel_is_eof(session_->sftp->channel);
}

void SftpClient::Disconnect() { session_.reset(); }

void SftpClient::Connect() {
  Disconnect();
  auto session = std::make_unique<Session>();
  session->ssh = ssh_new();
  if (!session->ssh) throw SftpException(QStringLiteral("Could not create an SSH session"));
  ssh_session ssh = session->ssh;
  const QByteArray host = settings_.Host.toUtf8();
  const QByteArray user = settings_.User.toUtf8();
  const unsigned int port = static_cast<unsigned int>(settings_.Port);
  const long timeout = static_cast<long>(settings_.Timeout.count());
  // Nothing of the user's ~/.ssh/config: the remote's settings are the whole configuration.
  const int no = 0;
  ssh_options_set(ssh, SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(ssh, SSH_OPTIONS_HOST, host.constData());
  ssh_options_set(ssh, SSH_OPTIONS_PORT, &port);
  ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT, &timeout);
  if (!user.isEmpty()) ssh_options_set(ssh, SSH_OPTIONS_USER, user.constData());
  const QByteArray known = settings_.KnownHostsFile.isEmpty()
                               ? QByteArrayLiteral("/dev/null")
                               : QFile::encodeName(settings_.KnownHostsFile);
  const QByteArray global = settings_.GlobalKnownHostsFile.isEmpty()
                                ? QByteArrayLiteral("/dev/null")
                                : QFile::encodeName(settings_.GlobalKnownHostsFile);
  ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, known.constData());
  ssh_options_set(ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, global.constData());

  const QString where = Endpoint(settings_.Host, settings_.Port);
  if (ssh_connect(ssh) != SSH_OK) {
    throw SftpException(
        QStringLiteral("Could not connect to %1: %2").arg(where, session->SshError()));
  }

  // The host key, before anything of the user goes out.
  ssh_key server_key = nullptr;
  if (ssh_get_server_publickey(ssh, &server_key) != SSH_OK) {
    throw SftpException(QStringLiteral("%1 sent no host key").arg(where));
  }
  unsigned char* digest = nullptr;
  size_t digest_length = 0;
  QString fingerprint;
  if (ssh_get_publickey_hash(server_key, SSH_PUBLICKEY_HASH_SHA256, &digest, &digest_length) == 0) {
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, digest, digest_length);
    if (text) fingerprint = QString::fromLatin1(text);
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&digest);
  }
  ssh_key_free(server_key);
  const ssh_known_hosts_e state = ssh_session_is_known_server(ssh);
  if (state != SSH_KNOWN_HOSTS_OK) {
    SftpHostKey key;
    key.Host = settings_.Host;
    key.Port = settings_.Port;
    key.Fingerprint = fingerprint;
    key.Changed = state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER;
    char* entry = nullptr;
    if (ssh_session_export_known_hosts_entry(ssh, &entry) == SSH_OK && entry) {
      key.KnownHostsEntry = QByteArray(entry).trimmed();
    }
    ssh_string_free_char(entry);
    const QString message =
        key.Changed ? QStringLiteral(
                          "The host key of %1 has changed (it is now %2). The connection was "
                          "refused: someone may be intercepting it.")
                          .arg(where, fingerprint)
                    : QStringLiteral(
                          "The host key of %1 is not trusted yet (%2). Check the fingerprint "
                          "with the server's administrator before trusting it.")
                          .arg(where, fingerprint);
    throw SftpException(message, key);
  }

  int authenticated = SSH_AUTH_DENIED;
  if (!settings_.IdentityFile.isEmpty()) {
    ssh_key private_key = nullptr;
    if (ssh_pki_import_privkey_file(QFile::encodeName(settings_.IdentityFile).constData(), nullptr,
                                    nullptr, nullptr, &private_key) != SSH_OK) {
      throw SftpException(QStringLiteral("Could not read the private key ") +
                          settings_.IdentityFile);
    }
    authenticated = ssh_userauth_publickey(ssh, nullptr, private_key);
    ssh_key_free(private_key);
  } else {
    authenticated = ssh_userauth_password(ssh, nullptr, settings_.Password.toUtf8().constData());
  }
  if (authenticated != SSH_AUTH_SUCCESS) {
    throw SftpException(QStringLiteral("Authentication as %1 on %2 failed: %3")
                            .arg(settings_.User, where, session->SshError()));
  }

  session->sftp = sftp_new(ssh);
  if (!session->sftp) {
    throw SftpException(
        QStringLiteral("Could not open SFTP on %1: %2").arg(where, session->SshError()));
  }
  if (sftp_init(session->sftp) != SSH_OK) {
    throw SftpException(QStringLiteral("Could not start SFTP on %1: %2")
                            .arg(where, SftpErrorText(sftp_get_error(session->sftp))));
  }
  session_ = std::move(session);
}

void SftpClient::ThrowFileError(const QString& action, const QString& path) {
  QString reason;
  if (session_ && session_->sftp) {
    const int code = sftp_get_error(session_->sftp);
    reason = code == SSH_FX_OK ? session_->SshError() : SftpErrorText(code);
  } else {
    reason = QStringLiteral("Not connected");
  }
  throw SftpException(QStringLiteral("%1 %2 failed: %3").arg(action, path, reason));
}

bool SftpClient::Exists(const QString& path) {
  if (!session_) throw SftpException(QStringLiteral("Not connected"));
  sftp_attributes attributes = sftp_stat(session_->sftp, path.toUtf8().constData());
  if (attributes) {
    sftp_attributes_free(attributes);
    return true;
  }
  const int code = sftp_get_error(session_->sftp);
  if (code == SSH_FX_NO_SUCH_FILE) return false;
  ThrowFileError(QStringLiteral("Checking"), path);
}

std::vector<SftpEntry> SftpClient::ListDirectory(const QString& path) {
  if (!session_) throw SftpException(QStringLiteral("Not connected"));
  sftp_dir dir = sftp_opendir(session_->sftp, path.toUtf8().constData());
  if (!dir) ThrowFileError(QStringLiteral("Listing"), path);
  std::vector<SftpEntry> entries;
  while (sftp_attributes attributes = sftp_readdir(session_->sftp, dir)) {
    SftpEntry entry;
    entry.Name = QString::fromUtf8(attributes->name ? attributes->name : "");
    entry.FullPath = JoinPath(path, entry.Name);
    entry.IsDirectory = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
    entry.Size = static_cast<qint64>(attributes->size);
    entry.LastWriteTime =
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(attributes->mtime), Qt::LocalTime);
    entries.push_back(std::move(entry));
    sftp_attributes_free(attributes);
  }
  const bool complete = sftp_dir_eof(dir);
  sftp_closedir(dir);
  if (!complete) ThrowFileError(QStringLiteral("Listing"), path);
  return entries;
}

void SftpClient::CreateDirectory(const QString& path) {
  if (!session_) throw SftpException(QStringLiteral("Not connected"));
  if (sftp_mkdir(session_->sftp, path.toUtf8().constData(), 0755) != SSH_OK) {
    ThrowFileError(QStringLiteral("Creating"), path);
  }
}

QByteArray SftpClient::ReadAllBytes(const QString& path) {
  if (!session_) throw SftpException(QStringLiteral("Not connected"));
  sftp_file file = sftp_open(session_->sftp, path.toUtf8().constData(), O_RDONLY, 0);
  if (!file) ThrowFileError(QStringLiteral("Reading"), path);
  QByteArray bytes;
  QByteArray block(kBlockSize, Qt::Uninitialized);
  for (;;) {
    const ssize_t read = sftp_read(file, block.data(), static_cast<size_t>(block.size()));
    if (read == 0) break;
    if (read < 0) {
      sftp_close(file);
      ThrowFileError(QStringLiteral("Reading"), path);
    }
    bytes.append(block.constData(), read);
  }
  sftp_close(file);
  return bytes;
}

void SftpClient::WriteFile(const QString& path, QIODevice& content) {
  if (!session_) throw SftpException(QStringLiteral("Not connected"));
  sftp_file file = sftp_open(session_->sftp, path.toUtf8().constData(),
                             O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  if (!file) ThrowFileError(QStringLiteral("Writing"), path);
  QByteArray block(kBlockSize, Qt::Uninitialized);
  for (;;) {
    const qint64 read = content.read(block.data(), block.size());
    if (read < 0) {
      sftp_close(file);
      throw SftpException(
          QStringLiteral("Reading the content for %1 failed: %2").arg(path, content.errorString()));
    }
    if (read == 0) break;
    qint64 written = 0;
    while (written < read) {
      const ssize_t sent =
          sftp_write(file, block.constData() + written, static_cast<size_t>(read - written));
      if (sent <= 0) {
        sftp_close(file);
        ThrowFileError(QStringLiteral("Writing"), path);
      }
      written += sent;
    }
  }
  if (sftp_close(file) != SSH_NO_ERROR) ThrowFileError(QStringLiteral("Writing"), path);
}

void SftpClient::DeleteFile(const QString& path) {
  if (!session_) throw SftpException(QStringLiteral("Not connected"));
  if (sftp_unlink(session_->sftp, path.toUtf8().constData()) != SSH_OK) {
    ThrowFileError(QStringLiteral("Deleting"), path);
  }
}

void SftpClient::TrustHostKey(const QString& known_hosts_file, const SftpHostKey& key) {
  if (key.Changed) {
    throw SftpException(QStringLiteral("A changed host key cannot be trusted here: remove the old "
                                       "key of %1 from %2 first.")
                            .arg(Endpoint(key.Host, key.Port), known_hosts_file));
  }
  if (key.KnownHostsEntry.isEmpty() || key.KnownHostsEntry.contains('\n')) {
    throw SftpException(QStringLiteral("The host key has no usable known-hosts entry"));
  }
  const QFileInfo info(known_hosts_file);
  if (!QDir().mkpath(info.absolutePath())) {
    throw SftpException(QStringLiteral("Could not create ") + info.absolutePath());
  }
  QFile file(known_hosts_file);
  if (!file.open(QIODevice::Append)) {
    throw SftpException(QStringLiteral("Could not write ") + known_hosts_file +
                        QStringLiteral(": ") + file.errorString());
  }
  // A file that does not end its last line would glue the new entry to it.
  if (file.size() > 0) {
    QFile reader(known_hosts_file);
    if (reader.open(QIODevice::ReadOnly) && reader.seek(file.size() - 1) &&
        reader.read(1) != "\n") {
      file.write("\n");
    }
  }
  if (file.write(key.KnownHostsEntry + '\n') < 0 || !file.flush()) {
    throw SftpException(QStringLiteral("Could not write ") + known_hosts_file +
                        QStringLiteral(": ") + file.errorString());
  }
}

}  // namespace quintavel
