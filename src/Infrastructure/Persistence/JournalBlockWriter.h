#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/ValueObjects/SourceLocation.h"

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
    // Empty to delete the block. Its line feeds become the file's own line breaks.
    QString Text;
    // The record as it was read there (its Length and TextHash), when the change replaces one:
    // the file must still hold exactly those bytes at Offset, followed only by blank lines up to
    // the next entry. Without it (TextHash 0) the block is replaced unchecked.
    std::optional<SourceLocation> Expected{};
    // What the serializer writes for the record as it was read there, when known: the lines and
    // header parts the change leaves alone then keep their bytes (RecordTextMerge).
    QString ReadAs{};
  };
  // Builds the change that replaces (or, with empty text, deletes) the record read at `source`;
  // `read_as` is the serializer's text of that record as read.
  static Change ReplaceRecord(const SourceLocation& source, QString text, QString read_as = {});

  // Called before each file is read; an exception it raises stops the rewrite there (the files
  // already written stay written).
  using BeforeFile = std::function<void(const QString& file)>;
  // Called with the position of each change, in list order within its file, once its file has
  // been written.
  using Written = std::function<void(std::size_t index)>;

  explicit JournalBlockWriter(std::shared_ptr<IFileSystem> files);

  // The bytes of `path` as the caller has just read them in the same write turn: the rewrite
  // takes them instead of reading the file once more.
  void AlreadyRead(QString path, QByteArray bytes);

  // One result per change, in list order. A change whose offset lies outside the file fails
  // alone ("Offset <n> is outside the file (<size> bytes)"); a failed write fails every change of
  // that file. The files are taken in the order in which they first appear. A UTF-16 or UTF-32
  // file gets one SeekWriteAsync per change instead.
  //
  // A file whose bytes the changes leave as they were is not written.
  //
  // Every file is read and every expected record checked before anything is written: when one
  // of them no longer stands where it was read (the file changed on disk since), nothing at all is
  // written and every change fails with JournalRepo.ChangedOnDisk.
  QCoro::Task<std::vector<Result<Unit>>> RewriteAsync(std::vector<Change> changes,
                                                      BeforeFile before_file = {},
                                                      Written written = {},
                                                      CancellationToken cancel = {});
  // The same without the per-file hooks: callers then await it without building any argument in
  // the awaited expression.
  QCoro::Task<std::vector<Result<Unit>>> RewriteAsync(std::vector<Change> changes,
                                                      CancellationToken cancel);

  // The in-memory part: `body` (a file's bytes after any byte-order mark) with `changes` applied
  // in order; `results` receives one entry per change. Linear in the size of the file when the
  // offsets fall from one change to the next.
  static QByteArray Splice(QByteArrayView body, const std::vector<Change>& changes,
                           std::vector<Result<Unit>>& results);
  // Whether `body` (a file's bytes after any byte-order mark) still holds the record `expected`
  // describes at its offset.
  static bool StillHolds(QByteArrayView body, const SourceLocation& expected);
  // Whether a result is the refusal of a write to a file that changed on disk.
  static bool IsChangedOnDisk(const Result<Unit>& result);

 private:
  struct FileWork;
  QCoro::Task<std::vector<Result<Unit>>> RewriteFileAsync(FileWork& work, CancellationToken cancel);
  QCoro::Task<std::vector<Result<Unit>>> SeekWriteEachAsync(QString path,
                                                            std::vector<Change> changes,
                                                            CancellationToken cancel);

  std::shared_ptr<IFileSystem> files_;
  std::optional<std::pair<QString, QByteArray>> already_read_;
};

}  // namespace quintavel
