#pragma once

#include "Infrastructure/Sync/Remotes/ContentsApiForgeRemote.h"

namespace quintavel {

// A repository on a self-hosted Gitea or Forgejo server (any base address, a path prefix
// included), over its REST API under "/api/v1". A personal access token goes as Basic
// authorization, an OAuth token as a bearer token; OAuth tokens are refreshed only with the
// client id the user registered on the server.
class GiteaForgeRemote final : public ContentsApiForgeRemote {
 public:
  using ContentsApiForgeRemote::ContentsApiForgeRemote;

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QString GetGitCloneUrl() const override;
  QString GetGitUsername() const override;
  const QString& Server() const { return server_; }

 protected:
  std::optional<AuthHeader> GetAuthHeader() const override;
  QCoro::Task<bool> TryRefreshOAuthTokenAsync(SyncConfig config, CancellationToken cancel) override;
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

  QUrl ContentsUrl(const QString& path) const override;
  QUrl ApiUrl(const QString& path) const override;

 private:
  QString server_;
};

}  // namespace quintavel
