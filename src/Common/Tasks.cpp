#include "Common/Tasks.h"

#include <QDebug>
#include <QThread>
#include <QTimer>
#include <mutex>

#include "Common/Exceptions.h"
#include "Common/HelperThreads.h"
#include "Common/SynchronizationContext.h"
#include "Common/TaskCompletionSource.h"

namespace quintavel {

QCoro::Task<> WhenAll(std::vector<QCoro::Task<>> tasks) {
  std::exception_ptr first_error;
  for (auto& task : tasks) {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  if (first_error) std::rethrow_exception(first_error);
}

namespace {

std::mutex handler_mutex;
UnobservedExceptionHandler& Handler() {
  static UnobservedExceptionHandler handler;
  return handler;
}

// Runs timers for threads that have no event loop of their own.
QObject* TimerThreadReceiver() {
  static HelperThread timers(QStringLiteral("quintavel-timers"));
  return timers.Receiver();
}

}  // namespace

void SetUnobservedExceptionHandler(UnobservedExceptionHandler handler) {
  std::lock_guard lock(handler_mutex);
  Handler() = std::move(handler);
}

void ReportUnobservedException(std::exception_ptr error) {
  UnobservedExceptionHandler handler;
  {
    std::lock_guard lock(handler_mutex);
    handler = Handler();
  }
  if (handler) {
    handler(error);
  } else {
    qCritical().noquote() << "Unobserved task exception:" << ExceptionMessage(error);
  }
}

namespace detail {
QCoro::Task<> ObserveTask(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    ReportUnobservedException(std::current_exception());
  }
}
}  // namespace detail

QCoro::Task<> Delay(std::chrono::milliseconds duration, CancellationToken cancel) {
  cancel.ThrowIfCancellationRequested();
  TaskCompletionSource<> done;
  auto* qt_context = dynamic_cast<QtSynchronizationContext*>(SynchronizationContext::Current());
  QObject* receiver = qt_context ? qt_context->Receiver() : TimerThreadReceiver();
  const auto ms = std::max<std::chrono::milliseconds::rep>(0, duration.count());
  QMetaObject::invokeMethod(
      receiver,
      [receiver, ms, done] {
        QTimer::singleShot(std::chrono::milliseconds(ms), receiver,
                           [done]() mutable { done.TrySetResult(); });
      },
      Qt::QueuedConnection);
  auto registration = cancel.Register([done]() mutable { done.TrySetCancelled(); });
  co_await done.Task();
}

}  // namespace quintavel
