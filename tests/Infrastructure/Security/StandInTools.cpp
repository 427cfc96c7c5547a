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
  // One cat for every process: a tr per process took minutes on a busy machine.
  return "cat /proc/[0-9]*/cmdline 2>/dev/null | tr '\\000' ' ' >> '" + QFile::encodeName(file) +
         "'\n";
}

}  // namespace quintavel::testing
