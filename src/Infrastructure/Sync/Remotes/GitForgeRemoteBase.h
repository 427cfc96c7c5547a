#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "Application/ConfigService.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Application/ValueObjects/ForgeSettings.h"
#include "Application/ValueObjects/OAuthTokenResult.h"
#include "Common/Clock.h"
#include "Infrastructure/Http/DefaultHeadersHttpClient.h"

namespace quintavel {

// The base of the GitHub, GitLab and Gitea remotes. It chooses the token (a stored OAuth access
// token, refreshed once its stored expiry has passed; else the remote's personal access token;
// else the older key shared by all remotes), prepares the client that the remote's own web
// requests go through (authorization, Accept, User-Agent, and the CORS proxy when
// the user turned it on), tests the connection with git's smart-HTTP discovery request, prepares
// cloned folders, and maps the file operations onto the forge's hooks.
//
// Git fetch and push never go through here: the sync engine moves history with git itself. Sign-in
// exchanges (the token refresh) never go through the CORS proxy, and no token is ever sent over
// plain http to another machine.
//
// One remote serves one run, test or clone; after InitializeAsync its state is only read, so its
// operations may overlap.
class GitForgeRemoteBase : public ISyncRemote {
 public:
  static constexpr const char* kUserAgent = "Quintavel/1.0";
  static constexpr const char* kLegacyPatKey = "sync_pat";

  GitForgeRemoteBase(std::shared_ptr<IHttpClientFactory> http,
                     std::shared_ptr<ICredentialStore> secrets,
                     std::shared_ptr<ConfigService> config_service, ForgeSettings settings = {},
                     std::shared_ptr<IClock> clock = IClock::System());

  // Each forge copies its configuration first, then runs this.
  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(
      QString folder, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(
      QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> UploadAsync(QString relative_path, std::shared_ptr<QIODevice> content,
                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> DeleteAsync(QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> InitializeClonedRepoAsync(QString folder, std::shared_ptr<IGitService> git,
                                                  CancellationToken cancel = {}) override;

  // The token in use and whether it is an OAuth access token; empty before InitializeAsync.
  const QString& AccessToken() const { return access_token_; }
  bool IsOAuth() const { return is_oauth_; }
  const QString& RepositoryPath() const { return repository_path_; }
  // The default headers of the remote's own requests.
  const DefaultHeadersHttpClient& Client() const { return *client_; }
  // Whether the remote's requests go through the CORS proxy.
  bool UsesProxy() const { return proxy_base_url_.has_value(); }

  // The clone address the forge serves the repository at.
  virtual QString GetGitCloneUrl() const = 0;
  // The user name the smart-HTTP probes and a cloned folder's fetch send with the token.
  virtual QString GetGitUsername() const;

 protected:
  struct AuthHeader {
    QByteArray Scheme;
    QByteArray Parameter;
  };

  virtual std::optional<AuthHeader> GetAuthHeader() const = 0;
  // The client id a refresh of `config`'s OAuth token goes with; nothing when the configuration
  // is not this forge's.
  virtual std::optional<QString> RefreshClientId(const SyncConfig& config) const = 0;
  // The forge's refresh exchange, sent with `client`.
  virtual QCoro::Task<std::optional<OAuthTokenResult>> RefreshGrantAsync(
      std::shared_ptr<IHttpClient> client, QString client_id, QString refresh_token,
      CancellationToken cancel) const = 0;
  virtual QCoro::Task<Result<>> CreateRepoAsync(CancellationToken cancel) = 0;
  virtual QCoro::Task<Result<std::vector<SyncFileInfo>>> GetTreeAsync(QString path,
                                                                      CancellationToken cancel) = 0;
  virtual QCoro::Task<Result<std::shared_ptr<QIODevice>>> GetFileContentAsync(
      QString path, CancellationToken cancel) = 0;
  virtual QCoro::Task<Result<>> PutFileContentAsync(QString path,
                                                    std::shared_ptr<QIODevice> content,
                                                    std::optional<QString> sha,
                                                    CancellationToken cancel) = 0;
  virtual QCoro::Task<Result<>> DeleteFileAsync(QString path, QString sha,
                                                CancellationToken cancel) = 0;

  // Sets the default headers from the hooks: authorization, Accept "application/json", and the
  // user agent when the client has none.
  void SetupHttpClient();
  DefaultHeadersHttpClient& MutableClient() { return *client_; }

  // Sends through the remote's client. A request that carries a token (an Authorization or
  // PRIVATE-TOKEN header) to a plain-http address off this machine fails without being sent.
  // `omit` names default headers this request goes without.
  QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request, CancellationToken cancel,
                                              QList<QByteArray> omit = {});
  // Sends `request` and answers its response when the status is a success; otherwise the failure
  // under `code`: the transport's message, or "Failed: " and the status's name ("NotFound").
  QCoro::Task<Result<HttpResponse>> SendForSuccessAsync(HttpRequest request, ErrorCode code,
                                                        CancellationToken cancel);
  // A request with a JSON body, as every forge write sends it.
  static HttpRequest JsonRequest(QByteArray method, QUrl url, QByteArray body);
  // The smart-HTTP discovery request of the clone address, with Basic user name and token as its
  // only credentials.
  QCoro::Task<Result<HttpResponse>> ProbeAsync(CancellationToken cancel);

  // `path` with every leading "/" removed, each segment percent-encoded.
  static QString EncodePath(const QString& path);
  static QString TrimEndSlashes(QString text);
  static QString TrimLeadingSlashes(QString text);
  // An address from text whose path is already encoded.
  static QUrl ToUrl(const QString& text);
  static std::shared_ptr<QIODevice> ToStream(QByteArray bytes);
  static QByteArray ReadAll(const std::shared_ptr<QIODevice>& content);

  const ForgeSettings& Settings() const { return settings_; }

  // Set by each forge's InitializeAsync before the base's.
  QString repository_path_;

 private:
  // Reads the refresh token of the remote's id, runs the forge's refresh with the sign-in client
  // (never the proxy) and stores the new tokens and expiry. False when nothing was stored.
  QCoro::Task<bool> TryRefreshOAuthTokenAsync(SyncConfig config, CancellationToken cancel);

  std::shared_ptr<IHttpClientFactory> http_;
  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<ConfigService> config_service_;
  ForgeSettings settings_;
  std::shared_ptr<IClock> clock_;
  std::shared_ptr<DefaultHeadersHttpClient> client_;
  std::optional<QString> proxy_base_url_;
  QString access_token_;
  bool is_oauth_ = false;
};

}  // namespace quintavel
