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
  std::optional<QString> RefreshClientId(const SyncConfig& config) const override;
  QCoro::Task<std::optional<OAuthTokenResult>> RefreshGrantAsync(
      std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
      CancellationToken cancel) const override;

  OperationCodes Codes() const override;
  HttpRequest RawFileRequest(const QString& path) const override;
  QByteArray WriteMethod(bool replaces) const override;
  QUrl ContentsUrl(const QString& path) const override;
  QUrl ApiUrl(const QString& path) const override;

 private:
  QString server_;
};

}  // namespace quintavel
