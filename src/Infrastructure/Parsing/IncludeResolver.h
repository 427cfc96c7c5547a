#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "Application/Contracts/IFileSystem.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// Turns the path written in an include directive into the files it names.
class IncludeResolver {
 public:
  // A path starting with "/" or holding ":" is taken as written; any other is joined to
  // `folder` (the including file's folder; empty leaves it as is). Without "*" or "?" the result
  // is that one path, whether or not the file exists. Otherwise the last component is a pattern
  // and the result is every matching file in the folder part and all its subfolders, in the
  // order the file system lists them: none is no error, a failed listing is the result.
  static QCoro::Task<Result<QStringList>> ResolveAsync(QString include_path, QString folder,
                                                       std::shared_ptr<IFileSystem> files,
                                                       CancellationToken cancel = {});
};

}  // namespace quintavel
