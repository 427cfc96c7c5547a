#pragma once

#include "Infrastructure/Security/IKeychain.h"

namespace quintavel {

// The Secret Service of a Linux desktop (GNOME Keyring, KWallet) through `secret-tool` from
// libsecret. Items carry the attributes "account" and "service"; the password travels on
// standard input when writing and on standard output when reading, byte for byte.
class SecretToolKeychain final : public IKeychain {
 public:
  explicit SecretToolKeychain(QString program = QStringLiteral("secret-tool"));

  QCoro::Task<bool> WriteAsync(QString account, QString service, QString password,
                               CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<QString>> ReadAsync(QString account, QString service,
                                                CancellationToken cancel = {}) override;

 private:
  QString program_;
};

}  // namespace quintavel
