#include "Infrastructure/Sync/Remotes/GitHubForgeRemote.h"

#include "Infrastructure/Sync/Auth/GitHubOAuth.h"
#include "Infrastructure/Sync/Remotes/ForgeRecords.h"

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

QCoro::Task<bool> GitHubForgeRemote::TryRefreshOAuthTokenAsync(SyncConfig config,
                                                               CancellationToken cancel) {
  const auto* github = config.As<GitHubSyncConfig>();
  if (!github || github->Id.isEmpty()) co_return false;
  const QString client_id = github->OAuthClientId.value_or(Settings().GitHubClientId);
  const QString site = Settings().GitHubWebUrl;
  RefreshGrant grant = [site](std::shared_ptr<IHttpClient> client, QString id, QString token,
                              CancellationToken token_cancel) {
    return GitHubOAuth::RefreshTokenAsync(std::move(client), std::move(id), std::move(token),
                                          std::move(token_cancel), site);
  };
  const bool refreshed =
      co_await RefreshOAuthTokenAsync(github->Id, client_id, std::move(grant), cancel);
  co_return refreshed;
}

QCoro::Task<Result<>> GitHubForgeRemote::CreateRepoAsync(CancellationToken cancel) {
  Result<> created = co_await CreateRepoWithAsync(ErrorCode::GitHub::CreateRepo, cancel);
  co_return created;
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> GitHubForgeRemote::GetTreeAsync(
    QString path, CancellationToken cancel) {
  Result<std::vector<SyncFileInfo>> listed =
      co_await ListTreeAsync(std::move(path), ErrorCode::GitHub::ListFiles, cancel);
  co_return listed;
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> GitHubForgeRemote::GetFileContentAsync(
    QString path, CancellationToken cancel) {
  HttpRequest request;
  request.Url = ContentsUrl(path);
  // The raw media type: GitHub answers the file's bytes, not its JSON description.
  request.Headers.push_back({"Accept", "application/vnd.github.raw+json"});
  const Result<HttpResponse> answered =
      co_await SendForSuccessAsync(std::move(request), ErrorCode::GitHub::Download, cancel);
  if (!answered.IsOk()) co_return answered.Error();
  co_return ToStream(answered.Value().Body);
}

QCoro::Task<Result<>> GitHubForgeRemote::PutFileContentAsync(QString path,
                                                             std::shared_ptr<QIODevice> content,
                                                             std::optional<QString> sha,
                                                             CancellationToken cancel) {
  try {
    const QString base64 = QString::fromLatin1(ReadAll(content).toBase64());
    if (!sha) sha = co_await LookupShaAsync(path, cancel);
    HttpRequest request = JsonRequest("PUT", ContentsUrl(path),
                                      ForgeJsonContext::Write(ForgeCreateFileRequest{
                                          QStringLiteral("Sync update"), base64, sha}));
    const Result<HttpResponse> answered =
        co_await SendForSuccessAsync(std::move(request), ErrorCode::GitHub::Upload, cancel);
    if (!answered.IsOk()) co_return answered.Error();
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::GitHub::Upload);
  }
}

QCoro::Task<Result<>> GitHubForgeRemote::DeleteFileAsync(QString path, QString sha,
                                                         CancellationToken cancel) {
  Result<> deleted =
      co_await DeleteWithAsync(std::move(path), std::move(sha), ErrorCode::GitHub::Delete, cancel);
  co_return deleted;
}

}  // namespace quintavel
