#include "Infrastructure/Sync/Remotes/GiteaForgeRemote.h"

#include "Infrastructure/Sync/Auth/GiteaOAuth.h"

namespace quintavel {

QCoro::Task<Result<>> GiteaForgeRemote::InitializeAsync(SyncConfig config,
                                                        CancellationToken cancel) {
  if (const auto* gitea = config.As<GiteaSyncConfig>()) {
    server_ = TrimEndSlashes(gitea->Server.Value);
    repository_path_ = gitea->Repo.Value;
  }
  Result<> initialized = co_await GitForgeRemoteBase::InitializeAsync(std::move(config), cancel);
  co_return initialized;
}

QString GiteaForgeRemote::GetGitCloneUrl() const {
  return server_ + u'/' + repository_path_ + QStringLiteral(".git");
}

QString GiteaForgeRemote::GetGitUsername() const {
  return IsOAuth() ? QStringLiteral("oauth2") : QStringLiteral("pat");
}

std::optional<GitForgeRemoteBase::AuthHeader> GiteaForgeRemote::GetAuthHeader() const {
  if (IsOAuth()) return AuthHeader{"Bearer", AccessToken().toUtf8()};
  return AuthHeader{"Basic",
                    (QStringLiteral("x-access-token:") + AccessToken()).toUtf8().toBase64()};
}

QUrl GiteaForgeRemote::ApiUrl(const QString& path) const {
  return ToUrl(server_ + QStringLiteral("/api/v1") + path);
}

QUrl GiteaForgeRemote::ContentsUrl(const QString& path) const {
  return ApiUrl(QStringLiteral("/repos/") + EncodePath(repository_path_) +
                QStringLiteral("/contents/") + EncodePath(path));
}

std::optional<QString> GiteaForgeRemote::RefreshClientId(const SyncConfig& config) const {
  const auto* gitea = config.As<GiteaSyncConfig>();
  if (!gitea) return std::nullopt;
  // No built-in client id: an application registered on this very server is needed.
  return gitea->OAuthClientId.value_or(QString());
}

QCoro::Task<std::optional<OAuthTokenResult>> GiteaForgeRemote::RefreshGrantAsync(
    std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
    CancellationToken cancel) const {
  return GiteaOAuth::RefreshTokenAsync(std::move(client), server_, std::move(client_id),
                                       std::move(refresh_token), std::move(cancel));
}

ContentsApiForgeRemote::OperationCodes GiteaForgeRemote::Codes() const {
  return OperationCodes{ErrorCode::Gitea::CreateRepo, ErrorCode::Gitea::ListFiles,
                        ErrorCode::Gitea::Download, ErrorCode::Gitea::Upload,
                        ErrorCode::Gitea::Delete};
}

HttpRequest GiteaForgeRemote::RawFileRequest(const QString& path) const {
  HttpRequest request;
  request.Url = ApiUrl(QStringLiteral("/repos/") + EncodePath(repository_path_) +
                       QStringLiteral("/raw/") + EncodePath(path));
  return request;
}

// Gitea creates with POST and updates with PUT.
QByteArray GiteaForgeRemote::WriteMethod(bool replaces) const { return replaces ? "PUT" : "POST"; }

}  // namespace quintavel
