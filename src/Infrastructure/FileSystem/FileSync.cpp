/*
 * Pushes file bytes and folder entries to the disk through POSIX calls, reads a file's identity
 * and times with stat, and decides whether a path leads into a folder once links are followed. The
 * functions share no state and report failure in their return value, without throwing.
 * ResolvesInside rests on ResolvedPath, whose empty string means the place cannot be told and
 * counts as outside.
 */
#include "Infrastructure/FileSystem/FileSync.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quintavel {

bool SyncFile(QFileDevice& file) {
  // Qt's own buffer must reach the kernel first, since fsync covers only what the kernel already
  // holds.
  if (!file.flush()) return false;
#ifdef Q_OS_UNIX
  return ::fsync(file.handle()) == 0;
#else
  return true;
#endif
}

bool SyncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
  const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
#else
  Q_UNUSED(folder);
  return true;
#endif
}

std::optional<FileStamp> StampOf(const QString& path) {
#ifdef Q_OS_LINUX
  struct stat facts {};
  if (::stat(QFile::encodeName(path).constData(), &facts) != 0) return std::nullopt;
  const auto ns = [](const struct timespec& at) {
    return static_cast<qint64>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
  };
  return FileStamp{static_cast<quint64>(facts.st_dev), static_cast<quint64>(facts.st_ino),
                   static_cast<qint64>(facts.st_size), ns(facts.st_mtim), ns(facts.st_ctim)};
#else
  Q_UNUSED(path);
  return std::nullopt;
#endif
}

namespace {

// The path with its links resolved: the longest part that exists, made canonical, then the rest
// as written (already cleaned, so no ".." is left in it).
QString ResolvedPath(const QString& path) {
  QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QStringList rest;
  // Walks up until something exists. For "/j/a/b.txt" with only "/j" present, "b.txt" and then "a"
  // move into `rest`, and both are joined to the canonical "/j" afterwards.
  while (!existing.isEmpty()) {
    const QFileInfo info(existing);
    // A dangling link exists as a name but has no canonical form: its target is unknown.
    if (info.exists()) break;
    if (info.isSymLink()) return QString();
    const qsizetype slash = existing.lastIndexOf(u'/');
    if (slash < 0) return QString();
    rest.prepend(existing.mid(slash + 1));
    existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    if (slash == 0 && rest.first().isEmpty()) break;
  }
  const QString canonical = QFileInfo(existing).canonicalFilePath();
  if (canonical.isEmpty()) return QString();
  if (rest.isEmpty()) return canonical;
  return QDir::cleanPath(canonical + u'/' + rest.join(u'/'));
}

}  // namespace

bool ResolvesInside(const QString& path, const QString& folder) {
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty()) return false;
  const QString resolved = ResolvedPath(path);
  if (resolved.isEmpty()) return false;
  // The added slash keeps "/data/journal2" from passing as inside "/data/journal"; the root "/"
  // already ends in one.
  return resolved == root || resolved.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

}  // namespace quintavel
