#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"
#include "Common/SynchronizationContext.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Tasks.h"
#include "Support/TestEnvironment.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using std::chrono::milliseconds;
using testing::DrainEvents;
using testing::WaitFor;
using testing::WaitUntil;

// Waits for `gate`, notes that it ran to its end, then fails with `error` or gives `value`.
QCoro::Task<int> AfterGate(TaskCompletionSource<> gate, bool* finished, int value,
                           const char* error = nullptr) {
  co_await gate.Task();
  *finished = true;
  if (error) throw std::runtime_error(error);
  co_return value;
}

QCoro::Task<> VoidAfterGate(TaskCompletionSource<> gate, bool* finished,
                            const char* error = nullptr) {
  co_await AfterGate(std::move(gate), finished, 0, error);
}

// Opens the gate and lets the resumption it queued run.
void Open(TaskCompletionSource<> gate) {
  gate.SetResult();
  DrainEvents();
}

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no exception)";
}

TEST(WhenAllTest, RunsEveryTaskToItsEndThenRaisesTheFirstFailureInListOrder) {
  TaskCompletionSource<> gate_a, gate_b, gate_c;
  bool finished[3] = {};
  std::vector<QCoro::Task<>> tasks;
  tasks.push_back(VoidAfterGate(gate_a, &finished[0], "A"));
  tasks.push_back(VoidAfterGate(gate_b, &finished[1], "B"));
  tasks.push_back(VoidAfterGate(gate_c, &finished[2]));
  auto all = WhenAll(std::move(tasks));

  Open(gate_b);  // B fails first in time, but A comes first in the list
  Open(gate_a);
  EXPECT_FALSE(all.isReady()) << "ended before the last task";
  Open(gate_c);
  EXPECT_EQ(MessageOf([&] { WaitFor(std::move(all)); }), "A");
  EXPECT_TRUE(finished[0] && finished[1] && finished[2]);
}

TEST(WhenAllTest, GivesTheValuesInListOrder) {
  TaskCompletionSource<> gates[3];
  bool finished[3] = {};
  std::vector<QCoro::Task<int>> tasks;
  for (int i = 0; i < 3; ++i) tasks.push_back(AfterGate(gates[i], &finished[i], 10 + i));
  auto all = WhenAll(std::move(tasks));
  for (int i = 2; i >= 0; --i) Open(gates[i]);
  EXPECT_EQ(WaitFor(std::move(all)), (std::vector<int>{10, 11, 12}));
}

TEST(WhenAllTest, ValueTasksAlsoRunToTheirEndBeforeTheFirstFailureIsRaised) {
  TaskCompletionSource<> gates[3];
  bool finished[3] = {};
  std::vector<QCoro::Task<int>> tasks;
  tasks.push_back(AfterGate(gates[0], &finished[0], 1));
  tasks.push_back(AfterGate(gates[1], &finished[1], 2, "second"));
  tasks.push_back(AfterGate(gates[2], &finished[2], 3, "third"));
  auto all = WhenAll(std::move(tasks));
  Open(gates[2]);
  Open(gates[1]);
  EXPECT_FALSE(all.isReady());
  Open(gates[0]);
  EXPECT_EQ(MessageOf([&] { WaitFor(std::move(all)); }), "second");
  EXPECT_TRUE(finished[0] && finished[1] && finished[2]);
}

TEST(WhenAllTest, EmptyListCompletesAtOnce) {
  auto none = WhenAll(std::vector<QCoro::Task<>>{});
  EXPECT_TRUE(none.isReady());
  WaitFor(std::move(none));
  EXPECT_TRUE(WaitFor(WhenAll(std::vector<QCoro::Task<int>>{})).empty());
}

TEST(FireAndForgetTest, ExceptionGoesToTheUnobservedExceptionHandler) {
  testing::ScopedUnobservedExceptions unobserved;
  TaskCompletionSource<> gate;
  bool finished[2] = {};
  FireAndForget(VoidAfterGate(gate, &finished[0], "lost void"));
  FireAndForget(AfterGate(gate, &finished[1], 1, "lost value"));
  EXPECT_TRUE(unobserved.Errors().empty());

  Open(gate);
  ASSERT_TRUE(WaitUntil([&] { return unobserved.Errors().size() == 2; }));
  EXPECT_EQ(ExceptionMessage(unobserved.Errors()[0]), "lost void");
  EXPECT_EQ(ExceptionMessage(unobserved.Errors()[1]), "lost value");
}

TEST(FireAndForgetTest, SuccessfulTaskReportsNothing) {
  testing::ScopedUnobservedExceptions unobserved;
  TaskCompletionSource<> gate;
  bool finished[2] = {};
  FireAndForget(VoidAfterGate(gate, &finished[0]));
  FireAndForget(AfterGate(gate, &finished[1], 1));
  Open(gate);
  ASSERT_TRUE(WaitUntil([&] { return finished[0] && finished[1]; }));
  DrainEvents();
  EXPECT_TRUE(unobserved.Errors().empty());
}

QCoro::Task<QThread*> DelayAndNoteThread(milliseconds duration) {
  co_await Delay(duration);
  co_return QThread::currentThread();
}

TEST(DelayTest, CompletesAndResumesOnTheCallersThread) {
  EXPECT_EQ(WaitFor(DelayAndNoteThread(milliseconds(1))), QThread::currentThread());
  WaitFor(Delay(milliseconds(0)));
  WaitFor(Delay(milliseconds(-5)));
}

TEST(DelayTest, CancellationEndsItEarly) {
  CancellationTokenSource cts;
  // Far longer than the test may take: only the cancellation can end it.
  auto delay = Delay(std::chrono::seconds(60), cts.Token());
  DrainEvents();
  EXPECT_FALSE(delay.isReady());
  cts.Cancel();
  EXPECT_THROW(WaitFor(std::move(delay)), OperationCancelled);
}

TEST(DelayTest, AlreadyCancelledTokenThrowsAtOnce) {
  CancellationTokenSource cts;
  cts.Cancel();
  auto delay = Delay(std::chrono::seconds(60), cts.Token());
  EXPECT_TRUE(delay.isReady());
  EXPECT_THROW(WaitFor(std::move(delay)), OperationCancelled);
}

QCoro::Task<> DelayAndSignal(milliseconds duration, CancellationToken cancel,
                             std::promise<std::exception_ptr>* ended) {
  try {
    co_await Delay(duration, std::move(cancel));
    ended->set_value(nullptr);
  } catch (...) {
    ended->set_value(std::current_exception());
  }
}

// Runs Delay on a plain thread with no synchronisation context and gives its outcome.
std::exception_ptr DelayOnPlainThread(milliseconds duration, bool cancel_it) {
  CancellationTokenSource cts;
  std::promise<void> started;
  std::promise<std::exception_ptr> ended;
  const std::shared_future<std::exception_ptr> outcome = ended.get_future().share();
  std::thread driver([&] {
    EXPECT_EQ(SynchronizationContext::Current(), nullptr);
    auto task = DelayAndSignal(duration, cts.Token(), &ended);
    started.set_value();
    outcome.wait();
  });
  started.get_future().wait();
  if (cancel_it) cts.Cancel();
  driver.join();
  return outcome.get();
}

TEST(DelayTest, WorksOnAThreadWithoutSynchronisationContext) {
  // Long enough that the timer cannot fire before the driver thread has finished suspending:
  // a task completed on another thread while its awaiter is still registering loses the wake-up.
  EXPECT_EQ(DelayOnPlainThread(milliseconds(50), false), nullptr);
  const std::exception_ptr cancelled = DelayOnPlainThread(std::chrono::seconds(60), true);
  ASSERT_NE(cancelled, nullptr);
  EXPECT_THROW(std::rethrow_exception(cancelled), OperationCancelled);
}

}  // namespace
}  // namespace quintavel
