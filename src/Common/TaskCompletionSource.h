#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/SynchronizationContext.h"

namespace quintavel {

namespace detail {

struct NoValue {};

template <class T>
using StoredValue = std::conditional_t<std::is_void_v<T>, NoValue, T>;

template <class T>
struct CompletionState {
  struct Waiter {
    std::coroutine_handle<> handle;
    SynchronizationContext* context;
  };
  std::mutex mutex;
  std::variant<std::monostate, StoredValue<T>, std::exception_ptr> outcome;
  std::vector<Waiter> waiters;

  template <class Value>
  bool Complete(Value&& value) {
    std::vector<Waiter> to_resume;
    {
      std::lock_guard lock(mutex);
      if (outcome.index() != 0) return false;
      outcome = std::forward<Value>(value);
      to_resume.swap(waiters);
    }
    for (const Waiter& waiter : to_resume) ResumeOn(waiter.context, waiter.handle);
    return true;
  }
};

// Suspends until the state completes; resumes on the waiter's synchronisation context.
template <class T>
class CompletionAwaiter {
 public:
  explicit CompletionAwaiter(std::shared_ptr<CompletionState<T>> state)
      : state_(std::move(state)) {}

  bool await_ready() const {
    std::lock_guard lock(state_->mutex);
    return state_->outcome.index() != 0;
  }
  bool await_suspend(std::coroutine_handle<> handle) {
    std::lock_guard lock(state_->mutex);
    if (state_->outcome.index() != 0) return false;
    state_->waiters.push_back({handle, SynchronizationContext::Current()});
    return true;
  }
  T await_resume() const {
    std::lock_guard lock(state_->mutex);
    if (const auto* error = std::get_if<std::exception_ptr>(&state_->outcome)) {
      std::rethrow_exception(*error);
    }
    if constexpr (!std::is_void_v<T>) return std::get<1>(state_->outcome);
  }

 private:
  std::shared_ptr<CompletionState<T>> state_;
};

}  // namespace detail

// The producer side of an awaitable result: any number of tasks from Task() wait until one of the
// Set/TrySet calls completes it, from any thread. Copies share one state.
template <class T = void>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : state_(std::make_shared<detail::CompletionState<T>>()) {}

  // A new task that completes with the outcome; each waiter gets its own copy of the value.
  QCoro::Task<T> Task() const { return Await(state_); }

  bool IsCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->outcome.index() != 0;
  }

  template <class U = T>
  requires(!std::is_void_v<U>) bool TrySetResult(U value) {
    return state_->Complete(detail::StoredValue<T>(std::move(value)));
  }
  template <class U = T>
  requires std::is_void_v<U>
  bool TrySetResult() { return state_->Complete(detail::NoValue{}); }
  bool TrySetException(std::exception_ptr error) { return state_->Complete(std::move(error)); }
  bool TrySetCancelled() { return TrySetException(std::make_exception_ptr(OperationCancelled())); }

  template <class... Args>
  void SetResult(Args&&... args) {
    if (!TrySetResult(std::forward<Args>(args)...)) ThrowAlreadyCompleted();
  }
  void SetException(std::exception_ptr error) {
    if (!TrySetException(std::move(error))) ThrowAlreadyCompleted();
  }

  // Same state: copies of one source are equal.
  bool operator==(const TaskCompletionSource& other) const { return state_ == other.state_; }
  std::size_t Hash() const { return std::hash<const void*>()(state_.get()); }

 private:
  static QCoro::Task<T> Await(std::shared_ptr<detail::CompletionState<T>> state) {
    if constexpr (std::is_void_v<T>) {
      co_await detail::CompletionAwaiter<T>(std::move(state));
    } else {
      co_return co_await detail::CompletionAwaiter<T>(std::move(state));
    }
  }
  [[noreturn]] static void ThrowAlreadyCompleted() {
    throw InvalidStateError(
        QStringLiteral("An attempt was made to transition a task to a final state when it had "
                       "already completed."));
  }

  std::shared_ptr<detail::CompletionState<T>> state_;
};

}  // namespace quintavel
