#pragma once

#include <QSaveFile>
#include <QString>
#include <mutex>

#include "Common/Exceptions.h"

namespace quintavel::harrowmint {

// The tool's file name, in the install folder and in the release folder.
inline const QString kExecutableName = QStringLiteral("harrowmint");

// The tool writes versions as "v1.2.3" or "1.2.3".
inline QString RemoveLeadingV(QString text) {
  qsizetype count = 0;
  while (count < text.size() && text[count] == u'v') ++count;
  return text.mid(count);
}

// Writes the whole file or throws; a reader never sees it half written.
inline void WriteUtf8File(const QString& path, const QString& text) {
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw Exception(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
  }
}

// Appends whole lines from the tool's threads; read after the tool has exited.
struct LineBuffer {
  std::mutex mutex;
  QString text;

  void Append(const QString& line) {
    std::lock_guard lock(mutex);
    text += line;
    text += u'\n';
  }
  QString Text() {
    std::lock_guard lock(mutex);
    return text;
  }
};

}  // namespace quintavel::harrowmint
