#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace quintavel {

// Called on the thread a report computes on, just before it computes; tests watch it.
using ReportComputeObserver = std::function<void()>;

// Runs `work` as one item on the global thread pool; the awaiting coroutine resumes on its own
// thread with the result, or with the exception `work` raised. `work` must own what it reads.
template <class F>
QCoro::Task<std::invoke_result_t<F&>> ComputeOnPoolAsync(F work, ReportComputeObserver observer) {
  using Value = std::invoke_result_t<F&>;
  struct Outcome {
    std::optional<Value> value;
    std::exception_ptr error;
  };
  auto job = [work = std::move(work), observer = std::move(observer)]() mutable {
    Outcome outcome;
    try {
      if (observer) observer();
      outcome.value.emplace(work());
    } catch (...) {
      outcome.error = std::current_exception();
    }
    return outcome;
  };
  // Started apart from the wait: g++ 12 destroys a temporary inside co_await twice.
  QFuture<Outcome> future = QtConcurrent::run(std::move(job));
  Outcome outcome = co_await future;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.value);
}

}  // namespace quintavel
