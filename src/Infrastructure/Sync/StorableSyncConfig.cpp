#include "Infrastructure/Sync/StorableSyncConfig.h"

#include <utility>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Git/GitRemoteAddress.h"

namespace quintavel {

namespace {

// Gathers the secrets of one configuration, and the first refusal.
class Storing {
 public:
  explicit Storing(QString id) : id_(std::move(id)) {}

  // The key of a secret: the remote's own, or the shared one of a remote without id.
  QString Key(QString (*own)(QStringView), const char* shared) const {
    return id_.isEmpty() ? QString::fromLatin1(shared) : own(id_);
  }
  void Keep(QString key, const QString& value) {
    if (value.isEmpty()) return;
    for (const SecretToKeep& kept : secrets_) {
      if (kept.Key == key) return;
    }
    secrets_.push_back(SecretToKeep{std::move(key), value});
  }
  void Refuse(const char* field, const QString& why) {
    if (refusal_) return;
    refusal_ = Error{ErrorCode::SyncConfigRepo::Save,
                     QStringLiteral("The %1 %2. Enter it without that; a token or password goes "
                                    "in the remote's own field.")
                         .arg(QLatin1String(field), why)};
  }
  bool Refused() const { return refusal_.has_value(); }

  // An address whose secret (a password, a token) is the remote's token.
  QString Address(const char* field, const QString& address, QString token_key) {
    const git::StorableAddress storable = git::ToStorableAddress(address);
    if (storable.Refusal) {
      Refuse(field, *storable.Refusal);
      return address;
    }
    if (storable.Secret) Keep(std::move(token_key), *storable.Secret);
    return storable.Address;
  }
  // An address that carries no secret of its own: one written into it has nowhere to go.
  QString PlainAddress(const char* field, const QString& address) {
    const git::StorableAddress storable = git::ToStorableAddress(address);
    if (storable.Refusal) {
      Refuse(field, *storable.Refusal);
      return address;
    }
    if (storable.Secret) Refuse(field, QStringLiteral("holds a password or token"));
    return storable.Address;
  }
  // A file store's address, whose whole login (user and password) lives in the secret store.
  QString LoginAddress(const char* field, const QString& address, QString user_key,
                       QString password_key) {
    const git::StorableAddress storable = git::ToStorableAddress(address);
    if (storable.Refusal) {
      Refuse(field, *storable.Refusal);
      return address;
    }
    Keep(std::move(user_key), storable.LoginUser);
    const QString password =
        storable.LoginPassword.isEmpty() && storable.Secret != storable.LoginUser
            ? storable.Secret.value_or(QString())
            : storable.LoginPassword;
    Keep(std::move(password_key), password);
    return storable.AddressWithoutUser;
  }
  // A repository path on a forge ("owner/name", groups included); a credential parameter after
  // it is the remote's token.
  QString Repo(const QString& repo, QString token_key) {
    const git::StorableAddress storable =
        git::ToStorableAddress(QStringLiteral("https://repo.invalid/") + repo.trimmed());
    if (storable.Refusal) {
      Refuse("repository", *storable.Refusal);
      return repo;
    }
    const QString path = storable.Address.mid(QStringLiteral("https://repo.invalid/").size());
    if (!IsName(path, u"/")) {
      Refuse("repository", QStringLiteral("holds characters a repository path does not"));
      return repo;
    }
    if (storable.Secret) Keep(std::move(token_key), *storable.Secret);
    return path;
  }
  // A folder or key prefix on a file store.
  QString Path(const char* field, const QString& path) {
    for (const QChar c : path) {
      if (c == u'?' || c == u'#' || c.unicode() < 0x20 || c.unicode() == 0x7f) {
        Refuse(field, QStringLiteral("holds \"?\", \"#\" or a control character, which may carry "
                                     "a secret and are not kept in the settings"));
        return path;
      }
    }
    for (const QStringView segment : QStringView(path).split(u'/')) {
      if (git::LooksLikeToken(segment)) {
        Refuse(field, QStringLiteral("holds what looks like a token"));
        return path;
      }
    }
    return path;
  }
  // A bucket or region name.
  QString Name(const char* field, const QString& name) {
    if (!IsName(name, u"")) Refuse(field, QStringLiteral("holds characters a name does not"));
    return name;
  }

  std::vector<SecretToKeep> TakeSecrets() { return std::move(secrets_); }
  std::optional<Error> TakeRefusal() { return std::move(refusal_); }

 private:
  static bool IsName(QStringView text, QStringView also) {
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                         (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-';
      if (!plain && !also.contains(c)) return false;
    }
    return true;
  }

  QString id_;
  std::vector<SecretToKeep> secrets_;
  std::optional<Error> refusal_;
};

// The SFTP host field: a host name, perhaps written as "user:password@host" or
// "sftp://user:password@host:port"; only the host is kept, the user goes to the user name field
// when that is blank, the port to the port field when that is unset, the password to the secret
// store.
void StoreSftp(SftpSyncConfig& sftp, Storing& storing) {
  const QString host = sftp.Host.Value.trimmed();
  if (!host.isEmpty()) {
    const bool has_scheme = host.contains(QStringLiteral("://"));
    const git::StorableAddress storable =
        git::ToStorableAddress(has_scheme ? host : QStringLiteral("sftp://") + host);
    const QString start = storable.AddressWithoutUser.left(
        storable.AddressWithoutUser.indexOf(QStringLiteral("://")) + 3);
    const QString rest = storable.AddressWithoutUser.mid(start.size());
    if (storable.Refusal) {
      storing.Refuse("SFTP host", *storable.Refusal);
    } else if (start != QStringLiteral("sftp://") && start != QStringLiteral("ssh://")) {
      storing.Refuse("SFTP host", QStringLiteral("is no SFTP address"));
    } else if (rest.contains(u'/') && !rest.endsWith(u'/')) {
      storing.Refuse("SFTP host", QStringLiteral("holds a path; enter the path in its own field"));
    } else {
      QString host_and_port = rest;
      if (host_and_port.endsWith(u'/')) host_and_port.chop(1);
      const qsizetype colon = host_and_port.lastIndexOf(u':');
      const bool bracketed = host_and_port.endsWith(u']');
      if (colon > 0 && !bracketed) {
        const int port = host_and_port.mid(colon + 1).toInt();
        if (sftp.Port.Value <= 0 || sftp.Port.Value == 22) sftp.Port.Value = port;
        host_and_port = host_and_port.left(colon);
      }
      sftp.Host.Value = host_and_port;
      if (sftp.Username.Value.isEmpty()) sftp.Username.Value = storable.LoginUser;
      // The user part of an SFTP address is its user name, whatever it looks like.
      const QString password = !storable.LoginPassword.isEmpty() ? storable.LoginPassword
                               : storable.Secret != storable.LoginUser
                                   ? storable.Secret.value_or(QString())
                                   : QString();
      storing.Keep(storing.Key(&SyncCredentialKeys::SftpPassword, "sync_sftp_password"), password);
    }
  }
  // A password typed after the user name ("me:secret") goes to the secret store.
  const qsizetype colon = sftp.Username.Value.indexOf(u':');
  if (colon >= 0) {
    storing.Keep(storing.Key(&SyncCredentialKeys::SftpPassword, "sync_sftp_password"),
                 sftp.Username.Value.mid(colon + 1));
    sftp.Username.Value = sftp.Username.Value.left(colon);
  }
  for (const QChar c : sftp.Username.Value) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
      storing.Refuse("SFTP user name", QStringLiteral("holds a control character"));
    }
  }
  sftp.Path.Value = storing.Path("SFTP path", sftp.Path.Value);
}

}  // namespace

StorableSyncConfig ToStorableSyncConfig(const SyncConfig& config) {
  Storing storing(config.Id());
  const QString pat_key = storing.Key(&SyncCredentialKeys::Pat, "sync_pat");
  SyncConfig stored = std::visit(
      [&](auto kind) -> SyncConfig {
        using Kind = std::decay_t<decltype(kind)>;
        if (kind.CorsProxyUrl && !kind.CorsProxyUrl->trimmed().isEmpty()) {
          kind.CorsProxyUrl = storing.PlainAddress("CORS proxy address", *kind.CorsProxyUrl);
        }
        if constexpr (std::is_same_v<Kind, GitHubSyncConfig>) {
          kind.Repo.Value = storing.Repo(kind.Repo.Value, pat_key);
        } else if constexpr (std::is_same_v<Kind, GitLabSyncConfig> ||
                             std::is_same_v<Kind, GiteaSyncConfig>) {
          const char* field = std::is_same_v<Kind, GitLabSyncConfig> ? "GitLab server address"
                                                                     : "Gitea server address";
          kind.Server.Value = storing.Address(field, kind.Server.Value, pat_key);
          kind.Repo.Value = storing.Repo(kind.Repo.Value, pat_key);
        } else if constexpr (std::is_same_v<Kind, GenericGitSyncConfig>) {
          kind.RemoteUrl.Value = storing.Address("remote address", kind.RemoteUrl.Value, pat_key);
        } else if constexpr (std::is_same_v<Kind, S3SyncConfig>) {
          kind.Endpoint.Value = storing.LoginAddress(
              "S3 endpoint", kind.Endpoint.Value,
              storing.Key(&SyncCredentialKeys::S3AccessKey, "sync_s3_access_key"),
              storing.Key(&SyncCredentialKeys::S3SecretKey, "sync_s3_secret_key"));
          kind.Bucket.Value = storing.Name("S3 bucket", kind.Bucket.Value);
          kind.Region.Value = storing.Name("S3 region", kind.Region.Value);
          kind.Prefix.Value = storing.Path("S3 prefix", kind.Prefix.Value);
        } else if constexpr (std::is_same_v<Kind, WebDavSyncConfig>) {
          kind.Server.Value = storing.LoginAddress(
              "WebDAV server address", kind.Server.Value,
              storing.Key(&SyncCredentialKeys::WebDavUsername, "sync_webdav_username"),
              storing.Key(&SyncCredentialKeys::WebDavPassword, "sync_webdav_password"));
          kind.Path.Value = storing.Path("WebDAV path", kind.Path.Value);
        } else if constexpr (std::is_same_v<Kind, SftpSyncConfig>) {
          StoreSftp(kind, storing);
        } else if constexpr (std::is_same_v<Kind, DropboxSyncConfig>) {
          kind.Path.Value = storing.Path("Dropbox path", kind.Path.Value);
        }
        return kind;
      },
      config.Value());
  if (storing.Refused()) return StorableSyncConfig{config, {}, storing.TakeRefusal()};
  return StorableSyncConfig{std::move(stored), storing.TakeSecrets(), std::nullopt};
}

Result<std::vector<SyncConfig>> StorableRemotes(std::vector<SyncConfig> remotes) {
  std::vector<SyncConfig> stored;
  stored.reserve(remotes.size());
  for (const SyncConfig& remote : remotes) {
    StorableSyncConfig storable = ToStorableSyncConfig(remote);
    if (storable.Refusal) return *storable.Refusal;
    if (!storable.Secrets.empty()) {
      return Error{ErrorCode::SyncConfigRepo::Save,
                   QStringLiteral("A remote's settings still hold a password or token; they "
                                  "were not saved.")};
    }
    stored.push_back(std::move(storable.Config));
  }
  return stored;
}

}  // namespace quintavel
