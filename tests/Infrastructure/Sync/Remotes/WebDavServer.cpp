#include "Infrastructure/Sync/Remotes/WebDavServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "Support/LoopbackListening.h"

namespace quintavel::testing {

namespace {

constexpr char kApache[] = "/usr/sbin/apache2";
constexpr char kModules[] = "/usr/lib/apache2/modules";

bool WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Apache's children run as www-data when the tests run as root: they must be able to write.
void OpenToEveryone(const QString& path) {
  QFile::setPermissions(
      path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

}  // namespace

int FreeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

void EndWithThisProcess(QProcess& process) {
  process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

WebDavServer::WebDavServer(Kind kind) : kind_(kind) {}

WebDavServer::~WebDavServer() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
      process_->kill();
      process_->waitForFinished(5000);
    }
  }
}

QString WebDavServer::MissingProgram(Kind kind) {
  if (kind == Kind::Apache) {
    if (!QFileInfo::exists(QString::fromLatin1(kApache))) return QStringLiteral("apache2");
    if (!QFileInfo::exists(QString::fromLatin1(kModules) + QStringLiteral("/mod_dav_fs.so"))) {
      return QStringLiteral("apache2 (mod_dav_fs)");
    }
    return {};
  }
  return QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty()
             ? QStringLiteral("rclone")
             : QString();
}

QString WebDavServer::Url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port_) + path;
}

QString WebDavServer::ShareUrl() const {
  return kind_ == Kind::Apache ? Url(QStringLiteral("/dav")) : Url();
}

QStringList WebDavServer::TakeRequests() {
  const QString path = dir_.path() + QStringLiteral("/access.log");
  // The server writes a request's line only after it has answered: the client can be done
  // before the line is there. Waits until the log has stayed the same for a moment.
  qint64 size = QFileInfo(path).size();
  for (int quiet = 0; quiet < 3;) {
    QThread::msleep(10);
    const qint64 now = QFileInfo(path).size();
    quiet = now == size ? quiet + 1 : 0;
    size = now;
  }
  QFile log(path);
  if (!log.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
  const QStringList fresh = lines.mid(requests_seen_);
  requests_seen_ = lines.size();
  return fresh;
}

QString WebDavServer::DataFolder() const { return dir_.path() + QStringLiteral("/data"); }

bool WebDavServer::Start(QString* error) {
  if (!dir_.isValid()) {
    *error = QStringLiteral("No temporary folder");
    return false;
  }
  QDir().mkpath(DataFolder());
  OpenToEveryone(dir_.path());
  OpenToEveryone(DataFolder());
  // Tests run in parallel processes: another one may take the free port before the server binds
  // it, and then the server exits. Another port then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    const bool started = kind_ == Kind::Apache ? StartApache(error) : StartRclone(error);
    if (started && WaitUntilListening(error)) return true;
    if (process_ && process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(5000);
    }
  }
  return false;
}

bool WebDavServer::StartApache(QString* error) {
  const QString root = dir_.path();
  QDir().mkpath(root + QStringLiteral("/run"));
  OpenToEveryone(root + QStringLiteral("/run"));
  QDir().mkpath(root + QStringLiteral("/empty"));
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray(kPassword), QCryptographicHash::Sha1).toBase64();
  if (!WriteText(root + QStringLiteral("/htpasswd"),
                 QByteArray(kUser) + ":{SHA}" + digest + '\n')) {
    *error = QStringLiteral("Could not write htpasswd");
    return false;
  }
  QString config = QStringLiteral(R"(ServerName 127.0.0.1
Listen 127.0.0.1:%1
PidFile %2/run/httpd.pid
DefaultRuntimeDir %2/run
ErrorLog %2/error.log
LogLevel warn
LoadModule mpm_event_module %3/mod_mpm_event.so
LoadModule authz_core_module %3/mod_authz_core.so
LoadModule authn_core_module %3/mod_authn_core.so
LoadModule authn_file_module %3/mod_authn_file.so
LoadModule auth_basic_module %3/mod_auth_basic.so
LoadModule authz_user_module %3/mod_authz_user.so
LoadModule alias_module %3/mod_alias.so
LoadModule dav_module %3/mod_dav.so
LoadModule dav_fs_module %3/mod_dav_fs.so
StartServers 1
ServerLimit 2
ThreadsPerChild 16
MaxRequestWorkers 32
LogFormat "%m %U %>s" requests
CustomLog %2/access.log requests
DocumentRoot %2/empty
DAVLockDB %2/run/DavLock
Alias /dav-all %2/data
Alias /dav %2/data
<Directory %2/data>
  Dav On
  AuthType Basic
  AuthName "Journal"
  AuthBasicProvider file
  AuthUserFile %2/htpasswd
  Require valid-user
</Directory>
<Location /dav-all>
  DavDepthInfinity On
</Location>
)")
                       .arg(port_)
                       .arg(root, QString::fromLatin1(kModules));
  if (geteuid() == 0) config += QStringLiteral("User www-data\nGroup www-data\n");
  const QString config_path = root + QStringLiteral("/httpd.conf");
  if (!WriteText(config_path, config.toUtf8())) {
    *error = QStringLiteral("Could not write the Apache configuration");
    return false;
  }
  process_ = std::make_unique<QProcess>();
  EndWithThisProcess(*process_);
  process_->setProgram(QString::fromLatin1(kApache));
  process_->setArguments({QStringLiteral("-f"), config_path, QStringLiteral("-DFOREGROUND")});
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start();
  return true;
}

bool WebDavServer::StartRclone(QString* error) {
  process_ = std::make_unique<QProcess>();
  EndWithThisProcess(*process_);
  process_->setProgram(QStandardPaths::findExecutable(QStringLiteral("rclone")));
  process_->setArguments(
      {QStringLiteral("serve"), QStringLiteral("webdav"), DataFolder(), QStringLiteral("--addr"),
       QStringLiteral("127.0.0.1:%1").arg(port_), QStringLiteral("--user"),
       QString::fromLatin1(kUser), QStringLiteral("--pass"), QString::fromLatin1(kPassword),
       QStringLiteral("--config"), dir_.path() + QStringLiteral("/rclone.conf")});
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start();
  (void)error;
  return true;
}

bool WebDavServer::WaitUntilListening(QString* error) {
  QDeadlineTimer deadline(std::chrono::seconds(60));
  while (!deadline.hasExpired()) {
    if (process_->state() == QProcess::NotRunning) break;
    // Our own process holds the listening socket: not another one that took the port while ours
    // failed to bind it.
    if (ProcessListensOn(process_->processId(), port_)) return true;
    process_->waitForFinished(50);
  }
  QFile log(dir_.path() + QStringLiteral("/error.log"));
  const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  *error = QStringLiteral("The WebDAV server did not start: ") +
           QString::fromUtf8(process_->readAll() + logged);
  return false;
}

}  // namespace quintavel::testing
