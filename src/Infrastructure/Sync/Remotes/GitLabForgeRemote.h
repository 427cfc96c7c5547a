#pragma once

#include "Application/ValueObjects/SyncFileInfo.h"
#include "Infrastructure/Sync/Remotes/GitForgeRemoteBase.h"

namespace quintavel {

// A project on a GitLab server (the public service unless the configuration names another),
// over the REST API under "/api/v4". A personal access token goes in the "PRIVATE-TOKEN" header,
// an OAuth token as a bearer token. Listings follow every page of the server's answer.
class GitLabForgeRemote final : public GitForgeRemoteBase {
 public:
  // Entries asked for per listing page (GitLab's maximum).
  static constexpr int kPageSize = 100;

  using GitForgeRemoteBase::GitForgeRemoteBase;

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QString GetGitCloneUrl() const override;
  QString GetGitUsername() const override;
  const QString& Server() const;

 protected:
  std::optional<AuthHeader> GetAuthHeader() const override;
  std::optional<QString> RefreshClientId(const SyncConfig& config) const override;
  QCoro::Task<std::optional<OAuthTokenResult>> RefreshGrantAsync(
      std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
      CancellationToken cancel) const override;
  QCoro::Task<Result<>> CreateRepoAsync(CancellationToken cancel) override;
  QCoro::Task<Result<std::vector<SyncFileInfo>>> GetTreeAsync(QString path,
                                                              CancellationToken cancel) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> GetFileContentAsync(
      QString path, CancellationToken cancel) override;
  QCoro::Task<Result<>> PutFileContentAsync(QString path, std::shared_ptr<QIODevice> content,
                                            std::optional<QString> sha,
                                            CancellationToken cancel) override;
  QCoro::Task<Result<>> DeleteFileAsync(QString path, QString sha,
                                        CancellationToken cancel) override;

 private:
  // S + "/api/v4/projects/" + the encoded project path.
  QString ProjectApi() const;
  // The file's address: ProjectApi() + "/repository/files/" + the encoded path.
  QString FileAddress(const QString& path) const;

  std::optional<QString> server_;
};

}  // namespace quintavel
