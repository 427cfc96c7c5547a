#include <QDir>
#include <QFileInfo>
#include <stdexcept>
#include <string>
#include <utility>

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalRepoInternal.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"

// The journal's write turns: one writer at a time, each write checked and recorded in the
// operation's undo log before it lands, and what a turn wrote and read kept for its re-read.

namespace quintavel {

using journal_order::FullPath;

QCoro::Task<JournalRepo::WriteTurn> JournalRepo::BeginWriteAsync(CancellationToken cancel) {
  const std::shared_ptr<JournalLifetime> lifetime = lifetime_;
  AsyncLock::Releaser held = co_await lifetime->WriteLock.LockAsync(std::move(cancel));
  lifetime->ThrowIfEnded();
  const int before = writers_.fetch_add(1);
  if (before != 0) {
    writers_.fetch_sub(1);
    throw std::logic_error("Two writes of one journal overlap");
  }
  co_return WriteTurn(this, lifetime, std::move(held));
}

void JournalWriteTurn::Release() noexcept {
  if (JournalRepo* journal = std::exchange(journal_, nullptr)) {
    // A journal that ended during the turn is gone: its operation stays unfinished, as after a
    // crash, and the next load undoes it from its log.
    if (!lifetime_->Ended()) {
      journal->CompleteOperation();
      journal->writers_.fetch_sub(1);
    }
    held_.Release();
    lifetime_.reset();
  }
}

void JournalRepo::RequireWriteTurn(const char* what) const {
#ifndef NDEBUG
  if (writers_.load() == 0) {
    throw std::logic_error(std::string("Journal written outside a write turn: ") + what);
  }
#else
  (void)what;
#endif
}

std::optional<Error> JournalRepo::WriteRefusal(const ErrorCode& code) const {
  const std::optional<QString> folder = JournalFolder();
  // While a sync's merge waits for the user's choices the journal's files are the merge's: an
  // edit written now would be merged over or thrown away when the merge ends.
  if (folder &&
      QFileInfo::exists(QDir(*folder).filePath(QStringLiteral(".git/quintavel-sync-merge")))) {
    return Error{code,
                 QStringLiteral("Nothing was saved: a sync is waiting for your choices on the Sync "
                                "screen. Apply or cancel them there, then make the change again.")};
  }
  std::lock_guard guard(refusal_mutex_);
  if (refusal_) return Error{code, *refusal_};
  return std::nullopt;
}

void JournalRepo::RefuseWrites(std::optional<QString> reason) {
  std::lock_guard guard(refusal_mutex_);
  refusal_ = std::move(reason);
}

Result<Unit> JournalRepo::CheckInsideFolder(const QString& path, const ErrorCode& code) const {
  if (writers_.load() == 0) return Unit{};
  const std::optional<QString> folder = JournalFolder();
  if (!folder) return Unit{};
  if (ResolvesInside(path, *folder)) return Unit{};
  return Error{code, QStringLiteral("Nothing was written: %1 lies outside the journal folder %2 "
                                    "(links followed). Journal files are only written inside "
                                    "their folder.")
                         .arg(path, *folder)};
}

Result<Unit> JournalRepo::PrepareWrite(const QString& path, const ErrorCode& code, bool whole_file,
                                       bool in_place) {
  if (writers_.load() == 0) return Unit{};
  const std::optional<QString> folder = JournalFolder();
  if (!folder) return Unit{};
  Result<Unit> inside = CheckInsideFolder(path, code);
  if (!inside.IsOk()) return inside;
  // A file the load did not read holds records the journal does not know of: a write from what
  // the journal holds would lose them.
  if (Snapshot()->LeftOutFiles.contains(FullPath(path))) {
    return Error{code, QStringLiteral("The file %1 was not read when the journal was loaded (see "
                                      "the load's problems), so nothing is written to it.")
                           .arg(path)};
  }
#ifndef NDEBUG
  if (lone_write_ == LoneWrite::Done) {
    throw std::logic_error("An operation announced as one whole-file write wrote again");
  }
#endif
  if (std::optional<Error> refused = WriteRefusal(code)) return *refused;
  const bool lone = lone_write_ == LoneWrite::Expected && whole_file;
  lone_write_ = lone ? LoneWrite::Done : LoneWrite::None;
  try {
    if (!intent_) {
      // A log left by an operation that a crash interrupted, not yet undone by a load: undo it now
      // and have the caller read the journal again before anything is written over it.
      if (!JournalIntent::Recover(*folder).isEmpty()) {
        lone_write_ = LoneWrite::None;
        return Error{ErrorCode::JournalRepo::ChangedOnDisk,
                     QStringLiteral("An unfinished change from an earlier session was undone, so "
                                    "nothing was written. The journal has been read again; please "
                                    "make the change once more.")};
      }
      intent_ = std::make_unique<JournalIntent>(*folder);
    }
    if (!lone) intent_->Protect(path, in_place);
  } catch (const std::exception& error) {
    return Error{
        code,
        QStringLiteral("Nothing was written to %1: %2").arg(path, QString::fromUtf8(error.what()))};
  }
  return Unit{};
}

void JournalRepo::NoteWritten(const QString& path, QByteArray bytes) {
  if (writers_.load() == 0) return;
  // Taken after the write: a later change by anyone gives the file another stamp.
  const std::optional<FileStamp> stamp = StampOf(path);
  const QString full = FullPath(path);
  std::unique_ptr<WrittenFile> replaced;
  std::optional<std::pair<QString, QByteArray>> read;
  std::lock_guard guard(written_mutex_);
  read = std::exchange(read_, std::nullopt);
  replaced = std::move(written_);
  if (!stamp || stamp->Size != bytes.size()) return;
  written_ = std::make_unique<WrittenFile>(WrittenFile{full, std::move(bytes), *stamp, {}});
  if (read && read->first == full) written_->Before = std::move(read->second);
}

void JournalRepo::NoteRead(const QString& path, QByteArray bytes) {
  if (writers_.load() == 0) return;
  const QString full = FullPath(path);
  std::optional<std::pair<QString, QByteArray>> replaced;
  std::lock_guard guard(written_mutex_);
  replaced = std::exchange(read_, std::make_pair(full, std::move(bytes)));
}

void JournalRepo::ForgetWritten() noexcept {
  // Let go of outside the lock.
  std::unique_ptr<WrittenFile> forgotten;
  std::optional<std::pair<QString, QByteArray>> read;
  std::lock_guard guard(written_mutex_);
  forgotten = std::move(written_);
  read = std::exchange(read_, std::nullopt);
}

std::unique_ptr<JournalRepo::WrittenFile> JournalRepo::TakeWritten(const QString& path) {
  std::unique_ptr<WrittenFile> taken;
  {
    std::lock_guard guard(written_mutex_);
    if (!written_ || written_->FullPath != FullPath(path)) return nullptr;
    taken = std::move(written_);
  }
  if (StampOf(path) != std::optional<FileStamp>(taken->Stamp)) return nullptr;
  return taken;
}

void JournalRepo::ExpectOneWholeFileWrite() {
  RequireWriteTurn("ExpectOneWholeFileWrite");
  if (lone_write_ == LoneWrite::None && (!intent_ || intent_->IsEmpty())) {
    lone_write_ = LoneWrite::Expected;
  }
}

QCoro::Task<Result<QStringList>> JournalRepo::RunInWriteTurnAsync(TurnWork work,
                                                                  CancellationToken cancel) {
  WriteTurn turn = co_await BeginWriteAsync(std::move(cancel));
  QCoro::Task<Result<QStringList>> working = work();
  Result<QStringList> done = co_await std::move(working);
  turn.Release();
  co_return done;
}

}  // namespace quintavel
