#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/SynchronizationContext.h"

namespace quintavel {

namespace detail {
template <class T>
struct PoolOutcome {
  std::optional<T> Value;
  std::exception_ptr Error;
};
template <>
struct PoolOutcome<void> {
  std::exception_ptr Error;
};
}  // namespace detail

// Runs blocking work off the calling thread: as one item on the global thread pool when the
// caller has a synchronisation context (the UI thread), and the awaiting coroutine resumes on its
// own thread with the value, or with the very exception `work` threw (a QFuture alone would hand
// back QUnhandledException for anything that is not a QException). On a thread without a context
// (already a worker, with no event loop to resume on) `work` runs inline. `work` must own what it
// reads, and its value must be copyable (the QFuture hands it out by copy).
template <class F>
QCoro::Task<std::invoke_result_t<F&>> RunOnPoolAsync(F work) {
  using Value = std::invoke_result_t<F&>;
  using Outcome = detail::PoolOutcome<Value>;
  if (!SynchronizationContext::Current()) {
    if constexpr (std::is_void_v<Value>) {
      work();
      co_return;
    } else {
      co_return work();
    }
  }
  auto job = [work = std::move(work)]() mutable {
    Outcome outcome;
    try {
      if constexpr (std::is_void_v<Value>) {
        work();
      } else {
        outcome.Value.emplace(work());
      }
    } catch (...) {
      outcome.Error = std::current_exception();
    }
    return outcome;
  };
  // Started apart from the wait: g++ 12 destroys a temporary inside co_await twice.
  QFuture<Outcome> future = QtConcurrent::run(std::move(job));
  Outcome outcome = co_await future;
  if (outcome.Error) std::rethrow_exception(outcome.Error);
  if constexpr (!std::is_void_v<Value>) co_return std::move(*outcome.Value);
}

// The same for work that answers a Result: an exception it throws becomes a failure with `code`
// and its message.
template <class F>
QCoro::Task<std::invoke_result_t<F&>> RunOnPoolAsync(ErrorCode code, F work) {
  using Value = std::invoke_result_t<F&>;
  auto guarded = [code, work = std::move(work)]() mutable -> Value {
    try {
      return work();
    } catch (...) {
      return Error::FromException(std::current_exception(), code);
    }
  };
  QCoro::Task<Value> running = RunOnPoolAsync(std::move(guarded));
  co_return co_await std::move(running);
}

}  // namespace quintavel
