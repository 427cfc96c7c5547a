/*
 * Pins down how a wait for idle ends: by cancellation when the passes object is destroyed with the
 * pass still open, normally when the waiters were released first. Each test starts a pass, parks a
 * coroutine on WhenIdle and reads the shared outcome after draining the event loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Register/RegisterQueryPasses.h"

namespace quintavel {
namespace register_query_passes_test {

// Whether the wait ended by a cancellation; empty while it has not ended.
using Outcome = std::shared_ptr<std::optional<bool>>;

// Awaits `idle` holding `alive`, which the frame keeps until the coroutine ends.
QCoro::Task<> AwaitIdle(QCoro::Task<Unit> idle, std::shared_ptr<int> alive, Outcome outcome) {
  try {
    co_await std::move(idle);
    *outcome = false;
  } catch (const OperationCancelled&) {
    *outcome = true;
  }
}

TEST(RegisterQueryPassesTest, AWaitForIdleEndsWhenThePassesGoAwayUnreleased) {
  auto passes = std::make_unique<RegisterQueryPasses>();
  passes->Start(passes->Supersede(), nullptr);
  auto alive = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = alive;
  auto outcome = std::make_shared<std::optional<bool>>();
  // `alive` is moved into the coroutine frame, which then holds the last strong reference, so
  // `watch` expires exactly when that frame is destroyed.
  FireAndForget(AwaitIdle(passes->WhenIdle(), std::move(alive), outcome));
  testing::DrainEvents();
  ASSERT_FALSE(outcome->has_value());

  passes.reset();
  testing::DrainEvents();
  EXPECT_EQ(*outcome, std::optional<bool>(true));
  EXPECT_TRUE(watch.expired()) << "the waiting frame was left suspended";
}

TEST(RegisterQueryPassesTest, ReleasedWaitersEndNormallyAndTheDestructionLeavesThemAlone) {
  auto passes = std::make_unique<RegisterQueryPasses>();
  passes->Start(passes->Supersede(), nullptr);
  auto outcome = std::make_shared<std::optional<bool>>();
  FireAndForget(AwaitIdle(passes->WhenIdle(), std::make_shared<int>(0), outcome));
  // No events are drained between the release and the reset, so an outcome of false also shows
  // that destruction does not turn a released wait into a cancelled one.
  passes->ReleaseWaiters();
  passes.reset();
  testing::DrainEvents();
  EXPECT_EQ(*outcome, std::optional<bool>(false));
}

}  // namespace register_query_passes_test
}  // namespace quintavel
