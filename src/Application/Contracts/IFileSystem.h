#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"

namespace quintavel {

// One entry of a folder listing.
struct DirectoryEntry {
  QString Name;
  QString FullPath;
  bool IsFolder = false;
  bool operator==(const DirectoryEntry&) const = default;
  QString ToString() const;
};

// Every read and write of a journal folder's files. Failures come back as Results with a
// FileSystem error code and the platform's message; nothing throws except SaveFileToDeviceAsync.
// Whole-file rewrites (WriteAllTextAsync, SeekWriteAsync) are atomic: a failure leaves the old
// file as it was.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  virtual QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(
      QString path, CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenWriteAsync(
      QString path, CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<QString>> ReadAllTextAsync(QString path,
                                                        CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> WriteAllTextAsync(QString path, QString content,
                                                      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> AppendTextAsync(QString path, QString content,
                                                    CancellationToken cancel = {}) = 0;
  // The file's bytes exactly as stored (a byte-order mark included). Fails with ReadAllText.
  virtual QCoro::Task<Result<QByteArray>> ReadAllBytesAsync(QString path,
                                                            CancellationToken cancel = {});
  // Replaces the whole file with exactly these bytes, so lines a caller did not change keep their
  // bytes (invalid UTF-8 and a byte-order mark included). Fails with WriteAllText. The default
  // goes through WriteAllTextAsync and fails for bytes that text cannot carry unchanged.
  virtual QCoro::Task<Result<Unit>> WriteAllBytesAsync(QString path, QByteArray content,
                                                       CancellationToken cancel = {});
  // Replaces the record block that starts at `offset` (bytes after any byte-order mark) with
  // `content`; every byte outside the block stays as it was. An offset outside the file fails.
  virtual QCoro::Task<Result<Unit>> SeekWriteAsync(QString path, qint64 offset, QString content,
                                                   CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<bool>> FileExistsAsync(QString path,
                                                    CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<bool>> FolderExistsAsync(QString path,
                                                      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> CreateFolderAsync(QString path,
                                                      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> DeleteAsync(QString path, CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<QStringList>> ListFilesAsync(QString folder, QString pattern,
                                                          CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<std::vector<DirectoryEntry>>> ListDirectoryAsync(
      QString folder, CancellationToken cancel = {}) = 0;
  // Writes a copy for the user into ~/Downloads/quintavel; returns the path; throws on failure.
  virtual QCoro::Task<QString> SaveFileToDeviceAsync(QString file_name, QString content) = 0;
};

}  // namespace quintavel
