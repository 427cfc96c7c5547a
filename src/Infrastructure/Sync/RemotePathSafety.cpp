/*
 * Maps a relative name to an absolute path under a folder, judging the name's text first and the
 * cleaned result second.
 */
#include "Infrastructure/Sync/RemotePathSafety.h"

#include <QDir>

namespace quintavel {

std::optional<QString> LocalPathInside(const QString& folder, const QString& relative_path) {
  if (relative_path.isEmpty() || relative_path.startsWith(u'/') || relative_path.contains(u'\\') ||
      relative_path.contains(QChar(0)) || QDir::isAbsolutePath(relative_path)) {
    return std::nullopt;
  }
  for (const QStringView segment : QStringView(relative_path).split(u'/')) {
    if (segment.isEmpty() || segment == u"." || segment == u"..") return std::nullopt;
  }
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString full = QDir::cleanPath(root + u'/' + relative_path);
  // The slash keeps a sibling from matching: "/data/books2" starts with "/data/books" but not with
  // "/data/books/".
  if (!full.startsWith(root + u'/')) return std::nullopt;
  return full;
}

}  // namespace quintavel
