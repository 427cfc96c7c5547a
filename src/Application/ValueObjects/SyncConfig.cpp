#include "Application/ValueObjects/SyncConfig.h"

#include "Common/TextForm.h"

namespace quintavel {

namespace {
QString ValueText(const char* name, const QString& value) {
  return QLatin1String(name) + QStringLiteral(" { Value = ") + value + QStringLiteral(" }");
}

// "Name { Id = ..., IsGitBacked = ..., CorsProxyUrl = ...", the shared fields first; the caller
// adds the kind's own fields and the closing brace.
template <class Config>
QString SharedFields(const char* name, const Config& config) {
  return QLatin1String(name) + QStringLiteral(" { Id = ") + ToText(config.Id) +
         QStringLiteral(", IsGitBacked = ") + ToText(Config::IsGitBacked) +
         QStringLiteral(", CorsProxyUrl = ") + ToText(config.CorsProxyUrl);
}

QString Field(const char* name, const QString& value) {
  return QStringLiteral(", ") + QLatin1String(name) + QStringLiteral(" = ") + value;
}

constexpr QLatin1String kEnd{" }"};
}  // namespace

QString RepoName::ToString() const { return ValueText("RepoName", Value); }
QString ServerUrl::ToString() const { return ValueText("ServerUrl", Value); }
QString RemotePath::ToString() const { return ValueText("RemotePath", Value); }
QString BucketName::ToString() const { return ValueText("BucketName", Value); }
QString AwsRegion::ToString() const { return ValueText("AwsRegion", Value); }
QString Username::ToString() const { return ValueText("Username", Value); }
QString SftpPort::ToString() const { return ValueText("SftpPort", ToText(Value)); }

QString GitHubSyncConfig::ToString() const {
  return SharedFields("GitHubSyncConfig", *this) + Field("Repo", ToText(Repo)) +
         Field("OAuthClientId", ToText(OAuthClientId)) + kEnd;
}

QString GitLabSyncConfig::ToString() const {
  return SharedFields("GitLabSyncConfig", *this) + Field("Server", ToText(Server)) +
         Field("Repo", ToText(Repo)) + Field("OAuthClientId", ToText(OAuthClientId)) + kEnd;
}

QString GiteaSyncConfig::ToString() const {
  return SharedFields("GiteaSyncConfig", *this) + Field("Server", ToText(Server)) +
         Field("Repo", ToText(Repo)) + Field("OAuthClientId", ToText(OAuthClientId)) + kEnd;
}

QString GenericGitSyncConfig::ToString() const {
  return SharedFields("GenericGitSyncConfig", *this) + Field("RemoteUrl", ToText(RemoteUrl)) + kEnd;
}

QString S3SyncConfig::ToString() const {
  return SharedFields("S3SyncConfig", *this) + Field("Endpoint", ToText(Endpoint)) +
         Field("Bucket", ToText(Bucket)) + Field("Region", ToText(Region)) +
         Field("Prefix", ToText(Prefix)) + kEnd;
}

QString WebDavSyncConfig::ToString() const {
  return SharedFields("WebDavSyncConfig", *this) + Field("Server", ToText(Server)) +
         Field("Path", ToText(Path)) + kEnd;
}

QString SftpSyncConfig::ToString() const {
  return SharedFields("SftpSyncConfig", *this) + Field("Host", ToText(Host)) +
         Field("Port", ToText(Port)) + Field("Path", ToText(Path)) +
         Field("Username", ToText(Username)) + kEnd;
}

QString DropboxSyncConfig::ToString() const {
  return SharedFields("DropboxSyncConfig", *this) + Field("Path", ToText(Path)) + kEnd;
}

const QString& SyncConfig::Id() const noexcept {
  return std::visit([](const auto& config) -> const QString& { return config.Id; }, case_);
}

const std::optional<QString>& SyncConfig::CorsProxyUrl() const noexcept {
  return std::visit(
      [](const auto& config) -> const std::optional<QString>& { return config.CorsProxyUrl; },
      case_);
}

bool SyncConfig::IsGitBacked() const noexcept {
  return std::visit([](const auto& config) { return std::decay_t<decltype(config)>::IsGitBacked; },
                    case_);
}

QLatin1String SyncConfig::Tag() const noexcept {
  return std::visit([](const auto& config) { return std::decay_t<decltype(config)>::kTag; }, case_);
}

QString SyncConfig::ToString() const {
  return std::visit([](const auto& config) { return config.ToString(); }, case_);
}

}  // namespace quintavel
