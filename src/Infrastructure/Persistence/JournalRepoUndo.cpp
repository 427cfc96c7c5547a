#include <QFileInfo>
#include <exception>
#include <utility>

#include "Infrastructure/Persistence/JournalIntent.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalRepoInternal.h"

// Undoing an operation as a whole: the current turn's after a failure part-way, and one that a
// crash interrupted, before the journal is read.

namespace quintavel {

Result<Unit> JournalRepo::RollBackWrites() {
  RequireWriteTurn("RollBackWrites");
  ForgetWritten();
  if (!intent_) return Unit{};
  try {
    intent_->RollBack();
  } catch (const std::exception& error) {
    // The log stays: the next load (or the next write, before it writes) puts the files back.
    // This turn lets go of it, so ending the turn cannot remove it.
    intent_.reset();
    return Error{ErrorCode::JournalRepo::Reload,
                 QStringLiteral("The files changed so far could not all be put back (%1); they "
                                "will be when the journal is next opened.")
                     .arg(QString::fromUtf8(error.what()))};
  }
  intent_.reset();
  return Unit{};
}

QCoro::Task<Error> JournalRepo::UndoOperationAsync(Error failure) {
  if (std::exchange(lone_write_, LoneWrite::None) == LoneWrite::Done) {
    // The one file written stays as written: what the user sees must be the files.
    co_await ReloadAsync();
    co_return failure;
  }
  // Nothing written: the files and what was read of them still agree.
  if (!intent_ || intent_->IsEmpty()) co_return failure;
  const Result<Unit> rolled_back = RollBackWrites();
  // Not cancellable: what the user sees must be the files as they now are.
  co_await ReloadAsync();
  if (!rolled_back.IsOk()) {
    failure.Message += QStringLiteral(" ") + rolled_back.Error().Message;
  }
  co_return failure;
}

void JournalRepo::CompleteOperation() noexcept {
  lone_write_ = LoneWrite::None;
  ForgetWritten();
  if (!intent_) return;
  try {
    intent_->Finish();
  } catch (...) {
    // The log stays and the next load undoes the operation: the journal is then as it was
    // before it, which is whole too.
  }
  intent_.reset();
}

Result<Unit> RecoverInterruptedOperation(const QString& path, QStringList& notes) {
  try {
    JournalIntent::Recover(QFileInfo(path).absolutePath(), &notes);
  } catch (const std::exception& error) {
    return Error{ErrorCode::JournalRepo::Load,
                 QStringLiteral("A change that was interrupted could not be undone, so the "
                                "journal was not opened: %1")
                     .arg(QString::fromUtf8(error.what()))};
  }
  return Unit{};
}

Result<Unit> JournalRepo::RecoverInterrupted(const QString& path) {
  // Inside a write turn the log is this process's own operation in progress.
  if (writers_.load() != 0) return Unit{};
  QStringList notes;
  return RecoverInterruptedOperation(path, notes);
}

}  // namespace quintavel
