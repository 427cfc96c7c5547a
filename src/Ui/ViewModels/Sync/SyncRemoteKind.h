#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Application/ValueObjects/SyncConfig.h"

namespace quintavel {

// What a remote card's fields hold, as a kind reads them to make its settings.
struct SyncRemoteFields {
  QString ServerUrl{};
  QString RepoName{};
  // As typed; a blank path stands for the kind's watermark.
  QString RemotePath{};
  QString BucketName{};
  QString AwsRegion{};
  QString Username{};
  int SftpPort = 22;
  std::optional<QString> CorsProxyUrl{};
  std::optional<QString> OAuthClientId{};
};

// What a kind's stored settings put back into the card's fields; a field the kind does not
// have is left as it is.
struct SyncRemoteLoadedFields {
  std::optional<QString> ServerUrl{};
  std::optional<QString> RepoName{};
  std::optional<QString> OAuthClientId{};
  std::optional<QString> BucketName{};
  std::optional<QString> AwsRegion{};
  std::optional<QString> RemotePath{};
  std::optional<int> SftpPort{};
  std::optional<QString> Username{};
};

// One kind of remote as the remote card shows it: the fields it asks for with their labels and
// hints, its one-line summary, and the settings it makes of the fields (and reads back). One
// object per kind; a card with no kind (or an unknown one) uses None().
class SyncRemoteKind {
 public:
  virtual ~SyncRemoteKind() = default;

  // The card's choices in order ("GitHub", "GitLab", ... "Dropbox").
  static const QStringList& Names();
  // The kind named `name`; None() for no name or an unknown one.
  static const SyncRemoteKind& Find(const std::optional<QString>& name);
  // The kind of stored settings.
  static const SyncRemoteKind& Of(const SyncConfig& config);
  static const SyncRemoteKind& None();

  bool IsNone() const { return name_.isEmpty(); }
  const QString& Name() const { return name_; }

  // The fields the card shows. The token is a personal access token or a password, hidden while
  // a forge signs in with OAuth; a forge offers OAuth sign-in.
  virtual bool HasServerUrl() const { return false; }
  virtual bool HasRepoName() const { return false; }
  virtual bool HasRemotePath() const { return false; }
  virtual bool HasBucket() const { return false; }
  virtual bool HasUsername() const { return false; }
  virtual bool HasSftpPort() const { return false; }
  virtual bool HasToken() const { return false; }
  virtual bool IsForge() const { return false; }
  virtual bool HasOAuthClientId() const { return false; }
  virtual bool HasDropboxSignIn() const { return false; }

  virtual QString ServerUrlLabel() const { return QStringLiteral("Server URL:"); }
  virtual QString ServerUrlWatermark() const { return QStringLiteral("https://..."); }
  virtual QString TokenLabel() const { return QStringLiteral("PAT:"); }
  virtual QString TokenWatermark() const { return QStringLiteral("Personal access token"); }
  // What the token needs, for a token that is not a password.
  virtual std::optional<QString> TokenHint() const { return std::nullopt; }
  virtual QString RemotePathLabel() const { return QStringLiteral("Path:"); }
  virtual QString RemotePathWatermark() const { return QStringLiteral("/quintavel"); }

  // The path the settings get: the typed one, or the watermark for a blank one.
  QString EffectiveRemotePath(const QString& typed) const;
  // "<kind> - <what it syncs with>", or "... - not configured" while that is blank.
  QString Summary(const SyncRemoteFields& fields) const;
  // The settings the fields give, without an id; none for None().
  virtual std::optional<SyncConfig> Build(const SyncRemoteFields& fields) const;
  // The first part of a new remote's id ("github").
  virtual QString IdPrefix() const { return QString(); }
  // What `config` (of this kind) puts into the card's fields.
  virtual SyncRemoteLoadedFields Load(const SyncConfig& config) const;

 protected:
  explicit SyncRemoteKind(QString name) : name_(std::move(name)) {}
  // The summary's start and what follows it.
  virtual QString SummaryPrefix() const { return name_ + QStringLiteral(" - "); }
  virtual QString SummarySubject(const SyncRemoteFields& fields) const;

 private:
  QString name_;
};

}  // namespace quintavel
