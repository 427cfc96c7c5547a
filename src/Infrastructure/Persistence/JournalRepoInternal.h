#pragma once

// What the parts of JournalRepo (its loads, re-reads, write turns and undo) share and nobody
// else uses.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "Common/AsyncLock.h"
#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

// The journal holds records with their missing amount inferred.
inline constexpr JournalParser::Options kJournalReading{.InferAmounts = true};

inline Error NoJournalLoaded(const ErrorCode& code) {
  return Error{code, QStringLiteral("No journal loaded")};
}

// Undoes an operation a crash interrupted in the journal whose entry file is `path`; `notes` gets
// what the user is to decide about a file changed since.
Result<Unit> RecoverInterruptedOperation(const QString& path, QStringList& notes);

// What the coroutines a journal started share with it and keep after it has ended: its locks (a
// permit held then is given back into them) and whether it has ended, which a coroutine that
// resumes afterwards looks at before it touches the journal. The journal's end waits for the work
// it runs on the thread pool, which reads and replaces its state.
struct JournalLifetime {
  // Load, reload and re-read, one at a time.
  AsyncLock Lock;
  // The write queue.
  AsyncLock WriteLock;

  bool Ended() const {
    std::lock_guard guard(mutex);
    return ended;
  }
  // Throws OperationCancelled once the journal has ended.
  void ThrowIfEnded() const;
  // Marks the journal ended, then waits for the pool work under way to finish.
  void End();
  // Counts a piece of pool work in; false (nothing counted) once the journal has ended, and the
  // work must not touch it.
  bool BeginPoolWork();
  void EndPoolWork();

 private:
  mutable std::mutex mutex;
  std::condition_variable pool_idle;
  bool ended = false;
  int pool_work = 0;
};

struct JournalRepo::WrittenFile {
  QString FullPath;
  QByteArray Bytes;
  FileStamp Stamp;
  // The bytes this turn read of the file before writing it, when it did.
  std::optional<QByteArray> Before;
};

}  // namespace quintavel
