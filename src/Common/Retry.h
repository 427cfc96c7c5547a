#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "Common/CancellationToken.h"
#include "Common/Tasks.h"

namespace quintavel {

// How often and how patiently Retry runs an operation again.
struct RetryPolicy {
  // Total number of attempts, the first one included.
  int MaxAttempts = 0;
  // The wait after the first failed attempt; it doubles after each further one.
  std::chrono::milliseconds BaseDelay{0};
  // The longest any single wait may be.
  std::chrono::milliseconds MaxDelay{0};

  // 4 attempts, 500 ms, 10 s: the policy used when a caller gives none.
  static const RetryPolicy& Default();

  // "RetryPolicy { MaxAttempts = 4, BaseDelay = 00:00:00.5000000, MaxDelay = 00:00:10 }"
  QString ToString() const;

  bool operator==(const RetryPolicy&) const = default;
};

// Runs an asynchronous operation again after a failure, with exponential back-off, while the
// caller's test accepts the failure and attempts remain. A cancellation the caller asked for is
// never retried.
class Retry final {
 public:
  // The wait between attempts; it must end early with OperationCancelled when the token
  // is cancelled. Replaceable so that callers (and tests) can decide how time passes.
  using DelayFunction = std::function<QCoro::Task<>(std::chrono::milliseconds, CancellationToken)>;

  Retry() = delete;

  // The value of the first attempt that succeeds. The error of the last attempt, or of one the
  // test rejects, reaches the caller exactly as the operation threw it.
  template <class T>
  static QCoro::Task<T> ExecuteAsync(std::function<QCoro::Task<T>(CancellationToken)> operation,
                                     std::function<bool(std::exception_ptr)> should_retry,
                                     std::optional<RetryPolicy> policy = std::nullopt,
                                     CancellationToken cancel = {}, DelayFunction delay = &Delay);

  // The wait after failed attempt number `attempt` (counted from 1):
  // min(BaseDelay x 2^(attempt - 1), MaxDelay), computed in double precision and truncated to
  // whole milliseconds. Throws BadArgumentError when that is not a number (a zero base times an
  // infinite factor) or is out of range.
  static std::chrono::milliseconds ComputeBackoff(const RetryPolicy& policy, int attempt);

  // Whether `error` is a cancellation and `cancel` has been cancelled: the caller gave up, as
  // opposed to a time-out inside the operation.
  static bool IsCallerCancellation(std::exception_ptr error, const CancellationToken& cancel);
};

template <class T>
QCoro::Task<T> Retry::ExecuteAsync(std::function<QCoro::Task<T>(CancellationToken)> operation,
                                   std::function<bool(std::exception_ptr)> should_retry,
                                   std::optional<RetryPolicy> policy, CancellationToken cancel,
                                   DelayFunction delay) {
  const RetryPolicy effective = policy.value_or(RetryPolicy::Default());
  for (int attempt = 1;; ++attempt) {
    cancel.ThrowIfCancellationRequested();
    std::exception_ptr error;
    try {
      if constexpr (std::is_void_v<T>) {
        co_await operation(cancel);
        co_return;
      } else {
        co_return co_await operation(cancel);
      }
    } catch (...) {
      // Decided outside the handler: the wait below cannot be awaited inside one.
      error = std::current_exception();
    }
    if (attempt >= effective.MaxAttempts || IsCallerCancellation(error, cancel) ||
        !should_retry(error)) {
      std::rethrow_exception(error);
    }
    co_await delay(ComputeBackoff(effective, attempt), cancel);
  }
}

}  // namespace quintavel
