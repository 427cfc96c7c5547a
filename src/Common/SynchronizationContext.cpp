#include "Common/SynchronizationContext.h"

#include <QMetaObject>

namespace quintavel {

namespace {
thread_local SynchronizationContext* current_context = nullptr;
}

SynchronizationContext* SynchronizationContext::Current() noexcept { return current_context; }

SynchronizationContext* SynchronizationContext::SetCurrent(
    SynchronizationContext* context) noexcept {
  SynchronizationContext* previous = current_context;
  current_context = context;
  return previous;
}

void QtSynchronizationContext::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(&receiver_, std::move(work), Qt::QueuedConnection);
}

void ResumeOn(SynchronizationContext* context, std::coroutine_handle<> handle) {
  if (context) {
    context->Post([handle] { handle.resume(); });
  } else {
    handle.resume();
  }
}

}  // namespace quintavel
