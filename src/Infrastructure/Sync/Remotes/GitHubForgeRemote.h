#pragma once

#include "Infrastructure/Sync/Remotes/ContentsApiForgeRemote.h"

namespace quintavel {

// A repository on the public GitHub site, reached with a bearer token (OAuth or personal) over
// GitHub's REST API (contents and repository creation); git goes to the site itself.
class GitHubForgeRemote final : public ContentsApiForgeRemote {
 public:
  // GitHub lists at most this many entries of one folder.
  static constexpr int kListingLimit = 1000;

  using ContentsApiForgeRemote::ContentsApiForgeRemote;

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QString GetGitCloneUrl() const override;

 protected:
  std::optional<AuthHeader> GetAuthHeader() const override;
  std::optional<QString> RefreshClientId(const SyncConfig& config) const override;
  QCoro::Task<std::optional<OAuthTokenResult>> RefreshGrantAsync(
      std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
      CancellationToken cancel) const override;

  OperationCodes Codes() const override;
  HttpRequest RawFileRequest(const QString& path) const override;
  QUrl ContentsUrl(const QString& path) const override;
  QUrl ApiUrl(const QString& path) const override;
  int ListingLimit() const override { return kListingLimit; }
};

}  // namespace quintavel
