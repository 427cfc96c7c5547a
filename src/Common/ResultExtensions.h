#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "Common/Result.h"

// Chaining steps over results. A failure passes along unchanged and skips every later step.
// None of these catches: an exception raised by a step reaches the caller as it is.
namespace quintavel {

// Calls `action` with the value of a success; gives `result` back either way.
template <class T, class F>
Result<T> OnOk(Result<T> result, F&& action) {
  if (result.IsOk()) std::invoke(action, result.Value());
  return result;
}

// A success becomes a success holding function(value); a failure keeps its Error.
template <class T, class F>
auto Map(const Result<T>& result, F&& function)
    -> Result<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>> {
  using Next = Result<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>>;
  if (!result.IsOk()) return Next(result.Error());
  return Next(std::invoke(function, result.Value()));
}

// Runs the asynchronous `step` (value -> QCoro::Task<Result<U>>) on a success. On a failure the
// returned task is already complete and the step is never called. The step is kept in this
// coroutine's frame until its task ends, so a capturing coroutine lambda is safe; give the
// step's parameter by value.
template <class T, class F>
auto Then(Result<T> result, F step) -> std::invoke_result_t<F&, T> {
  using Next = typename std::invoke_result_t<F&, T>::value_type;
  if (!result.IsOk()) co_return Next(std::move(result).Error());
  co_return co_await std::invoke(step, std::move(result).Value());
}

// Awaits `pending`, then continues as Then above.
template <class T, class F>
auto Then(QCoro::Task<Result<T>> pending, F step) -> std::invoke_result_t<F&, T> {
  using Next = typename std::invoke_result_t<F&, T>::value_type;
  Result<T> result = co_await std::move(pending);
  if (!result.IsOk()) co_return Next(std::move(result).Error());
  co_return co_await std::invoke(step, std::move(result).Value());
}

// Awaits `pending`, then continues as Map above.
template <class T, class F>
auto Map(QCoro::Task<Result<T>> pending, F function)
    -> QCoro::Task<Result<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>>> {
  const Result<T> result = co_await std::move(pending);
  co_return Map(result, function);
}

}  // namespace quintavel
