/*
 * Checks the helpers that chain steps onto a Result: a side action, a change of the value, and a
 * further asynchronous step. A success is handed to the step, while a failure goes past it
 * unchanged, which the tests see from flags and counters captured by reference. Where a task must
 * stay pending, a completion source holds it back: the test starts the chain, looks at its state,
 * sets the result and then waits for the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Common/ResultExtensions.h"
#include "Common/TaskCompletionSource.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

const Error kNoJournal{ErrorCode::JournalRepo::Load, QStringLiteral("no journal")};

// Wraps a result in a task that never has to wait, to reach the overloads that take a task.
QCoro::Task<Result<int>> Ready(Result<int> result) { co_return result; }

TEST(ResultExtensionsTest, OnOkCallsTheActionOnlyOnASuccessAndGivesTheResultBack) {
  int seen = 0;
  EXPECT_EQ(OnOk(Result<int>(5), [&](int value) { seen = value; }), Result<int>(5));
  EXPECT_EQ(seen, 5);

  bool called = false;
  EXPECT_EQ(OnOk(Result<int>(kNoJournal), [&](int) { called = true; }), Result<int>(kNoJournal));
  EXPECT_FALSE(called);
}

TEST(ResultExtensionsTest, MapTransformsASuccessAndPassesAFailureOn) {
  const Result<QString> mapped =
      Map(Result<int>(12), [](int value) { return QString::number(value * 2); });
  EXPECT_EQ(mapped, Result<QString>(QStringLiteral("24")));

  bool called = false;
  // The lambda never runs here, but its return type still decides that the mapped result holds a
  // QString.
  const Result<QString> failed = Map(Result<int>(kNoJournal), [&](int) {
    called = true;
    return QString();
  });
  EXPECT_FALSE(called);
  EXPECT_EQ(failed.Error(), kNoJournal);
}

TEST(ResultExtensionsTest, ThenOverAFailureIsAlreadyCompleteAndSkipsTheStep) {
  bool called = false;
  auto task = Then(Result<int>(kNoJournal), [&](int) -> QCoro::Task<Result<QString>> {
    called = true;
    co_return QString();
  });
  // Checked before any waiting: a failure needs no event loop to finish the task.
  EXPECT_TRUE(task.isReady());
  EXPECT_FALSE(called);
  EXPECT_EQ(WaitFor(std::move(task)), Result<QString>(kNoJournal));
}

TEST(ResultExtensionsTest, ThenOverASuccessGivesTheStepsResult) {
  TaskCompletionSource<int> source;
  // The step holds its own copy of the source, yet setting the result on the test's copy completes
  // it, as copies share one state.
  auto task = Then(Result<int>(2), [source](int value) -> QCoro::Task<Result<int>> {
    co_return value + co_await source.Task();
  });
  // The step has already started and is suspended on the source; 40 then arrives and 2 + 40 gives
  // 42.
  EXPECT_FALSE(task.isReady());
  source.SetResult(40);
  EXPECT_EQ(WaitFor(std::move(task)), Result<int>(42));

  // A step's own failure comes through as it is.
  EXPECT_EQ(
      WaitFor(Then(Result<int>(1), [](int) -> QCoro::Task<Result<int>> { co_return kNoJournal; })),
      Result<int>(kNoJournal));
}

TEST(ResultExtensionsTest, ThenKeepsACapturingStepAliveUntilItsTaskEnds) {
  TaskCompletionSource<int> source;
  auto captured = std::make_shared<int>(10);
  // Watches the integer without owning it. After the move below, the step's capture is its only
  // owner.
  std::weak_ptr<int> watch = captured;
  auto task = Then(Result<int>(1),
                   [captured = std::move(captured), source](int value) -> QCoro::Task<Result<int>> {
                     const int more = co_await source.Task();
                     co_return value + more + *captured;
                   });
  // The lambda passed in was a temporary and is gone by now, while its coroutine is still
  // suspended. Captures live in the lambda object and not in the coroutine frame, so the step must
  // have been stored, or reading the capture after the wait would touch freed memory.
  EXPECT_FALSE(watch.expired());
  source.SetResult(100);
  // 1 from the result, 100 from the source and 10 from the capture.
  EXPECT_EQ(WaitFor(std::move(task)), Result<int>(111));
}

TEST(ResultExtensionsTest, ThenOnAPendingResultAwaitsItFirst) {
  TaskCompletionSource<Result<int>> source;
  // The source is a parameter and not a capture because this lambda dies at the end of the
  // statement; parameters are copied into the coroutine frame and last as long as it does.
  auto pending = [](TaskCompletionSource<Result<int>> s) -> QCoro::Task<Result<int>> {
    co_return co_await s.Task();
  }(source);
  int steps = 0;
  auto task = Then(std::move(pending), [&](int value) -> QCoro::Task<Result<QString>> {
    ++steps;
    co_return QString::number(value);
  });
  EXPECT_EQ(steps, 0);
  source.SetResult(Result<int>(7));
  EXPECT_EQ(WaitFor(std::move(task)), Result<QString>(QStringLiteral("7")));
  EXPECT_EQ(steps, 1);

  EXPECT_EQ(WaitFor(Then(Ready(kNoJournal),
                         [&](int) -> QCoro::Task<Result<QString>> {
                           ++steps;
                           co_return QString();
                         })),
            Result<QString>(kNoJournal));
  // Still 1 from the first half of the test: the failure went past the step.
  EXPECT_EQ(steps, 1);
}

TEST(ResultExtensionsTest, MapOnAPendingResult) {
  EXPECT_EQ(WaitFor(Map(Ready(4), [](int value) { return value * 10; })), Result<int>(40));

  bool called = false;
  EXPECT_EQ(WaitFor(Map(Ready(kNoJournal),
                        [&](int value) {
                          called = true;
                          return value;
                        })),
            Result<int>(kNoJournal));
  EXPECT_FALSE(called);
}

TEST(ResultExtensionsTest, ExceptionsOfAStepReachTheCallerUnchanged) {
  // These helpers don't turn exceptions into failures, unlike Result's Catch functions.
  EXPECT_THROW(OnOk(Result<int>(1), [](int) { throw std::logic_error("action"); }),
               std::logic_error);
  EXPECT_THROW(Map(Result<int>(1), [](int) -> int { throw std::logic_error("map"); }),
               std::logic_error);
  EXPECT_THROW(WaitFor(Then(Result<int>(1),
                            [](int) -> QCoro::Task<Result<int>> {
                              throw std::logic_error("then");
                              // Never reached, but it makes the lambda a coroutine, so the
                              // exception is kept in the task instead of leaving the call itself.
                              co_return 0;
                            })),
               std::logic_error);
  EXPECT_THROW(WaitFor(Map(Ready(1), [](int) -> int { throw std::logic_error("async map"); })),
               std::logic_error);
}

}  // namespace
}  // namespace quintavel
