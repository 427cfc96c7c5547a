#include "Infrastructure/Sync/Remotes/GitHubForgeRemote.h"

#include "Infrastructure/Sync/Auth/GitHubOAuth.h"

namespace quintavel {

QCoro::Task<Result<>> GitHubForgeRemote::InitializeAsync(SyncConfig config,
                                                         CancellationToken cancel) {
  if (const auto* github = config.As<GitHubSyncConfig>()) repository_path_ = github->Repo.Value;
  Result<> initialized = co_await GitForgeRemoteBase::InitializeAsync(std::move(config), cancel);
  co_return initialized;
}

QString GitHubForgeRemote::GetGitCloneUrl() const {
  return TrimEndSlashes(Settings().GitHubWebUrl) + u'/' + repository_path_ + QStringLiteral(".git");
}

std::optional<GitForgeRemoteBase::AuthHeader> GitHubForgeRemote::GetAuthHeader() const {
  return AuthHeader{"Bearer", AccessToken().toUtf8()};
}

QUrl GitHubForgeRemote::ApiUrl(const QString& path) const {
  return ToUrl(TrimEndSlashes(Settings().GitHubApiUrl) + path);
}

QUrl GitHubForgeRemote::ContentsUrl(const QString& path) const {
  return ApiUrl(QStringLiteral("/repos/") + EncodePath(repository_path_) +
                QStringLiteral("/contents/") + EncodePath(path));
}

std::optional<QString> GitHubForgeRemote::RefreshClientId(const SyncConfig& config) const {
  const auto* github = config.As<GitHubSyncConfig>();
  if (!github) return std::nullopt;
  return github->OAuthClientId.value_or(Settings().GitHubClientId);
}

QCoro::Task<std::optional<OAuthTokenResult>> GitHubForgeRemote::RefreshGrantAsync(
    std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
    CancellationToken cancel) const {
  return GitHubOAuth::RefreshTokenAsync(std::move(client), std::move(client_id),
                                        std::move(refresh_token), std::move(cancel),
                                        Settings().GitHubWebUrl);
}

ContentsApiForgeRemote::OperationCodes GitHubForgeRemote::Codes() const {
  return OperationCodes{ErrorCode::GitHub::CreateRepo, ErrorCode::GitHub::ListFiles,
                        ErrorCode::GitHub::Download, ErrorCode::GitHub::Upload,
                        ErrorCode::GitHub::Delete};
}

HttpRequest GitHubForgeRemote::RawFileRequest(const QString& path) const {
  HttpRequest request;
  request.Url = ContentsUrl(path);
  // The raw media type: GitHub answers the file's bytes, not its JSON description.
  request.Headers.push_back({"Accept", "application/vnd.github.raw+json"});
  return request;
}

}  // namespace quintavel
