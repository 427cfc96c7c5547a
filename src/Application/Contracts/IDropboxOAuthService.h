#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <optional>

#include "Application/ValueObjects/DropboxSettings.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// The tokens of a Dropbox sign-in.
struct DropboxOAuthResult {
  QString AccessToken;
  // Seconds of validity from the moment of the reply.
  std::int32_t ExpiresIn = 0;
  // None when Dropbox sent none (an earlier one stays in use).
  std::optional<QString> RefreshToken;

  bool operator==(const DropboxOAuthResult&) const = default;
};

// Exchanges the authorization code the user pasted from Dropbox's page for tokens.
class IDropboxOAuthService {
 public:
  // Dropbox's authorization page for this app and `code_challenge`.
  static QString BuildAuthorizeUrl(const QString& code_challenge,
                                   const DropboxSettings& settings = {});

  virtual ~IDropboxOAuthService() = default;
  // Nothing when Dropbox refuses the code or verifier; transport failures, replies that are not
  // JSON and cancellation throw.
  virtual QCoro::Task<std::optional<DropboxOAuthResult>> ExchangeCodeAsync(
      QString code, QString code_verifier, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
