#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

#include "Common/Result.h"
#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

// Awaits `operation`, which runs inside `journal`'s write turn and may write several files, and
// makes it all-or-nothing: when it fails (or throws) after writing, every file it changed is put
// back from the turn's undo log and the journal read again before the failure is passed on.
// An operation that publishes its change has already completed its undo log, so a failure after
// that changes nothing here.
template <class T>
QCoro::Task<Result<T>> AllOrNothingAsync(JournalRepo& journal, QCoro::Task<Result<T>> operation) {
  std::optional<Result<T>> result;
  std::exception_ptr raised;
  try {
    result.emplace(co_await std::move(operation));
  } catch (...) {
    raised = std::current_exception();
  }
  if (raised) {
    Error undone{ErrorCode::Exception, QString()};
    co_await journal.UndoOperationAsync(std::move(undone));
    std::rethrow_exception(raised);
  }
  if (!result->IsOk()) {
    Error failure = result->Error();
    co_return co_await journal.UndoOperationAsync(std::move(failure));
  }
  co_return std::move(*result);
}

}  // namespace quintavel
