#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"
#include "Common/TextForm.h"
#include "Common/Unit.h"

namespace quintavel {

template <class T = Unit>
class Result;

namespace detail {
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};
}  // namespace detail

// The outcome of an operation: a value, or an Error. It is a success exactly when it holds no
// error; a failure still holds T's default value. A plain T or an Error converts to a Result
// wherever one is expected, and the default Result is a success holding T{}.
//
// (Inside this class the member function Error() hides the type; the type is ::quintavel::Error.)
template <class T>
class Result {
 public:
  using ValueType = T;

  Result() = default;
  Result(T value) : value_(std::move(value)) {}
  Result(::quintavel::Error error) : error_(std::move(error)) {}
  // Lets a value of another type that converts to T stand for a success (a derived pointer, a
  // narrower number), as std::optional does.
  template <class U>
  requires(std::is_convertible_v<U&&, T> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, ::quintavel::Error> &&
           !detail::IsResult<std::remove_cvref_t<U>>::value) Result(U&& value)
      : value_(std::forward<U>(value)) {}

  static Result Ok(T value) { return Result(std::move(value)); }
  static Result Fail(::quintavel::Error error) { return Result(std::move(error)); }

  // Runs `function` and turns any exception it raises into a failure with `code` and the
  // exception's message. For Result<Unit> the function may return nothing.
  template <class F>
  static Result Catch(ErrorCode code, F&& function) {
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        std::invoke(function);
        return Result();
      } else {
        return Result(std::invoke(function));
      }
    } catch (...) {
      return ::quintavel::Error::FromException(std::current_exception(), std::move(code));
    }
  }

  // Starts `function` (which gives a QCoro::Task<T>, or QCoro::Task<> for Result<Unit>) and
  // awaits it; an exception raised while starting it or by the task, cancellation included,
  // becomes a failure with `code` and the exception's message. The function object lives in
  // this coroutine's frame until the task ends, so a capturing coroutine lambda is safe.
  template <class F>
  static QCoro::Task<Result> CatchAsync(ErrorCode code, F function) {
    try {
      if constexpr (std::is_void_v<typename std::invoke_result_t<F&>::value_type>) {
        co_await std::invoke(function);
        co_return Result();
      } else {
        co_return Result(co_await std::invoke(function));
      }
    } catch (...) {
      co_return Result(::quintavel::Error::FromException(std::current_exception(), code));
    }
  }

  bool IsOk() const noexcept { return !error_.has_value(); }

  // The success value; reading it from a failure is a programming error of the caller.
  const T& Value() const& {
    ThrowIfFailed();
    return value_;
  }
  T Value() && {
    ThrowIfFailed();
    return std::move(value_);
  }

  // The failure; reading it from a success is a programming error of the caller.
  const ::quintavel::Error& Error() const& {
    ThrowIfOk();
    return *error_;
  }
  ::quintavel::Error Error() && {
    ThrowIfOk();
    return std::move(*error_);
  }

  bool operator==(const Result&) const = default;

  // The stored value's text; a failure shows T's default value.
  QString ToString() const { return ToText(value_); }

 private:
  void ThrowIfFailed() const {
    if (error_) {
      throw InvalidStateError(QStringLiteral("Cannot access value of failed result: ") +
                              error_->Message);
    }
  }
  void ThrowIfOk() const {
    if (!error_) {
      throw InvalidStateError(QStringLiteral("Cannot access error of successful result"));
    }
  }

  T value_{};
  std::optional<::quintavel::Error> error_;
};

}  // namespace quintavel
