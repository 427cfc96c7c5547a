#include <gtest/gtest.h>

#include <QThread>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

TEST(TaskCompletionSourceTest, EveryWaiterGetsTheValue) {
  TaskCompletionSource<std::vector<QString>> source;
  auto first = source.Task();
  auto second = source.Task();
  EXPECT_FALSE(first.isReady());
  EXPECT_FALSE(source.IsCompleted());

  const std::vector<QString> value{QStringLiteral("a"), QStringLiteral("b")};
  source.SetResult(value);
  EXPECT_TRUE(source.IsCompleted());
  EXPECT_EQ(WaitFor(std::move(first)), value);
  EXPECT_EQ(WaitFor(std::move(second)), value);
  // A waiter that comes after the completion gets the value without suspending.
  auto late = source.Task();
  EXPECT_TRUE(late.isReady());
  EXPECT_EQ(WaitFor(std::move(late)), value);
}

TEST(TaskCompletionSourceTest, VoidSourceReleasesEveryWaiter) {
  TaskCompletionSource<> source;
  auto first = source.Task();
  auto second = source.Task();
  source.SetResult();
  WaitFor(std::move(first));
  WaitFor(std::move(second));
  EXPECT_TRUE(source.IsCompleted());
}

TEST(TaskCompletionSourceTest, ExceptionReachesEveryWaiter) {
  TaskCompletionSource<int> source;
  auto first = source.Task();
  auto second = source.Task();
  source.SetException(std::make_exception_ptr(std::runtime_error("boom")));
  for (auto* task : {&first, &second}) {
    try {
      WaitFor(std::move(*task));
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "boom");
    }
  }
}

TEST(TaskCompletionSourceTest, CancelledSourceThrowsOperationCancelled) {
  TaskCompletionSource<int> source;
  auto waiter = source.Task();
  EXPECT_TRUE(source.TrySetCancelled());
  EXPECT_THROW(WaitFor(std::move(waiter)), OperationCancelled);
}

TEST(TaskCompletionSourceTest, OnlyTheFirstCompletionCounts) {
  enum class First { kResult, kException, kCancelled };
  for (const First first : {First::kResult, First::kException, First::kCancelled}) {
    SCOPED_TRACE(static_cast<int>(first));
    TaskCompletionSource<int> source;
    switch (first) {
      case First::kResult:
        source.SetResult(1);
        break;
      case First::kException:
        source.SetException(std::make_exception_ptr(std::runtime_error("first")));
        break;
      case First::kCancelled:
        source.TrySetCancelled();
        break;
    }
    EXPECT_FALSE(source.TrySetResult(2));
    EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(std::logic_error("second"))));
    EXPECT_FALSE(source.TrySetCancelled());
    EXPECT_THROW(source.SetResult(3), InvalidStateError);
    EXPECT_THROW(source.SetException(std::make_exception_ptr(std::logic_error("third"))),
                 InvalidStateError);

    auto waiter = source.Task();
    switch (first) {
      case First::kResult:
        EXPECT_EQ(WaitFor(std::move(waiter)), 1);
        break;
      case First::kException:
        EXPECT_THROW(WaitFor(std::move(waiter)), std::runtime_error);
        break;
      case First::kCancelled:
        EXPECT_THROW(WaitFor(std::move(waiter)), OperationCancelled);
        break;
    }
  }
}

TEST(TaskCompletionSourceTest, CopiesShareOneOutcome) {
  TaskCompletionSource<int> source;
  TaskCompletionSource<int> copy = source;
  EXPECT_EQ(copy, source);
  EXPECT_FALSE(TaskCompletionSource<int>() == source);
  auto waiter = source.Task();
  copy.SetResult(5);
  EXPECT_TRUE(source.IsCompleted());
  EXPECT_FALSE(source.TrySetResult(6));
  EXPECT_EQ(WaitFor(std::move(waiter)), 5);
}

QCoro::Task<int> AwaitAndNoteThread(TaskCompletionSource<int> source, QThread** resumed_on) {
  const int value = co_await source.Task();
  *resumed_on = QThread::currentThread();
  co_return value;
}

TEST(TaskCompletionSourceTest, WaiterOnTheMainThreadResumesThereWhenCompletedFromAWorker) {
  TaskCompletionSource<int> source;
  QThread* resumed_on = nullptr;
  auto waiter = AwaitAndNoteThread(source, &resumed_on);
  std::thread worker([source]() mutable { source.SetResult(8); });
  worker.join();
  // Completing only queued the resumption on the main thread's event loop.
  EXPECT_EQ(resumed_on, nullptr);
  EXPECT_EQ(WaitFor(std::move(waiter)), 8);
  EXPECT_EQ(resumed_on, QThread::currentThread());
}

}  // namespace
}  // namespace quintavel
