#pragma once

#include <QDate>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Common/Clock.h"

namespace quintavel::testing {

// A clock that moves only when the test says so. Advance() runs the ticks that fall due, in time
// order, on the calling thread.
class FakeClock final : public IClock {
 public:
  explicit FakeClock(DateTimeOffset now = DateTimeOffset(QDate(2024, 5, 1), 9, 0, 0, 0,
                                                         std::chrono::minutes(0)))
      : state_(std::make_shared<State>()) {
    state_->now = now;
  }

  DateTimeOffset UtcNow() const override {
    std::lock_guard lock(state_->mutex);
    return state_->now.ToUtc();
  }

  std::unique_ptr<IClockTimer> StartTimer(std::chrono::milliseconds due,
                                          std::chrono::milliseconds period,
                                          std::function<void()> tick) override {
    std::lock_guard lock(state_->mutex);
    auto entry = std::make_shared<Entry>();
    entry->next = state_->now.UtcTicks() + Ticks(due);
    entry->period = Ticks(period);
    entry->tick = std::move(tick);
    state_->timers.push_back(entry);
    return std::make_unique<Timer>(state_, entry);
  }

  // Moves the time forward by `duration`, firing every tick that falls due on the way.
  void Advance(std::chrono::milliseconds duration) {
    qint64 target;
    {
      std::lock_guard lock(state_->mutex);
      target = state_->now.UtcTicks() + Ticks(duration);
    }
    while (true) {
      std::shared_ptr<Entry> next;
      {
        std::lock_guard lock(state_->mutex);
        for (const auto& entry : state_->timers) {
          if (entry->next <= target && (!next || entry->next < next->next)) next = entry;
        }
        if (!next) {
          MoveTo(target);
          return;
        }
        MoveTo(next->next);
        next->next += std::max<qint64>(next->period, 1);
      }
      next->tick();
    }
  }

  // How many timers are running.
  int TimerCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->timers.size());
  }

 private:
  struct Entry {
    qint64 next = 0;
    qint64 period = 0;
    std::function<void()> tick;
  };
  struct State {
    mutable std::mutex mutex;
    DateTimeOffset now;
    std::vector<std::shared_ptr<Entry>> timers;
  };
  class Timer final : public IClockTimer {
   public:
    Timer(std::shared_ptr<State> state, std::shared_ptr<Entry> entry)
        : state_(std::move(state)), entry_(std::move(entry)) {}
    ~Timer() override {
      std::lock_guard lock(state_->mutex);
      std::erase(state_->timers, entry_);
    }

   private:
    std::shared_ptr<State> state_;
    std::shared_ptr<Entry> entry_;
  };

  static qint64 Ticks(std::chrono::milliseconds duration) {
    return duration.count() * (DateTimeOffset::kTicksPerSecond / 1000);
  }
  // Caller holds the mutex.
  void MoveTo(qint64 utc_ticks) {
    const qint64 delta = utc_ticks - state_->now.UtcTicks();
    state_->now =
        DateTimeOffset::FromClockTicks(state_->now.ClockTicks() + delta, state_->now.Offset());
  }

  std::shared_ptr<State> state_;
};

}  // namespace quintavel::testing
