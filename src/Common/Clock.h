#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Common/DateTimeOffset.h"

namespace quintavel {

// A running periodic timer; destroying it stops the ticks (a tick already running finishes).
class IClockTimer {
 public:
  virtual ~IClockTimer() = default;
};

// The current time and periodic timers, behind an interface so that tests can move time by hand.
class IClock {
 public:
  virtual ~IClock() = default;

  // The current instant at offset zero.
  virtual DateTimeOffset UtcNow() const = 0;
  // Calls `tick` once `due` has passed and then every `period`, until the timer is destroyed. The
  // system clock ticks on the thread that started the timer when it has a Qt synchronisation
  // context, else on a shared timer thread; `tick` must not block.
  virtual std::unique_ptr<IClockTimer> StartTimer(std::chrono::milliseconds due,
                                                  std::chrono::milliseconds period,
                                                  std::function<void()> tick) = 0;

  // The machine's clock.
  static std::shared_ptr<IClock> System();
};

}  // namespace quintavel
