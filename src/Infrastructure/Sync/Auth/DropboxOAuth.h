#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "Application/Contracts/IDropboxOAuthService.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/ValueObjects/DropboxSettings.h"

namespace quintavel {

// The token endpoint's reply.
struct DropboxTokenResponse {
  std::optional<QString> AccessToken;
  // Read, not used.
  std::optional<QString> TokenType;
  std::int32_t ExpiresIn = 0;
  std::optional<QString> RefreshToken;
  bool operator==(const DropboxTokenResponse&) const = default;
};

class DropboxOAuthJsonContext {
 public:
  // Exact member names, unlisted members skipped, absent ones empty or 0; nothing for JSON null.
  // Throws JsonError for a body that is not JSON or a member of the wrong type.
  static std::optional<DropboxTokenResponse> ReadTokenResponse(QByteArrayView body);
};

// Dropbox's sign-in without a redirect: the user approves the app on Dropbox's page, copies the
// code shown there and pastes it; PKCE (S256) replaces a client secret. Stateless.
class DropboxOAuth {
 public:
  // Dropbox's authorization page for this app and `code_challenge`.
  static QString BuildAuthorizeUrl(const QString& code_challenge,
                                   const DropboxSettings& settings = {}) {
    return IDropboxOAuthService::BuildAuthorizeUrl(code_challenge, settings);
  }
  // Nothing for a refused code (the reply body is not read) or a JSON null reply.
  static QCoro::Task<std::optional<DropboxTokenResponse>> ExchangeCodeAsync(
      std::shared_ptr<IHttpClient> client, QString code, QString code_verifier,
      CancellationToken cancel = {}, DropboxSettings settings = {});
  // Nothing for a refused refresh.
  static QCoro::Task<std::optional<DropboxTokenResponse>> RefreshAccessTokenAsync(
      std::shared_ptr<IHttpClient> client, QString refresh_token, CancellationToken cancel = {},
      DropboxSettings settings = {});
};

// The exchange of a pasted code, with a client of its own for each exchange.
class DropboxOAuthService final : public IDropboxOAuthService {
 public:
  explicit DropboxOAuthService(std::shared_ptr<IHttpClientFactory> http,
                               DropboxSettings settings = {});
  QCoro::Task<std::optional<DropboxOAuthResult>> ExchangeCodeAsync(
      QString code, QString code_verifier, CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<IHttpClientFactory> http_;
  DropboxSettings settings_;
};

}  // namespace quintavel
