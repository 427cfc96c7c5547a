#include "StandInTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace quintavel::testing {

void WriteExecutable(const QString& path, const QByteArray& script) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(script) != script.size()) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther);
}

ScopedPathPrefix::ScopedPathPrefix(const QString& folder) : previous_(qgetenv("PATH")) {
  qputenv("PATH", QFile::encodeName(folder) + ':' + previous_);
}

ScopedPathPrefix::~ScopedPathPrefix() { qputenv("PATH", previous_); }

QByteArray ShellScanOfCommandLines(const QString& file) {
  return "for f in /proc/[0-9]*/cmdline; do tr '\\000' ' ' < \"$f\" 2>/dev/null; echo; done >> '" +
         QFile::encodeName(file) + "'\n";
}

}  // namespace quintavel::testing
