#include "Common/AsyncLock.h"

#include <algorithm>

#include "Common/Exceptions.h"

namespace quintavel {

class AsyncLock::Awaiter {
 public:
  Awaiter(AsyncLock* lock, CancellationToken cancel) : lock_(lock), cancel_(std::move(cancel)) {}

  bool await_ready() const noexcept { return false; }

  bool await_suspend(std::coroutine_handle<> handle) {
    waiter_.handle = handle;
    waiter_.context = SynchronizationContext::Current();
    {
      std::lock_guard guard(lock_->mutex_);
      if (!lock_->locked_) {
        lock_->locked_ = true;
        waiter_.state = WaitState::kGranted;
        return false;
      }
    }
    // Hook cancellation before the waiter becomes visible to other threads: once it is queued,
    // a release or a cancellation may resume (and end) this coroutine at any moment.
    if (cancel_.CanBeCancelled()) {
      registration_ =
          cancel_.Register([lock = lock_, waiter = &waiter_] { lock->CancelWaiter(waiter); });
    }
    std::lock_guard guard(lock_->mutex_);
    if (waiter_.state == WaitState::kCancelled) return false;
    if (!lock_->locked_) {
      lock_->locked_ = true;
      waiter_.state = WaitState::kGranted;
      return false;
    }
    waiter_.state = WaitState::kQueued;
    lock_->waiters_.push_back(&waiter_);
    return true;
  }

  void await_resume() {
    registration_.reset();
    if (waiter_.state == WaitState::kCancelled) throw OperationCancelled();
  }

 private:
  AsyncLock* lock_;
  CancellationToken cancel_;
  Waiter waiter_;
  std::optional<CancellationTokenRegistration> registration_;
};

QCoro::Task<AsyncLock::Releaser> AsyncLock::LockAsync(CancellationToken cancel) {
  cancel.ThrowIfCancellationRequested();
  co_await Awaiter(this, std::move(cancel));
  co_return Releaser(this);
}

bool AsyncLock::IsLocked() const {
  std::lock_guard guard(mutex_);
  return locked_;
}

void AsyncLock::Release() noexcept {
  Waiter* next = nullptr;
  {
    std::lock_guard guard(mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    // The permit passes straight to the next waiter; the lock stays taken.
    next = waiters_.front();
    waiters_.pop_front();
    next->state = WaitState::kGranted;
  }
  ResumeOn(next->context, next->handle);
}

void AsyncLock::CancelWaiter(Waiter* waiter) {
  std::coroutine_handle<> handle;
  SynchronizationContext* context = nullptr;
  {
    std::lock_guard guard(mutex_);
    switch (waiter->state) {
      case WaitState::kNew:
        // Cancelled while still hooking up: await_suspend sees this and does not suspend.
        waiter->state = WaitState::kCancelled;
        return;
      case WaitState::kQueued:
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), waiter));
        waiter->state = WaitState::kCancelled;
        handle = waiter->handle;
        context = waiter->context;
        break;
      case WaitState::kGranted:
      case WaitState::kCancelled:
        return;
    }
  }
  // Nothing of `waiter` may be touched after this: the resumed coroutine owns it.
  ResumeOn(context, handle);
}

}  // namespace quintavel
