#include "Domain/Services/Pricing/PriceFetchSchedule.h"

namespace quintavel {

bool PriceFetchSchedule::IsDue(PriceFetchInterval interval,
                               const std::optional<DateTimeOffset>& last_fetch,
                               const DateTimeOffset& now) {
  if (interval == PriceFetchInterval::Off) return false;
  if (!last_fetch) return true;
  const qint64 elapsed = now.UtcTicks() - last_fetch->UtcTicks();
  const qint64 needed = interval == PriceFetchInterval::Hourly
                            ? 60 * DateTimeOffset::kTicksPerMinute
                            : DateTimeOffset::kTicksPerDay;
  return elapsed >= needed;
}

}  // namespace quintavel
