#include "Support/LoopbackListening.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace quintavel::testing {

// Whether process `pid` holds a socket listening on 127.0.0.1:`port`. Connecting alone does not
// tell: under load another test's server can take the port between our probe and our bind, and
// the connection then reaches that server while ours is still on its way out.
bool ProcessListensOn(qint64 pid, int port) {
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly)) return false;
  const QString local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
  QString inode;
  const QList<QByteArray> lines = table.readAll().split('\n');
  for (const QByteArray& line : lines) {
    const QStringList fields = QString::fromLatin1(line).simplified().split(u' ');
    // sl local_address rem_address st ... inode: state 0A is LISTEN.
    if (fields.size() > 9 && fields[1] == local && fields[3] == QStringLiteral("0A")) {
      inode = fields[9];
      break;
    }
  }
  if (inode.isEmpty()) return false;
  const QString wanted = QStringLiteral("socket:[%1]").arg(inode);
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  const QStringList entries =
      QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& fd : entries) {
    char target[128];
    const QByteArray link = (fds + u'/' + fd).toLocal8Bit();
    const ssize_t length = readlink(link.constData(), target, sizeof(target) - 1);
    if (length > 0 && QByteArray(target, static_cast<int>(length)) == wanted.toLatin1()) {
      return true;
    }
  }
  return false;
}

}  // namespace quintavel::testing
