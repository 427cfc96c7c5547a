#pragma once

#include <QByteArray>

#include "Infrastructure/Security/IKeychain.h"

namespace quintavel {

// The macOS keychain through its command-line tool `security`. Reading runs
// `security find-generic-password -a <account> -s <service> -w`; writing runs `security -i` and
// sends it one `add-generic-password -U` command line on standard input, so the password never
// stands among the arguments.
class SecurityToolKeychain final : public IKeychain {
 public:
  explicit SecurityToolKeychain(QString program = QStringLiteral("security"));

  QCoro::Task<bool> WriteAsync(QString account, QString service, QString password,
                               CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<QString>> ReadAsync(QString account, QString service,
                                                CancellationToken cancel = {}) override;

  // The command line that writes the item, ending in a line break; nothing when the tool's
  // interactive mode cannot carry it (a line break in the account or service, or too long).
  static std::optional<QByteArray> AddCommandLine(const QString& account, const QString& service,
                                                  const QString& password);
  // The password from the output of `find-generic-password -w`: the tool prints a password of
  // printable ASCII as it is and any other as lower-case hexadecimal, then a line break.
  static QString PasswordFromOutput(const QByteArray& output);

 private:
  QString program_;
};

}  // namespace quintavel
