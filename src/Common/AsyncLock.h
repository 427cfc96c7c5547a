#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

#include "Common/CancellationToken.h"
#include "Common/SynchronizationContext.h"

namespace quintavel {

// A single-permit asynchronous lock. A waiter suspends instead of blocking its thread and resumes
// on its own synchronisation context when the permit reaches it (inline on the releasing thread
// when it has none). Waiters are served in arrival order. Usable from several threads.
//
//   auto held = co_await lock.LockAsync(cancel);   // released when `held` goes away
class AsyncLock {
 public:
  // Holds the permit; gives it back when destroyed or on Release().
  class [[nodiscard]] Releaser {
   public:
    Releaser() = default;
    Releaser(Releaser&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Releaser& operator=(Releaser&& other) noexcept {
      if (this != &other) {
        Release();
        lock_ = std::exchange(other.lock_, nullptr);
      }
      return *this;
    }
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;
    ~Releaser() { Release(); }
    void Release() noexcept {
      if (AsyncLock* lock = std::exchange(lock_, nullptr)) lock->Release();
    }

   private:
    friend class AsyncLock;
    explicit Releaser(AsyncLock* lock) : lock_(lock) {}
    AsyncLock* lock_ = nullptr;
  };

  AsyncLock() = default;
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  // Waits for the permit. Throws OperationCancelled when `cancel` fires first.
  QCoro::Task<Releaser> LockAsync(CancellationToken cancel = {});
  bool IsLocked() const;

 private:
  enum class WaitState { kNew, kQueued, kGranted, kCancelled };
  struct Waiter {
    std::coroutine_handle<> handle;
    SynchronizationContext* context = nullptr;
    WaitState state = WaitState::kNew;
  };
  class Awaiter;

  void Release() noexcept;
  void CancelWaiter(Waiter* waiter);

  mutable std::mutex mutex_;
  bool locked_ = false;
  std::list<Waiter*> waiters_;
};

}  // namespace quintavel
