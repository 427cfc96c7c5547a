#include "Common/Clock.h"

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"
#include "Common/Tasks.h"

namespace quintavel {

namespace {

class SystemTimer final : public IClockTimer {
 public:
  ~SystemTimer() override { stop_.Cancel(); }
  CancellationToken Token() const { return stop_.Token(); }

 private:
  CancellationTokenSource stop_;
};

QCoro::Task<> RunTimer(std::chrono::milliseconds due, std::chrono::milliseconds period,
                       std::function<void()> tick, CancellationToken stop) {
  try {
    co_await Delay(due, stop);
    while (!stop.IsCancellationRequested()) {
      tick();
      co_await Delay(period, stop);
    }
  } catch (const OperationCancelled&) {
    // Stopped.
  }
}

class SystemClock final : public IClock {
 public:
  DateTimeOffset UtcNow() const override { return DateTimeOffset::UtcNow(); }

  std::unique_ptr<IClockTimer> StartTimer(std::chrono::milliseconds due,
                                          std::chrono::milliseconds period,
                                          std::function<void()> tick) override {
    auto timer = std::make_unique<SystemTimer>();
    FireAndForget(RunTimer(due, period, std::move(tick), timer->Token()));
    return timer;
  }
};

}  // namespace

std::shared_ptr<IClock> IClock::System() {
  static const std::shared_ptr<IClock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace quintavel
