#include "Support/TempDirTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace quintavel::testing {

TempDirTest::TempDirTest() {
  // Without its folder a test would write its journals and settings wherever the relative paths
  // point (a full disk once left a journal in "/"): the test stops before its body runs.
  if (!temp_dir_.isValid()) {
    throw std::runtime_error("Cannot create a temporary folder: " +
                             temp_dir_.errorString().toStdString());
  }
}

QString TempDirTest::Path(const QString& relative) const {
  return relative.isEmpty() ? temp_dir_.path() : temp_dir_.filePath(relative);
}

void TempDirTest::WriteFile(const QString& relative, const QByteArray& bytes) const {
  const QString path = Path(relative);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    ADD_FAILURE() << "Cannot write " << path.toStdString();
    return;
  }
  file.write(bytes);
}

QByteArray TempDirTest::ReadFile(const QString& relative) const {
  QFile file(Path(relative));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "Cannot read " << Path(relative).toStdString();
    return {};
  }
  return file.readAll();
}

bool TempDirTest::Exists(const QString& relative) const {
  return QFileInfo::exists(Path(relative));
}

}  // namespace quintavel::testing
