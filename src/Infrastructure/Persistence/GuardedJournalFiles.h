#pragma once

#include <memory>

#include "Application/Contracts/IFileSystem.h"

namespace quintavel {

class JournalRepo;

// The file system as a journal's writers see it. Reads pass straight through. A write or delete
// made while the journal's write turn is held is first checked and recorded by the journal
// (JournalRepo::PrepareWrite): a path that resolves outside the journal's folder is refused, and
// every file is recorded in the operation's undo log before its first change. Writes made outside
// a turn pass straight through. A file a write in a turn creates takes the entry file's mode.
class GuardedJournalFiles final : public IFileSystem {
 public:
  GuardedJournalFiles(std::shared_ptr<IFileSystem> inner, JournalRepo* journal);

  const std::shared_ptr<IFileSystem>& Inner() const { return inner_; }
  JournalRepo* Journal() const { return journal_; }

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

 private:
  // Whether a write to `path` in the journal's turn makes a new file: it then takes the entry
  // file's mode.
  bool Creates(const QString& path) const;

  std::shared_ptr<IFileSystem> inner_;
  JournalRepo* journal_;
};

}  // namespace quintavel
