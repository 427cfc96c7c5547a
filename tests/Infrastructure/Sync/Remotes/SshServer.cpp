/*
 * Runs a private sshd from a temporary folder that holds its keys, its configuration and the files
 * that clients store. Start() makes the keys, authorizes the client's one and calls Listen(),
 * which picks a port and writes the configuration anew on each try. The log tells Listen() when
 * the server is ready, and Log() keeps adding to the same text. The known-hosts lines and the
 * fingerprint come from the key files and the current port, so they need a successful Start()
 * first.
 */
#include "Infrastructure/Sync/Remotes/SshServer.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include "Infrastructure/Sync/Remotes/WebDavServer.h"

namespace quintavel::testing {

namespace {

constexpr char kSshd[] = "/usr/sbin/sshd";
constexpr char kKeygen[] = "/usr/bin/ssh-keygen";

bool MakeKey(const QString& path, QString* error) {
  QProcess keygen;
  keygen.start(QString::fromLatin1(kKeygen),
               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), path});
  // waitForFinished() also answers false when the program could not be started, so that case ends
  // here too.
  if (!keygen.waitForFinished(20000) || keygen.exitCode() != 0) {
    *error =
        QStringLiteral("ssh-keygen failed: ") + QString::fromUtf8(keygen.readAllStandardError());
    return false;
  }
  return true;
}

}  // namespace

SshServer::~SshServer() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    // Must come before terminate(): the sessions are found through the listener's process id, and
    // they could outlive a listener that is ended alone.
    DropConnections();
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
      process_->kill();
      process_->waitForFinished(5000);
    }
  }
}

QString SshServer::MissingProgram() {
  if (!QFileInfo::exists(QString::fromLatin1(kSshd))) return QStringLiteral("sshd");
  if (!QFileInfo::exists(QString::fromLatin1(kKeygen))) return QStringLiteral("ssh-keygen");
  return {};
}

// The account the tests run under. An sshd that does not run as root can sign in no other user.
QString SshServer::User() const {
  const passwd* entry = getpwuid(geteuid());
  return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString SshServer::ClientKeyFile() const { return dir_.path() + QStringLiteral("/client_key"); }

QString SshServer::Folder(const QString& name) const {
  return dir_.path() + QStringLiteral("/files/") + name;
}

QByteArray SshServer::PublicKeyLine(const QString& file) const {
  QFile key(file);
  if (!key.open(QIODevice::ReadOnly)) return {};
  // A public key file holds the type, the key and a comment, separated by spaces. A known-hosts
  // entry needs the first two, so the comment is dropped.
  const QList<QByteArray> parts = key.readAll().trimmed().split(' ');
  return parts.size() >= 2 ? parts[0] + ' ' + parts[1] : QByteArray();
}

QByteArray SshServer::KnownHostsLine() const {
  // Known-hosts files write an address in brackets with its port when the port is not 22.
  return QStringLiteral("[127.0.0.1]:%1 ").arg(port_).toUtf8() +
         PublicKeyLine(dir_.path() + QStringLiteral("/host_key.pub"));
}

QByteArray SshServer::OtherKeyKnownHostsLine() const {
  return QStringLiteral("[127.0.0.1]:%1 ").arg(port_).toUtf8() +
         PublicKeyLine(dir_.path() + QStringLiteral("/other_host_key.pub"));
}

QString SshServer::HostKeyFingerprint() const {
  QProcess keygen;
  keygen.start(QString::fromLatin1(kKeygen),
               {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                QStringLiteral("-f"), dir_.path() + QStringLiteral("/host_key.pub")});
  keygen.waitForFinished(20000);
  // ssh-keygen prints the key's size, then the fingerprint, then the comment and type, so the
  // second part is the one wanted.
  const QList<QByteArray> parts = keygen.readAllStandardOutput().split(' ');
  return parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString();
}

bool SshServer::Start(QString* error) {
  if (!dir_.isValid()) {
    *error = QStringLiteral("No temporary folder");
    return false;
  }
  const QString root = dir_.path();
  QDir().mkpath(root + QStringLiteral("/files"));
  // The configuration names only host_key. The other host pair is never served; it stands in for a
  // key that no longer matches.
  if (!MakeKey(root + QStringLiteral("/host_key"), error) ||
      !MakeKey(root + QStringLiteral("/other_host_key"), error) ||
      !MakeKey(ClientKeyFile(), error)) {
    return false;
  }
  QFile::copy(ClientKeyFile() + QStringLiteral(".pub"), root + QStringLiteral("/authorized_keys"));
  // sshd started by root separates privileges into this folder, which the system makes at boot
  // only when its own sshd service runs.
  if (geteuid() == 0) QDir().mkpath(QStringLiteral("/run/sshd"));
  // Tests run in parallel processes: another one may take the free port before sshd binds it,
  // and then sshd exits. Another port then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Listen(error)) return true;
  }
  return false;
}

bool SshServer::Listen(QString* error) {
  const QString root = dir_.path();
  port_ = FreeLoopbackPort();
  // Text left from a failed try must not be taken for this server's "Server listening".
  log_.clear();
  // StrictModes is off so that sshd does not reject the authorized keys over the permissions of
  // the folders above them.
  const QString config = QStringLiteral(R"(Port %1
ListenAddress 127.0.0.1
HostKey %2/host_key
PidFile %2/sshd.pid
AuthorizedKeysFile %2/authorized_keys
PasswordAuthentication yes
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin yes
LogLevel DEBUG1
Subsystem sftp internal-sftp
)")
                             .arg(port_)
                             .arg(root);
  QFile file(root + QStringLiteral("/sshd_config"));
  if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
    *error = QStringLiteral("Could not write the sshd configuration");
    return false;
  }
  // Closing writes out what is still buffered, so sshd reads the complete file.
  file.close();
  process_ = std::make_unique<QProcess>();
  EndWithThisProcess(*process_);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  // With -D the server stays in the foreground, so the process state and id are those of the
  // listener. With -e it logs to the error stream, which the merged channels bring into readAll().
  process_->start(QString::fromLatin1(kSshd),
                  {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                   root + QStringLiteral("/sshd_config")});
  QDeadlineTimer deadline(std::chrono::seconds(20));
  // An sshd that could not bind its port exits, which ends the loop early and lets Start() try
  // another port.
  while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
    process_->waitForReadyRead(100);
    log_ += QString::fromUtf8(process_->readAll());
    if (log_.contains(QStringLiteral("Server listening"))) return true;
  }
  *error = QStringLiteral("sshd did not start: ") + log_;
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
  return false;
}

QString SshServer::Log() {
  // The server writes its log as things happen; give it a moment to finish the last lines.
  for (int i = 0; i < 5; ++i) {
    process_->waitForReadyRead(50);
    log_ += QString::fromUtf8(process_->readAll());
  }
  return log_;
}

// Relies on Linux's /proc. The listener itself is left running; when the list cannot be read,
// nothing is ended.
void SshServer::DropConnections() {
  if (!process_) return;
  const qint64 pid = process_->processId();
  // The connections are served by the server's children.
  QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
  if (!children.open(QIODevice::ReadOnly)) return;
  // The list may end in a space: "812 815 " splits into 812, 815 and an empty piece, which fails
  // to convert and is passed over.
  for (const QByteArray& child : children.readAll().split(' ')) {
    bool ok = false;
    const int child_pid = child.trimmed().toInt(&ok);
    if (ok && child_pid > 0) kill(child_pid, SIGTERM);
  }
  // Gives the sessions time to end before the caller uses its connection again.
  QThread::msleep(200);
}

}  // namespace quintavel::testing
