#include "Infrastructure/Sync/Remotes/GiteaForgeRemote.h"

#include "Infrastructure/Sync/Auth/GiteaOAuth.h"
#include "Infrastructure/Sync/Remotes/ForgeRecords.h"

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

QCoro::Task<bool> GiteaForgeRemote::TryRefreshOAuthTokenAsync(SyncConfig config,
                                                              CancellationToken cancel) {
  const auto* gitea = config.As<GiteaSyncConfig>();
  if (!gitea || gitea->Id.isEmpty()) co_return false;
  // No built-in client id: an application registered on this very server is needed.
  const QString client_id = gitea->OAuthClientId.value_or(QString());
  const QString server = server_;
  RefreshGrant grant = [server](std::shared_ptr<IHttpClient> client, QString id, QString token,
                                CancellationToken token_cancel) {
    return GiteaOAuth::RefreshTokenAsync(std::move(client), server, std::move(id), std::move(token),
                                         std::move(token_cancel));
  };
  const bool refreshed =
      co_await RefreshOAuthTokenAsync(gitea->Id, client_id, std::move(grant), cancel);
  co_return refreshed;
}

QCoro::Task<Result<>> GiteaForgeRemote::CreateRepoAsync(CancellationToken cancel) {
  Result<> created = co_await CreateRepoWithAsync(ErrorCode::Gitea::CreateRepo, cancel);
  co_return created;
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> GiteaForgeRemote::GetTreeAsync(
    QString path, CancellationToken cancel) {
  Result<std::vector<SyncFileInfo>> listed =
      co_await ListTreeAsync(std::move(path), ErrorCode::Gitea::ListFiles, cancel);
  co_return listed;
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> GiteaForgeRemote::GetFileContentAsync(
    QString path, CancellationToken cancel) {
  HttpRequest request;
  request.Url = ApiUrl(QStringLiteral("/repos/") + EncodePath(repository_path_) +
                       QStringLiteral("/raw/") + EncodePath(path));
  const Result<HttpResponse> answered =
      co_await SendForSuccessAsync(std::move(request), ErrorCode::Gitea::Download, cancel);
  if (!answered.IsOk()) co_return answered.Error();
  co_return ToStream(answered.Value().Body);
}

QCoro::Task<Result<>> GiteaForgeRemote::PutFileContentAsync(QString path,
                                                            std::shared_ptr<QIODevice> content,
                                                            std::optional<QString> sha,
                                                            CancellationToken cancel) {
  try {
    const QString base64 = QString::fromLatin1(ReadAll(content).toBase64());
    if (!sha) sha = co_await LookupShaAsync(path, cancel);
    // Gitea creates with POST and updates with PUT.
    const QByteArray method = sha ? "PUT" : "POST";
    HttpRequest request = JsonRequest(method, ContentsUrl(path),
                                      ForgeJsonContext::Write(ForgeCreateFileRequest{
                                          QStringLiteral("Sync update"), base64, sha}));
    const Result<HttpResponse> answered =
        co_await SendForSuccessAsync(std::move(request), ErrorCode::Gitea::Upload, cancel);
    if (!answered.IsOk()) co_return answered.Error();
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::Gitea::Upload);
  }
}

QCoro::Task<Result<>> GiteaForgeRemote::DeleteFileAsync(QString path, QString sha,
                                                        CancellationToken cancel) {
  Result<> deleted =
      co_await DeleteWithAsync(std::move(path), std::move(sha), ErrorCode::Gitea::Delete, cancel);
  co_return deleted;
}

}  // namespace quintavel
