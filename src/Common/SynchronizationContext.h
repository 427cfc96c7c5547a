#pragma once

#include <QObject>
#include <coroutine>
#include <functional>

namespace quintavel {

// Where work continues after a wait on a given thread. The UI thread has one (its event loop);
// pool threads have none, and work that resumes there continues on whichever thread completed
// the wait.
//
// Rule: a coroutine that waits for something another thread completes runs on a thread with a
// context. QCoro tasks are not safe to await across threads (a task finishing on one thread and
// an awaiter registering on another are not synchronised), so our completion sources, locks and
// delays hand a waiter back to its own context. Pool threads run blocking work
// (co_await QtConcurrent::run(...)), not coroutines that wait on other threads.
class SynchronizationContext {
 public:
  virtual ~SynchronizationContext() = default;
  // Queues `work` to run later on the context's thread; never runs it inline.
  virtual void Post(std::function<void()> work) = 0;

  // The context installed for the calling thread, or nullptr.
  static SynchronizationContext* Current() noexcept;
  // Installs `context` (may be nullptr) for the calling thread; returns the previous one.
  static SynchronizationContext* SetCurrent(SynchronizationContext* context) noexcept;
};

// Posts to the Qt event loop of the thread that created it.
class QtSynchronizationContext final : public SynchronizationContext {
 public:
  QtSynchronizationContext() = default;
  void Post(std::function<void()> work) override;
  // An object living on the context's thread, for timers and queued calls.
  QObject* Receiver() noexcept { return &receiver_; }

 private:
  QObject receiver_;
};

// Creates a QtSynchronizationContext for the calling thread and installs it for its lifetime.
class ScopedQtSynchronizationContext {
 public:
  ScopedQtSynchronizationContext() : previous_(SynchronizationContext::SetCurrent(&context_)) {}
  ~ScopedQtSynchronizationContext() { SynchronizationContext::SetCurrent(previous_); }
  ScopedQtSynchronizationContext(const ScopedQtSynchronizationContext&) = delete;
  ScopedQtSynchronizationContext& operator=(const ScopedQtSynchronizationContext&) = delete;
  QtSynchronizationContext& Context() noexcept { return context_; }

 private:
  QtSynchronizationContext context_;
  SynchronizationContext* previous_;
};

// Resumes `handle` through `context`, or inline when there is none.
void ResumeOn(SynchronizationContext* context, std::coroutine_handle<> handle);

}  // namespace quintavel
