#pragma once

#include <QByteArrayView>

#include "Application/Contracts/IFileSystem.h"
#include "Infrastructure/FileSystem/AtomicFileWriter.h"

namespace quintavel {

// The file-system service over the local disk. Stateless; callable from any thread. A whole-file
// read or write (ReadAll..., WriteAll..., AppendTextAsync, SeekWriteAsync) of a file of a
// megabyte or more does its disk work on the thread pool and resumes the caller on its own
// thread, which must then run an event loop; every other operation does its work before its
// task returns. Whole-file writes (WriteAll..., AppendTextAsync, SeekWriteAsync,
// SaveFileToDeviceAsync) replace the file atomically.
class DesktopFileSystem final : public IFileSystem {
 public:
  DesktopFileSystem() = default;
  explicit DesktopFileSystem(AtomicFileWriter writer);

  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(
      QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenWriteAsync(
      QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<QString>> ReadAllTextAsync(QString path,
                                                CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> WriteAllTextAsync(QString path, QString content,
                                              CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> AppendTextAsync(QString path, QString content,
                                            CancellationToken cancel = {}) override;
  QCoro::Task<Result<QByteArray>> ReadAllBytesAsync(QString path,
                                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> WriteAllBytesAsync(QString path, QByteArray content,
                                               CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> SeekWriteAsync(QString path, qint64 offset, QString content,
                                           CancellationToken cancel = {}) override;
  QCoro::Task<Result<bool>> FileExistsAsync(QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<bool>> FolderExistsAsync(QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> CreateFolderAsync(QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> DeleteAsync(QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<QStringList>> ListFilesAsync(QString folder, QString pattern,
                                                  CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<DirectoryEntry>>> ListDirectoryAsync(
      QString folder, CancellationToken cancel = {}) override;
  QCoro::Task<QString> SaveFileToDeviceAsync(QString file_name, QString content) override;

  // Where the record block that starts at `start` ends in `bytes` (a file's bytes after any
  // byte-order mark). The block is the header line, every indented line after it, and then the
  // blank lines that follow; it ends at the first non-blank line that begins at the left margin
  // or, after a blank line, at any non-blank line (indented text after a blank line belongs to no
  // record). Lines end at "\r\n", "\r" or "\n", as the journal parser splits them.
  static qint64 FindTransactionEnd(QByteArrayView bytes, qint64 start);

 private:
  AtomicFileWriter writer_;
};

}  // namespace quintavel
