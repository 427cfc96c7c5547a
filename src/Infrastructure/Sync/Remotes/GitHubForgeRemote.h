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
  int ListingLimit() const override { return kListingLimit; }
};

}  // namespace quintavel
