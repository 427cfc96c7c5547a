/*
 * Puts the journal between its writers and the wrapped file system. A write, a folder creation or
 * a delete asks the journal first, and a refusal is returned as the result without the inner call
 * being made; reads, listings and saves to the device go directly to the inner file system. The
 * journal also holds a note of the bytes last written: a whole-file byte write sets it, while the
 * other file changes drop it before they start. Where a write may make a new file, the order is
 * permission, existence test, write, then file mode.
 */
#include "Infrastructure/Persistence/GuardedJournalFiles.h"

#include <QFileInfo>
#include <utility>

#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

// The journal is held by plain pointer, not owned and not tested for null. It must outlive this
// object and the tasks started here, which use it again after they resume.
GuardedJournalFiles::GuardedJournalFiles(std::shared_ptr<IFileSystem> inner, JournalRepo* journal)
    : inner_(std::move(inner)), journal_(journal) {}

// Must be asked before the write, since afterwards the file exists and the answer is false.
// Outside a turn the first test settles it without looking at the disk. A link whose target is
// missing counts as not existing.
bool GuardedJournalFiles::Creates(const QString& path) const {
  return journal_->IsWriting() && !QFileInfo::exists(path);
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> GuardedJournalFiles::OpenReadAsync(
    QString path, CancellationToken cancel) {
  co_return co_await inner_->OpenReadAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> GuardedJournalFiles::OpenWriteAsync(
    QString path, CancellationToken cancel) {
  // The caller writes through the stream after this task has ended, so the bytes are never seen
  // here and an earlier note could not be kept true.
  journal_->ForgetWritten();
  // The stream writes over the file's own bytes.
  Result<Unit> allowed = journal_->PrepareWrite(path, ErrorCode::FileSystem::OpenWrite,
                                                /*whole_file=*/false, /*in_place=*/true);
  // The result type differs from Result<Unit>, so the error is taken out and wrapped anew.
  if (!allowed.IsOk()) co_return std::move(allowed).Error();
  co_return co_await inner_->OpenWriteAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<QString>> GuardedJournalFiles::ReadAllTextAsync(QString path,
                                                                   CancellationToken cancel) {
  co_return co_await inner_->ReadAllTextAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<Unit>> GuardedJournalFiles::WriteAllTextAsync(QString path, QString content,
                                                                 CancellationToken cancel) {
  journal_->ForgetWritten();
  Result<Unit> allowed =
      journal_->PrepareWrite(path, ErrorCode::FileSystem::WriteAllText, /*whole_file=*/true);
  if (!allowed.IsOk()) co_return allowed;
  const bool created = Creates(path);
  // The path is copied, not moved, because the mode step below still needs it.
  Result<Unit> written =
      co_await inner_->WriteAllTextAsync(path, std::move(content), std::move(cancel));
  if (written.IsOk() && created) journal_->TakeEntryMode(path);
  co_return written;
}

QCoro::Task<Result<Unit>> GuardedJournalFiles::AppendTextAsync(QString path, QString content,
                                                               CancellationToken cancel) {
  journal_->ForgetWritten();
  Result<Unit> allowed = journal_->PrepareWrite(path, ErrorCode::FileSystem::AppendText);
  if (!allowed.IsOk()) co_return allowed;
  // For example, the first append to a missing file during a turn gives true and the file takes
  // the entry mode; the next append finds the file and leaves its mode alone.
  const bool created = Creates(path);
  Result<Unit> written =
      co_await inner_->AppendTextAsync(path, std::move(content), std::move(cancel));
  if (written.IsOk() && created) journal_->TakeEntryMode(path);
  co_return written;
}

QCoro::Task<Result<QByteArray>> GuardedJournalFiles::ReadAllBytesAsync(QString path,
                                                                       CancellationToken cancel) {
  Result<QByteArray> read = co_await inner_->ReadAllBytesAsync(path, std::move(cancel));
  // Only bytes read successfully during a turn are reported to the journal.
  if (read.IsOk() && journal_->IsWriting()) journal_->NoteRead(path, read.Value());
  co_return read;
}

QCoro::Task<Result<Unit>> GuardedJournalFiles::WriteAllBytesAsync(QString path, QByteArray content,
                                                                  CancellationToken cancel) {
  // The note is not dropped up front here: a refusal leaves the file untouched, so what was noted
  // before still stands.
  Result<Unit> allowed =
      journal_->PrepareWrite(path, ErrorCode::FileSystem::WriteAllText, /*whole_file=*/true);
  if (!allowed.IsOk()) co_return allowed;
  // Shares the bytes, copies none: the journal's re-read of the file takes them.
  const QByteArray written = content;
  const bool created = Creates(path);
  Result<Unit> result =
      co_await inner_->WriteAllBytesAsync(path, std::move(content), std::move(cancel));
  if (result.IsOk()) {
    if (created) journal_->TakeEntryMode(path);
    journal_->NoteWritten(path, written);
  } else {
    // A failed write may have left the file with old, new or partial content, so no noted bytes
    // can be relied on.
    journal_->ForgetWritten();
  }
  co_return result;
}

QCoro::Task<Result<Unit>> GuardedJournalFiles::SeekWriteAsync(QString path, qint64 offset,
                                                              QString content,
                                                              CancellationToken cancel) {
  // Only part of the file is replaced, so the whole content is not known here afterwards.
  journal_->ForgetWritten();
  Result<Unit> allowed = journal_->PrepareWrite(path, ErrorCode::FileSystem::SeekWrite);
  if (!allowed.IsOk()) co_return allowed;
  co_return co_await inner_->SeekWriteAsync(std::move(path), offset, std::move(content),
                                            std::move(cancel));
}

QCoro::Task<Result<bool>> GuardedJournalFiles::FileExistsAsync(QString path,
                                                               CancellationToken cancel) {
  co_return co_await inner_->FileExistsAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<bool>> GuardedJournalFiles::FolderExistsAsync(QString path,
                                                                 CancellationToken cancel) {
  co_return co_await inner_->FolderExistsAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<Unit>> GuardedJournalFiles::CreateFolderAsync(QString path,
                                                                 CancellationToken cancel) {
  // Only the location is checked: making a folder changes no file's bytes, so there is no write to
  // prepare and the note stays.
  Result<Unit> allowed = journal_->CheckInsideFolder(path, ErrorCode::FileSystem::CreateFolder);
  if (!allowed.IsOk()) co_return allowed;
  co_return co_await inner_->CreateFolderAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<Unit>> GuardedJournalFiles::DeleteAsync(QString path, CancellationToken cancel) {
  journal_->ForgetWritten();
  // A delete goes through the same preparation as a write, and must do so while the file still
  // exists.
  Result<Unit> allowed = journal_->PrepareWrite(path, ErrorCode::FileSystem::Delete);
  if (!allowed.IsOk()) co_return allowed;
  co_return co_await inner_->DeleteAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<QStringList>> GuardedJournalFiles::ListFilesAsync(QString folder,
                                                                     QString pattern,
                                                                     CancellationToken cancel) {
  co_return co_await inner_->ListFilesAsync(std::move(folder), std::move(pattern),
                                            std::move(cancel));
}

QCoro::Task<Result<std::vector<DirectoryEntry>>> GuardedJournalFiles::ListDirectoryAsync(
    QString folder, CancellationToken cancel) {
  co_return co_await inner_->ListDirectoryAsync(std::move(folder), std::move(cancel));
}

QCoro::Task<QString> GuardedJournalFiles::SaveFileToDeviceAsync(QString file_name,
                                                                QString content) {
  co_return co_await inner_->SaveFileToDeviceAsync(std::move(file_name), std::move(content));
}

}  // namespace quintavel
