#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Common/CancellationToken.h"

namespace quintavel {

// Awaits every task, even after one has failed, then rethrows the first failure in list order.
// The tasks are already running (QCoro tasks start eagerly), so they run side by side.
QCoro::Task<> WhenAll(std::vector<QCoro::Task<>> tasks);

template <class T>
QCoro::Task<std::vector<T>> WhenAll(std::vector<QCoro::Task<T>> tasks) {
  std::vector<std::optional<T>> values(tasks.size());
  std::exception_ptr first_error;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    try {
      values[i].emplace(co_await std::move(tasks[i]));
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  if (first_error) std::rethrow_exception(first_error);
  std::vector<T> result;
  result.reserve(values.size());
  for (auto& value : values) result.push_back(std::move(*value));
  co_return result;
}

// Receives the exception of every task that nobody awaits (see FireAndForget). One handler for
// the whole process; the shell shows the message, tests fail on it. The default logs it.
using UnobservedExceptionHandler = std::function<void(std::exception_ptr)>;
void SetUnobservedExceptionHandler(UnobservedExceptionHandler handler);
void ReportUnobservedException(std::exception_ptr error);

namespace detail {
QCoro::Task<> ObserveTask(QCoro::Task<> task);
template <class T>
QCoro::Task<> ObserveValueTask(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    ReportUnobservedException(std::current_exception());
  }
}
}  // namespace detail

// Lets a started task run to its end without awaiting it; its exception, if any, goes to the
// unobserved-exception handler instead of being lost.
inline void FireAndForget(QCoro::Task<> task) { detail::ObserveTask(std::move(task)); }
template <class T>
void FireAndForget(QCoro::Task<T> task) {
  detail::ObserveValueTask(std::move(task));
}

// Completes after `duration`. On a thread with a Qt synchronisation context the timer runs on
// that thread and the caller resumes there; elsewhere it runs on a shared timer thread.
// Throws OperationCancelled as soon as `cancel` fires.
QCoro::Task<> Delay(std::chrono::milliseconds duration, CancellationToken cancel = {});

}  // namespace quintavel
