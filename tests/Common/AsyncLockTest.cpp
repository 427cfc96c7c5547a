#include <gtest/gtest.h>

#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "Common/AsyncLock.h"
#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"
#include "Common/SynchronizationContext.h"
#include "Common/Tasks.h"
#include "Support/ContextThread.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;
using testing::WaitUntil;

using testing::ContextThread;

QCoro::Task<> TakeAndNoteThread(AsyncLock* lock, std::atomic<QThread*>* resumed_on) {
  auto held = co_await lock->LockAsync();
  resumed_on->store(QThread::currentThread());
}

QCoro::Task<> TakeInTurn(AsyncLock* lock, int id, std::vector<int>* order,
                         CancellationToken cancel = {}) {
  auto held = co_await lock->LockAsync(std::move(cancel));
  order->push_back(id);
}

TEST(AsyncLockTest, WaiterOnAnotherThreadSuspendsAndResumesOnItsOwnThread) {
  AsyncLock lock;
  std::atomic<QThread*> resumed_on{nullptr};
  auto held = WaitFor(lock.LockAsync());
  ContextThread worker;

  ASSERT_TRUE(worker.Run([&] { FireAndForget(TakeAndNoteThread(&lock, &resumed_on)); }));
  EXPECT_EQ(resumed_on.load(), nullptr) << "got the lock while the main thread held it";
  // The worker's event loop still turns: its waiter suspended instead of blocking it.
  EXPECT_TRUE(worker.Run([] {}));

  held.Release();
  ASSERT_TRUE(WaitUntil([&] { return resumed_on.load() != nullptr; }));
  EXPECT_EQ(resumed_on.load(), &worker);
  EXPECT_TRUE(WaitUntil([&] { return !lock.IsLocked(); }));
}

TEST(AsyncLockTest, WaitersAreServedInArrivalOrder) {
  AsyncLock lock;
  std::vector<int> order;
  auto held = WaitFor(lock.LockAsync());
  auto first = TakeInTurn(&lock, 1, &order);
  auto second = TakeInTurn(&lock, 2, &order);
  auto third = TakeInTurn(&lock, 3, &order);
  held.Release();
  // The permit went straight to the first waiter, so a newcomer queues behind the others.
  EXPECT_TRUE(lock.IsLocked());
  auto late = TakeInTurn(&lock, 4, &order);
  WaitFor(std::move(late));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(lock.IsLocked());
}

TEST(AsyncLockTest, CancelledQueuedWaiterFailsAndIsSkipped) {
  AsyncLock lock;
  std::vector<int> order;
  CancellationTokenSource cts;
  auto held = WaitFor(lock.LockAsync());
  auto first = TakeInTurn(&lock, 1, &order);
  auto cancelled = TakeInTurn(&lock, 2, &order, cts.Token());
  auto third = TakeInTurn(&lock, 3, &order);

  cts.Cancel();
  EXPECT_THROW(WaitFor(std::move(cancelled)), OperationCancelled);
  EXPECT_TRUE(lock.IsLocked()) << "the cancelled waiter must not release a permit it never had";

  held.Release();
  WaitFor(std::move(first));
  WaitFor(std::move(third));
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_FALSE(lock.IsLocked());
}

TEST(AsyncLockTest, CancellationAfterThePermitWasHandedOverIsIgnored) {
  AsyncLock lock;
  std::vector<int> order;
  CancellationTokenSource cts;
  auto held = WaitFor(lock.LockAsync());
  auto waiter = TakeInTurn(&lock, 1, &order, cts.Token());
  held.Release();  // grants the permit; the waiter's resumption is only queued
  cts.Cancel();
  EXPECT_NO_THROW(WaitFor(std::move(waiter)));
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_FALSE(lock.IsLocked());
}

TEST(AsyncLockTest, AlreadyCancelledTokenThrowsWithoutQueueing) {
  for (const bool held_by_other : {true, false}) {
    SCOPED_TRACE(held_by_other ? "lock held" : "lock free");
    AsyncLock lock;
    AsyncLock::Releaser held;
    if (held_by_other) held = WaitFor(lock.LockAsync());
    CancellationTokenSource cts;
    cts.Cancel();
    auto attempt = lock.LockAsync(cts.Token());
    EXPECT_TRUE(attempt.isReady());
    EXPECT_THROW(WaitFor(std::move(attempt)), OperationCancelled);
    EXPECT_EQ(lock.IsLocked(), held_by_other);
    held.Release();
    EXPECT_FALSE(lock.IsLocked()) << "a queued phantom waiter took the permit";
  }
}

TEST(AsyncLockTest, ReleasingWithNoWaitersUnlocks) {
  AsyncLock lock;
  auto held = WaitFor(lock.LockAsync());
  EXPECT_TRUE(lock.IsLocked());
  // A moved releaser gives the permit back once, from its new owner.
  AsyncLock::Releaser moved = std::move(held);
  held.Release();
  EXPECT_TRUE(lock.IsLocked());
  moved.Release();
  EXPECT_FALSE(lock.IsLocked());
  moved.Release();
  EXPECT_FALSE(lock.IsLocked());

  auto again = lock.LockAsync();
  EXPECT_TRUE(again.isReady()) << "a free lock is taken without suspending";
  auto held_again = WaitFor(std::move(again));
  EXPECT_TRUE(lock.IsLocked());
  held_again.Release();
  EXPECT_FALSE(lock.IsLocked());
}

QCoro::Task<> TakeAndNoteStdThread(AsyncLock* lock, std::atomic<std::thread::id>* resumed_on) {
  auto held = co_await lock->LockAsync();
  resumed_on->store(std::this_thread::get_id());
}

TEST(AsyncLockTest, WaiterWithoutContextResumesOnTheReleasingThread) {
  AsyncLock lock;
  auto held = WaitFor(lock.LockAsync());
  std::atomic<std::thread::id> resumed_on{};
  std::thread waiter_thread([&] {
    ASSERT_EQ(SynchronizationContext::Current(), nullptr);
    FireAndForget(TakeAndNoteStdThread(&lock, &resumed_on));
  });
  waiter_thread.join();
  EXPECT_EQ(resumed_on.load(), std::thread::id());

  std::thread::id releasing_thread;
  std::thread releaser([&] {
    releasing_thread = std::this_thread::get_id();
    held.Release();
  });
  releaser.join();
  // Resumed inline, before Release() returned, on the thread that released.
  EXPECT_EQ(resumed_on.load(), releasing_thread);
  EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
}  // namespace quintavel
