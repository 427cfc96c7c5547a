#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace quintavel::testing {

// Whether a live process (not a zombie) has `program` in its command line: a stand-in tool that
// a test started and that runs on.
inline bool ProgramRunning(const QString& program) {
  const QByteArray wanted = QFile::encodeName(program);
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    if (!cmdline.readAll().contains(wanted)) continue;
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const qsizetype close = text.lastIndexOf(')');
    if (close >= 0 && text.size() > close + 2 && text[close + 2] != 'Z') return true;
  }
  return false;
}

}  // namespace quintavel::testing
