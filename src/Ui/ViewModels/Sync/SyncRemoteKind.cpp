/*
 * Describes each kind of sync remote as one constant object: which fields the remote card shows,
 * with what labels and hints, and how those fields become stored settings and come back again.
 * Small classes override only what differs from the defaults in SyncRemoteKind, and the forges and
 * the file servers each share a base. Callers get references to the objects through Find (by the
 * shown name), Of (by the type of the stored settings) or None. Build goes from fields to settings
 * without setting an id, and Load goes the other way. A new kind needs an object, a place in
 * kKinds and a branch in Of.
 */
#include "Ui/ViewModels/Sync/SyncRemoteKind.h"

#include <array>

namespace quintavel {

namespace {

// Spaces count as blank here, but callers use the original text: EffectiveRemotePath(" /a ")
// returns it with its spaces.
bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Stands in for "no kind chosen", so callers never have to test for null. It overrides nothing:
// the base defaults show no fields and build no settings.
class NoKind final : public SyncRemoteKind {
 public:
  // The empty name is what makes IsNone() true, so every other kind must pass a name that is not
  // empty.
  NoKind() : SyncRemoteKind(QString()) {}
};

// GitHub, GitLab and Gitea: a repository on a forge, a personal access token or OAuth sign-in.
class ForgeKind : public SyncRemoteKind {
 public:
  using SyncRemoteKind::SyncRemoteKind;
  bool HasRepoName() const override { return true; }
  bool HasToken() const override { return true; }
  bool IsForge() const override { return true; }

 protected:
  QString SummarySubject(const SyncRemoteFields& fields) const override { return fields.RepoName; }
};

class GitHubKind final : public ForgeKind {
 public:
  GitHubKind() : ForgeKind(QStringLiteral("GitHub")) {}
  std::optional<QString> TokenHint() const override {
    return QStringLiteral("Requires repo scope (classic) or Contents read+write (fine-grained)");
  }
  // The client id is copied although this kind leaves HasOAuthClientId false; Load hands it back
  // too, so a stored id can pass through the card's fields unchanged.
  std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const override {
    return GitHubSyncConfig{.CorsProxyUrl = fields.CorsProxyUrl,
                            .Repo = {fields.RepoName},
                            .OAuthClientId = fields.OAuthClientId};
  }
  QString IdPrefix() const override { return QStringLiteral("github"); }
  SyncRemoteLoadedFields Load(const SyncConfig& config) const override {
    // As<> gives a pointer that is not checked here, so the configuration must hold this kind's
    // type. Of(config).Load(config) meets that, because Of picks the kind by the same test. The
    // other Load overrides rely on it as well.
    const auto& github = *config.As<GitHubSyncConfig>();
    return {.RepoName = github.Repo.Value, .OAuthClientId = github.OAuthClientId};
  }
};

// A forge on a server of the user's choice, with an OAuth application of the user's own.
template <class Config>
class HostedForgeKind final : public ForgeKind {
 public:
  // Four strings in a row: the compiler cannot notice two of them swapped, so check the order at
  // kGitLab and kGitea when editing.
  HostedForgeKind(QString name, QString watermark, QString hint, QString id_prefix)
      : ForgeKind(std::move(name)),
        watermark_(std::move(watermark)),
        hint_(std::move(hint)),
        id_prefix_(std::move(id_prefix)) {}
  bool HasServerUrl() const override { return true; }
  bool HasOAuthClientId() const override { return true; }
  QString ServerUrlWatermark() const override { return watermark_; }
  std::optional<QString> TokenHint() const override { return hint_; }
  std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const override {
    // Config must be an aggregate with these four members declared in this order, since designated
    // initialisers have to follow the order of declaration. A forge whose settings differ needs a
    // class of its own, as GitHub has.
    return Config{.CorsProxyUrl = fields.CorsProxyUrl,
                  .Server = {fields.ServerUrl},
                  .Repo = {fields.RepoName},
                  .OAuthClientId = fields.OAuthClientId};
  }
  QString IdPrefix() const override { return id_prefix_; }
  SyncRemoteLoadedFields Load(const SyncConfig& config) const override {
    const auto& forge = *config.As<Config>();
    return {.ServerUrl = forge.Server.Value,
            .RepoName = forge.Repo.Value,
            .OAuthClientId = forge.OAuthClientId};
  }

 private:
  QString watermark_;
  QString hint_;
  QString id_prefix_;
};

class GenericGitKind final : public SyncRemoteKind {
 public:
  GenericGitKind() : SyncRemoteKind(QStringLiteral("Generic Git")) {}
  bool HasServerUrl() const override { return true; }
  bool HasToken() const override { return true; }
  QString ServerUrlLabel() const override { return QStringLiteral("Remote URL:"); }
  QString ServerUrlWatermark() const override {
    // An example for the empty field only. Unlike the remote path's watermark, it is not put into
    // the settings when the field is blank.
    return QStringLiteral("https://git.example.com/user/journal.git");
  }
  std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const override {
    return GenericGitSyncConfig{.CorsProxyUrl = fields.CorsProxyUrl,
                                .RemoteUrl = {fields.ServerUrl}};
  }
  QString IdPrefix() const override { return QStringLiteral("genericgit"); }
  SyncRemoteLoadedFields Load(const SyncConfig& config) const override {
    return {.ServerUrl = config.As<GenericGitSyncConfig>()->RemoteUrl.Value};
  }

 protected:
  QString SummaryPrefix() const override { return QStringLiteral("Git - "); }
  QString SummarySubject(const SyncRemoteFields& fields) const override { return fields.ServerUrl; }
};

class S3Kind final : public SyncRemoteKind {
 public:
  S3Kind() : SyncRemoteKind(QStringLiteral("S3")) {}
  bool HasServerUrl() const override { return true; }
  bool HasRemotePath() const override { return true; }
  bool HasBucket() const override { return true; }
  QString ServerUrlLabel() const override { return QStringLiteral("Endpoint:"); }
  QString ServerUrlWatermark() const override { return QStringLiteral("https://s3.amazonaws.com"); }
  QString RemotePathLabel() const override { return QStringLiteral("Prefix:"); }
  QString RemotePathWatermark() const override { return QStringLiteral("journals/myjournal"); }
  std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const override {
    // The typed path is stored as the key prefix. A blank one becomes "journals/myjournal", so
    // changing that watermark also changes where remotes with a blank prefix are stored.
    return S3SyncConfig{.CorsProxyUrl = fields.CorsProxyUrl,
                        .Endpoint = {fields.ServerUrl},
                        .Bucket = {fields.BucketName},
                        .Region = {fields.AwsRegion},
                        .Prefix = {EffectiveRemotePath(fields.RemotePath)}};
  }
  QString IdPrefix() const override { return QStringLiteral("s3"); }
  SyncRemoteLoadedFields Load(const SyncConfig& config) const override {
    const auto& s3 = *config.As<S3SyncConfig>();
    // The initialisers follow the declaration order in SyncRemoteLoadedFields, which is why
    // RemotePath comes after AwsRegion and not next to ServerUrl.
    return {.ServerUrl = s3.Endpoint.Value,
            .BucketName = s3.Bucket.Value,
            .AwsRegion = s3.Region.Value,
            .RemotePath = s3.Prefix.Value};
  }

 protected:
  QString SummarySubject(const SyncRemoteFields& fields) const override {
    return fields.BucketName;
  }
};

// WebDAV and SFTP: a folder on a server, signed in to with a user name and password.
class FileServerKind : public SyncRemoteKind {
 public:
  using SyncRemoteKind::SyncRemoteKind;
  bool HasServerUrl() const override { return true; }
  bool HasRemotePath() const override { return true; }
  bool HasUsername() const override { return true; }
  bool HasToken() const override { return true; }
  QString TokenLabel() const override { return QStringLiteral("Password:"); }
  QString TokenWatermark() const override { return QStringLiteral("Password"); }

 protected:
  QString SummarySubject(const SyncRemoteFields& fields) const override { return fields.ServerUrl; }
};

class WebDavKind final : public FileServerKind {
 public:
  WebDavKind() : FileServerKind(QStringLiteral("WebDAV")) {}
  std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const override {
    // No user name goes into these settings, unlike SFTP's, so Load has none to return and leaves
    // the card's user name as it is.
    return WebDavSyncConfig{.CorsProxyUrl = fields.CorsProxyUrl,
                            .Server = {fields.ServerUrl},
                            .Path = {EffectiveRemotePath(fields.RemotePath)}};
  }
  QString IdPrefix() const override { return QStringLiteral("webdav"); }
  SyncRemoteLoadedFields Load(const SyncConfig& config) const override {
    const auto& dav = *config.As<WebDavSyncConfig>();
    // After a blank path was built, this returns "/quintavel", the default that Build filled in,
    // and not a blank.
    return {.ServerUrl = dav.Server.Value, .RemotePath = dav.Path.Value};
  }
};

class SftpKind final : public FileServerKind {
 public:
  SftpKind() : FileServerKind(QStringLiteral("SFTP")) {}
  bool HasSftpPort() const override { return true; }
  QString ServerUrlLabel() const override { return QStringLiteral("Host:"); }
  QString ServerUrlWatermark() const override { return QStringLiteral("ssh.example.com"); }
  std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const override {
    // The card's server field serves as the host here, so ServerUrl holds a name such as
    // "ssh.example.com" and no URL. The port travels separately and starts at 22 in
    // SyncRemoteFields.
    return SftpSyncConfig{.CorsProxyUrl = fields.CorsProxyUrl,
                          .Host = {fields.ServerUrl},
                          .Port = {fields.SftpPort},
                          .Path = {EffectiveRemotePath(fields.RemotePath)},
                          .Username = {fields.Username}};
  }
  QString IdPrefix() const override { return QStringLiteral("sftp"); }
  SyncRemoteLoadedFields Load(const SyncConfig& config) const override {
    const auto& sftp = *config.As<SftpSyncConfig>();
    return {.ServerUrl = sftp.Host.Value,
            .RemotePath = sftp.Path.Value,
            .SftpPort = sftp.Port.Value,
            .Username = sftp.Username.Value};
  }
};

class DropboxKind final : public SyncRemoteKind {
 public:
  DropboxKind() : SyncRemoteKind(QStringLiteral("Dropbox")) {}
  bool HasRemotePath() const override { return true; }
  bool HasDropboxSignIn() const override { return true; }
  QString RemotePathWatermark() const override { return QStringLiteral("/Apps/Quintavel"); }
  std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const override {
    return DropboxSyncConfig{.CorsProxyUrl = fields.CorsProxyUrl,
                             .Path = {EffectiveRemotePath(fields.RemotePath)}};
  }
  QString IdPrefix() const override { return QStringLiteral("dropbox"); }
  SyncRemoteLoadedFields Load(const SyncConfig& config) const override {
    return {.RemotePath = config.As<DropboxSyncConfig>()->Path.Value};
  }

 protected:
  QString SummarySubject(const SyncRemoteFields& fields) const override {
    // The effective path is never blank, so a Dropbox summary never says "not configured": with
    // nothing typed it is "Dropbox - /Apps/Quintavel".
    return EffectiveRemotePath(fields.RemotePath);
  }
};

const GitHubKind kGitHub;
const HostedForgeKind<GitLabSyncConfig> kGitLab(QStringLiteral("GitLab"),
                                                QStringLiteral("https://gitlab.com"),
                                                QStringLiteral("Requires api scope"),
                                                QStringLiteral("gitlab"));
const HostedForgeKind<GiteaSyncConfig> kGitea(
    QStringLiteral("Gitea"), QStringLiteral("https://codeberg.org"),
    QStringLiteral("Requires repository read+write permission"), QStringLiteral("gitea"));
const GenericGitKind kGenericGit;
const S3Kind kS3;
const WebDavKind kWebDav;
const SftpKind kSftp;
const DropboxKind kDropbox;
const NoKind kNone;

// The order here is the order of the card's choices. kNone is left out so that it is not offered.
// If the size is raised without adding an entry, the last pointer is null, and Names and Find
// would dereference it.
const std::array<const SyncRemoteKind*, 8> kKinds{&kGitHub, &kGitLab, &kGitea, &kGenericGit,
                                                  &kS3,     &kWebDav, &kSftp,  &kDropbox};

}  // namespace

const QStringList& SyncRemoteKind::Names() {
  // Built on the first call and shared afterwards; the kinds do not change while the program runs.
  static const QStringList names = [] {
    QStringList all;
    for (const SyncRemoteKind* kind : kKinds) all.push_back(kind->Name());
    return all;
  }();
  return names;
}

const SyncRemoteKind& SyncRemoteKind::Find(const std::optional<QString>& name) {
  if (!name) return kNone;
  for (const SyncRemoteKind* kind : kKinds) {
    // The match is exact, including case: "GitHub" is found, while "github", which is an id
    // prefix, gives kNone.
    if (kind->Name() == *name) return *kind;
  }
  return kNone;
}

// Tests the stored type and not a name. A settings type without a branch here falls through to
// kNone, whose Load returns nothing, so its card would stay empty.
const SyncRemoteKind& SyncRemoteKind::Of(const SyncConfig& config) {
  if (config.As<GitHubSyncConfig>()) return kGitHub;
  if (config.As<GitLabSyncConfig>()) return kGitLab;
  if (config.As<GiteaSyncConfig>()) return kGitea;
  if (config.As<GenericGitSyncConfig>()) return kGenericGit;
  if (config.As<S3SyncConfig>()) return kS3;
  if (config.As<WebDavSyncConfig>()) return kWebDav;
  if (config.As<SftpSyncConfig>()) return kSftp;
  if (config.As<DropboxSyncConfig>()) return kDropbox;
  return kNone;
}

const SyncRemoteKind& SyncRemoteKind::None() { return kNone; }

QString SyncRemoteKind::EffectiveRemotePath(const QString& typed) const {
  // RemotePathWatermark is virtual, so the default is the kind's own: a blank path gives
  // "/Apps/Quintavel" for Dropbox and "/quintavel" for WebDAV.
  return IsBlank(typed) ? RemotePathWatermark() : typed;
}

// Joins two parts a kind can override. GitHub with the repository "me/notes" gives "GitHub -
// me/notes", and with a blank one "GitHub - not configured". With no kind the prefix is dropped,
// which leaves just "not configured".
QString SyncRemoteKind::Summary(const SyncRemoteFields& fields) const {
  const QString subject = SummarySubject(fields);
  const QString prefix = IsNone() ? QString() : SummaryPrefix();
  return prefix + (IsBlank(subject) ? QStringLiteral("not configured") : subject);
}

QString SyncRemoteKind::SummarySubject(const SyncRemoteFields&) const { return QString(); }

std::optional<SyncConfig> SyncRemoteKind::Build(const SyncRemoteFields&) const {
  // Tells the caller there is nothing to store; a kind that can be saved has to override this.
  return std::nullopt;
}

SyncRemoteLoadedFields SyncRemoteKind::Load(const SyncConfig&) const { return {}; }

}  // namespace quintavel
