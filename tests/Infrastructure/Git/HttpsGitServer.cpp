/*
 * Runs a throwaway lighttpd that hands /git/ requests to git's own HTTP backend, so tests talk to
 * a real server over HTTP or TLS. Start() checks that the tools exist, then lets StartOnPort()
 * write the configuration, launch the process and poll until that process listens, with a new port
 * for each attempt. The password file, configuration and log live in the work folder, and
 * ReadLog() reads the log from there. The process handle and port_ are set and cleared together
 * with the server's life, and Stop() also runs on destruction.
 */
#include "HttpsGitServer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "Support/LoopbackListening.h"

namespace quintavel::testing {

namespace {

constexpr auto kHttpBackend = "/usr/lib/git-core/git-http-backend";

// Truncating lets a repeated start replace the files of the attempt before. A short write counts
// as failure, like a file that cannot be opened.
bool WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(text) == text.size();
}

// A port nobody listens on right now. Another process may take it before the server does, so
// Start() tries again with a new port when the server cannot bind.
int FreePort() {
  // Port 0 lets the system choose. The probe closes when it goes out of scope, which frees the
  // port for lighttpd; 0 is returned when even the probe cannot listen.
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// lighttpd's configuration strings are double-quoted with backslash escapes.
QString Quoted(const QString& text) {
  QString escaped = text;
  // Backslashes are doubled first: a"b becomes a\"b. In the other order the backslash added for
  // the quote would be doubled too, and the quote would end the string early.
  escaped.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
  return '"' + escaped + '"';
}

}  // namespace

TlsCertificate MakeSelfSignedCertificate(const QString& folder, const QString& name) {
  TlsCertificate certificate{QDir(folder).filePath(name + QStringLiteral(".pem")),
                             QDir(folder).filePath(name + QStringLiteral("-key.pem"))};
  QProcess openssl;
  // -nodes leaves the key without a passphrase, since nobody is there to type one when lighttpd
  // loads it.
  openssl.start(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
       QStringLiteral("-keyout"), certificate.KeyPath, QStringLiteral("-out"),
       certificate.CertificatePath, QStringLiteral("-days"), QStringLiteral("2"),
       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
       // The DNS form too: some TLS libraries match an address only against DNS names.
       QStringLiteral("subjectAltName=DNS:127.0.0.1,IP:127.0.0.1")});
  // A program that could not be launched makes waitForFinished() answer false, and the exit code
  // means something only after a normal exit, hence the three checks in this order.
  if (!openssl.waitForFinished(-1) || openssl.exitStatus() != QProcess::NormalExit ||
      openssl.exitCode() != 0) {
    ADD_FAILURE() << "openssl could not make a certificate: "
                  << openssl.readAllStandardError().toStdString()
                  << openssl.errorString().toStdString();
    return {};
  }
  return certificate;
}

HttpsGitServer::HttpsGitServer(Options options) : options_(std::move(options)) {}

HttpsGitServer::~HttpsGitServer() { Stop(); }

// `error` must not be null, as it is written without a check. Missing tools are reported before
// the loop because another port would not help.
bool HttpsGitServer::Start(QString* error) {
  const QString lighttpd = QStandardPaths::findExecutable(
      QStringLiteral("lighttpd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
  if (lighttpd.isEmpty()) {
    *error = QStringLiteral("lighttpd is not installed (scripts/bootstrap installs it)");
    return false;
  }
  if (!QFile::exists(QString::fromLatin1(kHttpBackend))) {
    *error = QStringLiteral("git http-backend is missing");
    return false;
  }
  // A failed probe (port 0) uses up an attempt as well. After five attempts `error` holds the
  // reason of the last StartOnPort() that failed.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = FreePort();
    if (port != 0 && StartOnPort(port, error)) return true;
  }
  return false;
}

bool HttpsGitServer::StartOnPort(int port, QString* error) {
  const QDir work(options_.WorkFolder);
  const QString users = work.filePath(QStringLiteral("lighttpd-users"));
  const QString log = work.filePath(QStringLiteral("lighttpd-error.log"));
  const QString config = work.filePath(QStringLiteral("lighttpd.conf"));
  // Without this, ReadLog() could return lines left by an earlier attempt.
  QFile::remove(log);
  WriteText(users, (options_.User + ':' + options_.Password + '\n').toUtf8());

  // The alias turns /git/remote.git/info/refs into the backend's path followed by
  // /remote.git/info/refs; the backend takes that rest as the path below GIT_PROJECT_ROOT. The
  // empty cgi.assign pair runs the matched file itself, with no interpreter. GIT_HTTP_EXPORT_ALL
  // serves repositories that lack git's export marker file. With an API port, the authentication
  // rule is wrapped in a condition that leaves out /git/api/.
  QStringList lines = {
      QStringLiteral("server.modules = (\"mod_alias\", \"mod_auth\", \"mod_authn_file\", "
                     "\"mod_setenv\", %2\"mod_cgi\"%1)")
          .arg(options_.Certificate ? QStringLiteral(", \"mod_openssl\"") : QString(),
               options_.ApiPort ? QStringLiteral("\"mod_proxy\", ") : QString()),
      QStringLiteral("server.document-root = %1").arg(Quoted(options_.RepositoriesRoot)),
      QStringLiteral("server.bind = \"127.0.0.1\""),
      QStringLiteral("server.port = %1").arg(port),
      QStringLiteral("server.errorlog = %1").arg(Quoted(log)),
      // A refused password is answered at once, not after lighttpd's usual delay.
      QStringLiteral("server.feature-flags = (\"auth.delay-invalid-creds\" => \"disable\")"),
      QStringLiteral("auth.backend = \"plain\""),
      QStringLiteral("auth.backend.plain.userfile = %1").arg(Quoted(users)),
      QStringLiteral("%1auth.require = (\"/git/\" => (\"method\" => \"basic\", \"realm\" => "
                     "\"git\", \"require\" => \"valid-user\"))%2")
          .arg(options_.ApiPort ? QStringLiteral("$HTTP[\"url\"] !~ \"^/git/api/\" { ") : QString(),
               options_.ApiPort ? QStringLiteral(" }") : QString()),
      QStringLiteral("alias.url = (\"/git/\" => \"%1/\")").arg(QString::fromLatin1(kHttpBackend)),
      QStringLiteral("$HTTP[\"url\"] =~ \"^/git/\" {"),
      QStringLiteral("  cgi.assign = (\"\" => \"\")"),
      QStringLiteral("  setenv.add-environment = (\"GIT_PROJECT_ROOT\" => %1, "
                     "\"GIT_HTTP_EXPORT_ALL\" => \"\")")
          .arg(Quoted(options_.RepositoriesRoot)),
      QStringLiteral("}"),
  };
  if (options_.ApiPort) {
    lines << QStringLiteral("$HTTP[\"url\"] =~ \"^/git/api/\" {")
          << QStringLiteral(
                 "  proxy.server = (\"\" => ((\"host\" => \"127.0.0.1\", \"port\" => %1)))")
                 .arg(*options_.ApiPort)
          << QStringLiteral("}");
  }
  if (options_.Certificate) {
    lines << QStringLiteral("ssl.engine = \"enable\"")
          << QStringLiteral("ssl.pemfile = %1").arg(Quoted(options_.Certificate->CertificatePath))
          << QStringLiteral("ssl.privkey = %1").arg(Quoted(options_.Certificate->KeyPath));
  }
  if (!WriteText(config, lines.join('\n').toUtf8() + '\n')) {
    *error = QStringLiteral("Cannot write ") + config;
    return false;
  }

  process_ = std::make_unique<QProcess>();
  // Merged, so that the failure message below also carries what lighttpd prints to standard error.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  // -D keeps lighttpd in the foreground. Were it to detach, process_ would hold the id of a
  // process that has already exited, and both the listening check and Stop() would miss the
  // server.
  process_->start(
      QStandardPaths::findExecutable(QStringLiteral("lighttpd"),
                                     {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}),
      {QStringLiteral("-D"), QStringLiteral("-f"), config});
  if (!process_->waitForStarted(10000)) {
    *error = QStringLiteral("lighttpd did not start: ") + process_->errorString();
    process_.reset();
    return false;
  }
  // Ready once it accepts a connection; an exit before that means it could not bind or load.
  QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired()) {
    if (process_->state() == QProcess::NotRunning) break;
    // Listening itself, not another process that took the port first.
    if (ProcessListensOn(process_->processId(), port)) {
      port_ = port;
      return true;
    }
    // Serves as the pause between polls and also lets QProcess notice an exit without an event
    // loop, which the state check above relies on.
    process_->waitForFinished(20);
  }
  *error = QStringLiteral("lighttpd did not come up on port %1: %2 %3")
               .arg(port)
               .arg(QString::fromUtf8(process_->readAll()), ReadLog());
  // Comes after the message is built, because Stop() destroys process_ along with its unread
  // output.
  Stop();
  return false;
}

// Harmless when nothing runs, so the destructor can follow an explicit call. The server gets five
// seconds to end by itself before it is killed.
void HttpsGitServer::Stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
      process_->kill();
      process_->waitForFinished(5000);
    }
  }
  process_.reset();
  port_ = 0;
}

QString HttpsGitServer::Url(const QString& name) const {
  return QStringLiteral("%1://127.0.0.1:%2/git/%3")
      .arg(options_.Certificate ? QStringLiteral("https") : QStringLiteral("http"))
      .arg(port_)
      .arg(name);
}

QString HttpsGitServer::ReadLog() const {
  QFile file(QDir(options_.WorkFolder).filePath(QStringLiteral("lighttpd-error.log")));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace quintavel::testing
