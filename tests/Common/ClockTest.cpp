#include <gtest/gtest.h>

#include <QThread>

#include "Common/Clock.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using namespace std::chrono_literals;

TEST(ClockTest, SystemTimerTicksOnItsThreadUntilDestroyed) {
  int ticks = 0;
  Qt::HANDLE thread = nullptr;
  auto timer = IClock::System()->StartTimer(5ms, 5ms, [&] {
    ++ticks;
    thread = QThread::currentThreadId();
  });
  ASSERT_TRUE(testing::WaitUntil([&] { return ticks >= 3; }));
  EXPECT_EQ(thread, QThread::currentThreadId());

  timer.reset();
  const int stopped_at = ticks;
  testing::WaitUntil([] { return false; }, 40ms);
  EXPECT_EQ(ticks, stopped_at);
}

TEST(ClockTest, SystemTimeIsUtc) {
  const DateTimeOffset now = IClock::System()->UtcNow();
  EXPECT_EQ(now.Offset(), 0min);
  EXPECT_LE(std::abs(now.UtcTicks() - DateTimeOffset::UtcNow().UtcTicks()),
            5 * DateTimeOffset::kTicksPerSecond);
}

}  // namespace
}  // namespace quintavel
