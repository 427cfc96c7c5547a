#include "Infrastructure/Security/SecretToolKeychain.h"

#include <utility>

#include "Infrastructure/Security/ChildProcess.h"

namespace quintavel {

SecretToolKeychain::SecretToolKeychain(QString program) : program_(std::move(program)) {}

QCoro::Task<bool> SecretToolKeychain::WriteAsync(QString account, QString service, QString password,
                                                 CancellationToken cancel) {
  try {
    // secret-tool replaces an item whose attributes match, and reads a piped password to its
    // end without trimming it.
    ChildProcessStart start{
        program_,
        {QStringLiteral("store"), QStringLiteral("--label=Quintavel: ") + service,
         QStringLiteral("account"), account, QStringLiteral("service"), service},
        password.toUtf8(),
        false};
    const ChildProcessOutcome outcome = co_await RunChildProcessAsync(std::move(start), cancel);
    co_return outcome.ExitCode == 0;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<std::optional<QString>> SecretToolKeychain::ReadAsync(QString account, QString service,
                                                                  CancellationToken cancel) {
  try {
    // Exit code 1 for a missing item. Written to a pipe, the password comes without a line
    // break of the tool's own.
    ChildProcessStart start{program_,
                            {QStringLiteral("lookup"), QStringLiteral("account"), account,
                             QStringLiteral("service"), service}};
    const ChildProcessOutcome outcome = co_await RunChildProcessAsync(std::move(start), cancel);
    if (outcome.ExitCode != 0) co_return std::nullopt;
    co_return QString::fromUtf8(outcome.Output);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace quintavel
