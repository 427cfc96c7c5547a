#include "Infrastructure/Security/SecurityToolKeychain.h"

#include <QStringDecoder>
#include <algorithm>
#include <utility>

#include "Infrastructure/Security/ChildProcess.h"

namespace quintavel {

namespace {

// `security -i` reads each command line into a fixed 4096-byte buffer; a longer line would be cut
// into two commands.
constexpr qsizetype kMaxCommandLine = 4094;

bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7e; }

bool IsPrintableAscii(const QByteArray& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return IsPrintableAscii(c); });
}

// One argument of the interactive command line: double quotes, with backslash before a quote or
// a backslash (the tool's own line splitting).
QByteArray Quoted(const QByteArray& text) {
  QByteArray quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

bool HasLineBreak(const QByteArray& text) {
  return text.contains('\n') || text.contains('\r') || text.contains('\0');
}

}  // namespace

SecurityToolKeychain::SecurityToolKeychain(QString program) : program_(std::move(program)) {}

std::optional<QByteArray> SecurityToolKeychain::AddCommandLine(const QString& account,
                                                               const QString& service,
                                                               const QString& password) {
  const QByteArray account_bytes = account.toUtf8();
  const QByteArray service_bytes = service.toUtf8();
  if (HasLineBreak(account_bytes) || HasLineBreak(service_bytes)) return std::nullopt;
  const QByteArray password_bytes = password.toUtf8();
  QByteArray line =
      "add-generic-password -U -a " + Quoted(account_bytes) + " -s " + Quoted(service_bytes);
  // A password of printable ASCII goes as text; any other (line breaks, tabs, letters beyond
  // ASCII) as hexadecimal bytes, which need no quoting at all.
  if (IsPrintableAscii(password_bytes)) {
    line += " -w " + Quoted(password_bytes);
  } else {
    line += " -X " + password_bytes.toHex();
  }
  if (line.size() > kMaxCommandLine) return std::nullopt;
  line += '\n';
  return line;
}

QString SecurityToolKeychain::PasswordFromOutput(const QByteArray& output) {
  QByteArray text = output;
  if (text.endsWith('\n')) text.chop(1);
  // Hexadecimal output stands for a password that is not printable ASCII. Text that merely looks
  // hexadecimal (a hex token) decodes to bytes that are not such a password: it stays as it is.
  const bool looks_hex =
      !text.isEmpty() && text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      });
  if (looks_hex) {
    const QByteArray bytes = QByteArray::fromHex(text);
    if (!IsPrintableAscii(bytes)) {
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      QString decoded = decoder.decode(bytes);
      if (!decoder.hasError()) return decoded;
    }
  }
  return QString::fromUtf8(text);
}

QCoro::Task<bool> SecurityToolKeychain::WriteAsync(QString account, QString service,
                                                   QString password, CancellationToken cancel) {
  try {
    const std::optional<QByteArray> line = AddCommandLine(account, service, password);
    if (!line) co_return false;
    ChildProcessStart start{program_, {QStringLiteral("-i")}, *line, false};
    // In interactive mode the exit code is that of the last command.
    const ChildProcessOutcome outcome = co_await RunChildProcessAsync(std::move(start), cancel);
    co_return outcome.ExitCode == 0;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<std::optional<QString>> SecurityToolKeychain::ReadAsync(QString account,
                                                                    QString service,
                                                                    CancellationToken cancel) {
  try {
    ChildProcessStart start{program_,
                            {QStringLiteral("find-generic-password"), QStringLiteral("-a"), account,
                             QStringLiteral("-s"), service, QStringLiteral("-w")}};
    const ChildProcessOutcome outcome = co_await RunChildProcessAsync(std::move(start), cancel);
    if (outcome.ExitCode != 0) co_return std::nullopt;
    co_return PasswordFromOutput(outcome.Output);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace quintavel
