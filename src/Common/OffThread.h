#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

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

// Runs `work` as one item on the global thread pool; the awaiting coroutine resumes on its own
// thread with the value, or with the very exception `work` threw (a QFuture alone would hand back
// QUnhandledException for anything that is not a QException). `work` must own what it reads, and
// its value must be copyable (the QFuture hands it out by copy).
template <class F>
QCoro::Task<std::invoke_result_t<F&>> RunOnPoolAsync(F work) {
  using Value = std::invoke_result_t<F&>;
  using Outcome = detail::PoolOutcome<Value>;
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

}  // namespace quintavel
