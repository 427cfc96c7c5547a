#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IPriceFetchService.h"
#include "Common/Bus/IBus.h"
#include "Common/Clock.h"
#include "Common/DateTimeOffset.h"

namespace quintavel {

// Fetches prices without the user: after every journal load and once an hour it reads the
// journal folder's fetch interval and the time of its last automatic fetch, and fetches when the
// interval has passed, storing the time at which the check began.
//
// A check is only started, never waited for: the journal-load handler returns at once (the save
// at the end of a fetch reloads the journal, which must not wait for the load that is announcing
// itself), and so does the timer. Checks run on the thread that built the fetcher when it has a
// synchronisation context (the UI thread), else where they were started. At most one check
// fetches at a time; the reload that its save causes starts a check that finds it running and
// ends. A failed check reaches the unobserved-task handler.
class AutoPriceFetcher final {
 public:
  static constexpr std::chrono::hours kTimerPeriod{1};

  // Subscribes to JournalLoadedEvent at once.
  AutoPriceFetcher(std::shared_ptr<IPriceFetchService> service,
                   std::shared_ptr<IJournalConfigService> config, std::shared_ptr<IBus> bus,
                   std::shared_ptr<IClock> clock = IClock::System());
  ~AutoPriceFetcher();
  AutoPriceFetcher(const AutoPriceFetcher&) = delete;
  AutoPriceFetcher& operator=(const AutoPriceFetcher&) = delete;

  // Starts the timer: first tick an hour from now, then hourly. A second call does nothing.
  void Start();
  // One automatic check for the time `now`.
  QCoro::Task<> CheckAndFetchAsync(DateTimeOffset now);
  // Ends the subscription and the timer; no check starts afterwards.
  void Dispose();

  // Whether a check is fetching now.
  bool IsRunning() const;

 private:
  struct Shared;
  static QCoro::Task<> CheckAsync(std::shared_ptr<Shared> shared, DateTimeOffset now);
  static void StartCheck(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace quintavel
