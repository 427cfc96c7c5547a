#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"

namespace quintavel {

// Replaces many record blocks of the journal files at once. Every change is the one
// IFileSystem::SeekWriteAsync would make (the block that starts at the offset, as
// DesktopFileSystem::FindTransactionEnd delimits it, gives way to the new text), applied to what
// the changes before it left; but all changes of one file are made in memory and the file is
// read once and written once. The bytes written are those that one SeekWriteAsync per change
// would leave.
//
// Callers list the changes from the highest start offset down (over all files together), so every
// offset still addresses the text it was read from.
class JournalBlockWriter {
 public:
  struct Change {
    QString File;
    qint64 Offset = 0;
    // Empty to delete the block.
    QString Text;
  };

  // Called before each file is read; an exception it raises stops the rewrite there (the files
  // already written stay written).
  using BeforeFile = std::function<void(const QString& file)>;
  // Called with the position of each change, in list order within its file, once its file has
  // been written.
  using Written = std::function<void(std::size_t index)>;

  explicit JournalBlockWriter(std::shared_ptr<IFileSystem> files);

  // One result per change, in list order. A change whose offset lies outside the file fails
  // alone ("Offset <n> is outside the file (<size> bytes)"); a failed write fails every change of
  // that file. The files are taken in the order in which they first appear. A file whose bytes
  // the text interface cannot carry unchanged (UTF-16 or UTF-32, invalid UTF-8), or that cannot
  // be read whole, gets one SeekWriteAsync per change instead.
  QCoro::Task<std::vector<Result<Unit>>> RewriteAsync(std::vector<Change> changes,
                                                      BeforeFile before_file = {},
                                                      Written written = {},
                                                      CancellationToken cancel = {});

  // The in-memory part: `body` (a file's bytes after any byte-order mark) with `changes` applied
  // in order; `results` receives one entry per change. Linear in the size of the file when the
  // offsets fall from one change to the next.
  static QByteArray Splice(QByteArrayView body, const std::vector<Change>& changes,
                           std::vector<Result<Unit>>& results);

 private:
  QCoro::Task<std::vector<Result<Unit>>> RewriteFileAsync(QString path, std::vector<Change> changes,
                                                          CancellationToken cancel);
  QCoro::Task<std::vector<Result<Unit>>> SeekWriteEachAsync(QString path,
                                                            std::vector<Change> changes,
                                                            CancellationToken cancel);

  std::shared_ptr<IFileSystem> files_;
};

}  // namespace quintavel
