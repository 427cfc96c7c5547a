#include "Infrastructure/Sync/Remotes/GitLabForgeRemote.h"

#include "Common/JsonWriter.h"
#include "Infrastructure/Http/HttpStatusName.h"
#include "Infrastructure/Sync/Auth/GitLabOAuth.h"
#include "Infrastructure/Sync/Remotes/GitLabRecords.h"

namespace quintavel {

namespace {

// A listing this long is not a journal folder; a server whose pages never end must not keep the
// listing going forever.
constexpr int kMaxPages = 1000;

QString Escape(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

bool IsRefused(int status) { return status == 401 || status == 403; }

Error Refused(const ErrorCode& code, int status) {
  return Error{code, QStringLiteral("GitLab refused the token (%1): check that it is valid and "
                                    "may create and write projects")
                         .arg(HttpStatusName(status))};
}

Error Failed(const ErrorCode& code, int status) {
  return Error{code, QStringLiteral("Failed: ") + HttpStatusName(status)};
}

}  // namespace

const QString& GitLabForgeRemote::Server() const {
  return server_ ? *server_ : Settings().GitLabServerUrl;
}

QCoro::Task<Result<>> GitLabForgeRemote::InitializeAsync(SyncConfig config,
                                                         CancellationToken cancel) {
  if (const auto* gitlab = config.As<GitLabSyncConfig>()) {
    server_ = gitlab->Server.Value.trimmed().isEmpty() ? TrimEndSlashes(Settings().GitLabServerUrl)
                                                       : TrimEndSlashes(gitlab->Server.Value);
    repository_path_ = gitlab->Repo.Value;
  }
  Result<> initialized = co_await GitForgeRemoteBase::InitializeAsync(std::move(config), cancel);
  if (!initialized.IsOk()) co_return initialized;
  if (!IsOAuth()) {
    MutableClient().Remove("Authorization");
    MutableClient().Remove("PRIVATE-TOKEN");
    MutableClient().Add("PRIVATE-TOKEN", AccessToken().toUtf8());
  }
  co_return Result<>();
}

QString GitLabForgeRemote::GetGitCloneUrl() const {
  return TrimEndSlashes(Server()) + u'/' + repository_path_ + QStringLiteral(".git");
}

QString GitLabForgeRemote::GetGitUsername() const {
  return IsOAuth() ? QStringLiteral("oauth2") : QStringLiteral("pat");
}

std::optional<GitForgeRemoteBase::AuthHeader> GitLabForgeRemote::GetAuthHeader() const {
  return AuthHeader{"Bearer", AccessToken().toUtf8()};
}

QString GitLabForgeRemote::ProjectApi() const {
  return TrimEndSlashes(Server()) + QStringLiteral("/api/v4/projects/") + Escape(repository_path_);
}

QString GitLabForgeRemote::FileAddress(const QString& path) const {
  return ProjectApi() + QStringLiteral("/repository/files/") + Escape(TrimLeadingSlashes(path));
}

std::optional<QString> GitLabForgeRemote::RefreshClientId(const SyncConfig& config) const {
  const auto* gitlab = config.As<GitLabSyncConfig>();
  if (!gitlab) return std::nullopt;
  return gitlab->OAuthClientId.value_or(Settings().GitLabClientId);
}

QCoro::Task<std::optional<OAuthTokenResult>> GitLabForgeRemote::RefreshGrantAsync(
    std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
    CancellationToken cancel) const {
  return GitLabOAuth::RefreshTokenAsync(std::move(client), Server(), std::move(client_id),
                                        std::move(refresh_token), std::move(cancel));
}

QCoro::Task<Result<>> GitLabForgeRemote::CreateRepoAsync(CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitLab::CreateRepo;
  const Result<HttpResponse> probed = co_await ProbeAsync(cancel);
  if (!probed.IsOk()) co_return Error{code, probed.Error().Message};
  const int probe_status = probed.Value().StatusCode;
  if (probed.Value().IsSuccess()) co_return Result<>();
  // Only a project that is not there is made; a refused token or a server fault must not end in
  // a stray project somewhere else.
  if (IsRefused(probe_status)) co_return Refused(code, probe_status);
  if (probe_status != 404) {
    co_return Error{code, QStringLiteral("Cannot reach the project '%1': %2")
                              .arg(repository_path_, HttpStatusName(probe_status))};
  }

  // The project goes into the namespace its path names (a group, or the user's own).
  const QString name = repository_path_.section(u'/', -1);
  const QString space = repository_path_.section(u'/', 0, -2);
  GitLabCreateProjectRequest create{.Name = name, .Path = name};
  if (!space.isEmpty()) {
    HttpRequest lookup;
    lookup.Url =
        ToUrl(TrimEndSlashes(Server()) + QStringLiteral("/api/v4/namespaces/") + Escape(space));
    const Result<HttpResponse> found = co_await SendAsync(std::move(lookup), cancel);
    if (!found.IsOk()) co_return Error{code, found.Error().Message};
    const int status = found.Value().StatusCode;
    if (IsRefused(status)) co_return Refused(code, status);
    if (status == 404) {
      co_return Error{code, QStringLiteral("The namespace '%1' does not exist on %2, or the token "
                                           "cannot see it")
                                .arg(space, Server())};
    }
    if (!found.Value().IsSuccess()) {
      co_return Error{code, QStringLiteral("Cannot look up the namespace '%1': %2")
                                .arg(space, HttpStatusName(status))};
    }
    try {
      create.NamespaceId = GitLabJsonContext::ReadNamespaceId(found.Value().Body);
    } catch (const JsonError& error) {
      co_return Error{
          code,
          QStringLiteral("The namespace '%1' could not be read: %2").arg(space, error.Message())};
    }
    if (!create.NamespaceId) {
      co_return Error{code, QStringLiteral("The namespace '%1' has no id").arg(space)};
    }
  }
  HttpRequest request =
      JsonRequest("POST", ToUrl(TrimEndSlashes(Server()) + QStringLiteral("/api/v4/projects")),
                  GitLabJsonContext::Write(create));
  const Result<HttpResponse> created = co_await SendAsync(std::move(request), cancel);
  if (!created.IsOk()) co_return Error{code, created.Error().Message};
  if (created.Value().IsSuccess()) co_return Result<>();
  if (IsRefused(created.Value().StatusCode)) co_return Refused(code, created.Value().StatusCode);
  co_return Error{code, QStringLiteral("Failed to create project: ") +
                            HttpStatusName(created.Value().StatusCode)};
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> GitLabForgeRemote::GetTreeAsync(
    QString path, CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitLab::ListFiles;
  try {
    const QString folder = TrimLeadingSlashes(path);
    QString address = ProjectApi() + QStringLiteral("/repository/tree?");
    if (!folder.isEmpty()) address += QStringLiteral("path=") + Escape(folder) + u'&';
    address += QStringLiteral("recursive=true&per_page=") + QString::number(kPageSize);

    std::vector<SyncFileInfo> files;
    int page = 1;
    for (int pages = 0;; ++pages) {
      if (pages >= kMaxPages) {
        co_return Error{code, QStringLiteral("The listing goes on beyond %1 pages").arg(kMaxPages)};
      }
      HttpRequest request;
      request.Url =
          ToUrl(page == 1 ? address : address + QStringLiteral("&page=") + QString::number(page));
      const Result<HttpResponse> answered = co_await SendAsync(std::move(request), cancel);
      if (!answered.IsOk()) co_return Error{code, answered.Error().Message};
      const HttpResponse& response = answered.Value();
      // A missing project or folder lists as empty; a page that goes missing later cuts the
      // listing short, which is a failure.
      if (response.StatusCode == 404 && page == 1) co_return files;
      if (!response.IsSuccess()) co_return Failed(code, response.StatusCode);
      for (const GitLabTreeEntry& entry : GitLabJsonContext::ReadTreeEntries(response.Body)) {
        if (entry.Type != QStringLiteral("blob")) continue;
        files.push_back(
            SyncFileInfo{entry.Path.value_or(QString()), 0, DateTimeOffset(), entry.Id});
      }
      const QByteArray next = response.Header("X-Next-Page").trimmed();
      if (next.isEmpty()) break;
      bool ok = false;
      const int next_page = next.toInt(&ok);
      if (!ok || next_page <= page) {
        co_return Error{code, QStringLiteral("The server answered an unreadable next page: ") +
                                  QString::fromLatin1(next)};
      }
      page = next_page;
    }
    co_return files;
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, code);
  }
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> GitLabForgeRemote::GetFileContentAsync(
    QString path, CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitLab::Download;
  HttpRequest request;
  request.Url = ToUrl(FileAddress(path) + QStringLiteral("/raw?ref=main"));
  const Result<HttpResponse> answered =
      co_await SendForSuccessAsync(std::move(request), code, cancel);
  if (!answered.IsOk()) co_return answered.Error();
  co_return ToStream(answered.Value().Body);
}

QCoro::Task<Result<>> GitLabForgeRemote::PutFileContentAsync(QString path,
                                                             std::shared_ptr<QIODevice> content,
                                                             std::optional<QString> /*sha*/,
                                                             CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitLab::Upload;
  try {
    const QString base64 = QString::fromLatin1(ReadAll(content).toBase64());
    HttpRequest lookup;
    lookup.Url = ToUrl(FileAddress(path) + QStringLiteral("?ref=main"));
    const Result<HttpResponse> found = co_await SendAsync(std::move(lookup), cancel);
    const bool exists = found.IsOk() && found.Value().IsSuccess();

    const QByteArray method = exists ? "PUT" : "POST";
    HttpRequest request =
        JsonRequest(method, ToUrl(FileAddress(path)),
                    GitLabJsonContext::Write(GitLabFileRequest{.Content = base64}));
    const Result<HttpResponse> answered =
        co_await SendForSuccessAsync(std::move(request), code, cancel);
    if (!answered.IsOk()) co_return answered.Error();
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, code);
  }
}

QCoro::Task<Result<>> GitLabForgeRemote::DeleteFileAsync(QString path, QString /*sha*/,
                                                         CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitLab::Delete;
  HttpRequest request = JsonRequest("DELETE", ToUrl(FileAddress(path)),
                                    GitLabJsonContext::Write(GitLabDeleteFileRequest{}));
  const Result<HttpResponse> answered =
      co_await SendForSuccessAsync(std::move(request), code, cancel);
  if (!answered.IsOk()) co_return answered.Error();
  co_return Result<>();
}

}  // namespace quintavel
