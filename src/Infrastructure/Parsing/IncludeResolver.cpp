#include "Infrastructure/Parsing/IncludeResolver.h"

#include <utility>

namespace quintavel {

QCoro::Task<Result<QStringList>> IncludeResolver::ResolveAsync(QString include_path, QString folder,
                                                               std::shared_ptr<IFileSystem> files,
                                                               CancellationToken cancel) {
  QString path = std::move(include_path);
  // No "~" or variable expansion: an include names a file of the journal's own tree.
  if (!path.startsWith(u'/') && !path.contains(u':') && !folder.isEmpty()) {
    path = folder.endsWith(u'/') ? folder + path : folder + u'/' + path;
  }
  if (!path.contains(u'*') && !path.contains(u'?')) co_return QStringList{path};

  // Only the last component is a pattern; the folder part is used literally.
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString pattern = slash < 0 ? path : path.sliced(slash + 1);
  const QString pattern_folder =
      slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : path.left(slash));
  co_return co_await files->ListFilesAsync(pattern_folder, pattern, std::move(cancel));
}

}  // namespace quintavel
