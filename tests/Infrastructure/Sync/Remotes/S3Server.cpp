/*
 * Runs s3rver as a child process, reads the port it chose from its output, then starts a Python
 * proxy that is told this port and announces its own. Endpoint() names the proxy's port, so a
 * request goes from the client through the proxy to the store. The order is fixed: the proxy needs
 * the store's port as an argument, and Stop() ends the two in reverse. When either one fails to
 * announce itself, Start() stops what is already running.
 */
#include "Infrastructure/Sync/Remotes/S3Server.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include "Support/TestPaths.h"

namespace quintavel::testing {

namespace {

// Reads the process's output until `pattern` matches a line; answers its first group.
QString WaitForLine(QProcess& process, const QRegularExpression& pattern, QString* seen) {
  QDeadlineTimer deadline(std::chrono::seconds(30));
  QByteArray buffer;
  while (!deadline.hasExpired()) {
    // A process that has exited ends the wait at once instead of after 30 seconds; what it printed
    // still reaches `seen`.
    if (process.state() == QProcess::NotRunning) break;
    process.waitForReadyRead(200);
    buffer += process.readAllStandardOutput();
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(buffer));
    if (match.hasMatch()) return match.captured(1);
  }
  *seen = QString::fromUtf8(buffer + process.readAllStandardError());
  return {};
}

// Leaves the pointer null, so Stop() followed by the destructor does no harm.
void Kill(std::unique_ptr<QProcess>& process) {
  if (!process) return;
  if (process->state() != QProcess::NotRunning) {
    process->kill();
    process->waitForFinished(5000);
  }
  process.reset();
}

}  // namespace

QString S3ReferenceScript() {
  return TestDataPath(QStringLiteral("Infrastructure/Sync/Remotes/s3_reference.py"));
}

S3Server::~S3Server() { Stop(); }

bool S3Server::Start(const QString& data_folder, QString* error) {
  store_ = std::make_unique<QProcess>();
  store_->setProgram(QStringLiteral("node"));
  // s3rver's continuation tokens use DES, which OpenSSL 3 keeps in its legacy provider.
  store_->setArguments({QStringLiteral("--openssl-legacy-provider"),
                        DepsPath(QStringLiteral("s3rver/node_modules/s3rver/bin/s3rver.js")),
                        QStringLiteral("-d"), data_folder, QStringLiteral("-a"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QStringLiteral("0"),
                        QStringLiteral("-s"), QStringLiteral("--no-vhost-buckets")});
  store_->start();
  QString seen;
  // Port 0 lets the system pick a free port, so the real one is known only from this line.
  const QString store_port = WaitForLine(
      *store_, QRegularExpression(QStringLiteral("listening on [^:\\s]+:(\\d+)")), &seen);
  if (store_port.isEmpty()) {
    *error = QStringLiteral("s3rver did not start: ") + seen;
    Stop();
    return false;
  }

  proxy_ = std::make_unique<QProcess>();
  proxy_->setProgram(QStringLiteral("/usr/bin/python3"));
  proxy_->setArguments({S3ReferenceScript(), QStringLiteral("proxy"), store_port,
                        QString::fromLatin1(kAccessKey), QString::fromLatin1(kSecretKey),
                        QString::fromLatin1(kRegion)});
  proxy_->start();
  const QString proxy_port =
      WaitForLine(*proxy_, QRegularExpression(QStringLiteral("listening (\\d+)")), &seen);
  if (proxy_port.isEmpty()) {
    *error = QStringLiteral("The signature-checking proxy did not start: ") + seen;
    Stop();
    return false;
  }
  port_ = proxy_port.toInt();
  return true;
}

void S3Server::Stop() {
  Kill(proxy_);
  Kill(store_);
}

QString S3Server::Endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// Reading drains the error stream, so a later call answers just what came after this one.
QString S3Server::TakeRefusals() {
  return proxy_ ? QString::fromUtf8(proxy_->readAllStandardError()) : QString();
}

}  // namespace quintavel::testing
