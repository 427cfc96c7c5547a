#pragma once

#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <exception>
#include <optional>
#include <utility>

namespace quintavel {

// Runs `task` to its end in a nested event loop and gives its value (rethrowing its exception):
// the tools and benchmarks drive the program's coroutines from a plain main().
template <class T>
T RunToEnd(QCoro::Task<T> task) {
  QEventLoop loop;
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  auto runner = [](QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error,
                   bool& done, QEventLoop& loop) -> QCoro::Task<> {
    try {
      value.emplace(co_await std::move(task));
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  }(std::move(task), value, error, done, loop);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

}  // namespace quintavel
