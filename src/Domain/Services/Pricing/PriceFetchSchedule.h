#pragma once

#include <optional>

#include "Common/DateTimeOffset.h"
#include "Domain/ValueObjects/PriceFetchInterval.h"

namespace quintavel {

// Whether an automatic price fetch is due. Stateless; reads only its arguments.
class PriceFetchSchedule {
 public:
  PriceFetchSchedule() = delete;

  // Never for Off; always when no automatic fetch was recorded; otherwise when at least an hour
  // (Hourly) or a day (Daily, and any other value) has passed since `last_fetch`, comparing the
  // instants whatever their offsets.
  static bool IsDue(PriceFetchInterval interval, const std::optional<DateTimeOffset>& last_fetch,
                    const DateTimeOffset& now);
};

}  // namespace quintavel
