#include "Infrastructure/Pricing/AutoPriceFetcher.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "Common/Bus/Events.h"
#include "Common/SynchronizationContext.h"
#include "Common/Tasks.h"
#include "Domain/Services/Pricing/PriceFetchSchedule.h"

namespace quintavel {

struct AutoPriceFetcher::Shared {
  std::shared_ptr<IPriceFetchService> service;
  std::shared_ptr<IJournalConfigService> config;
  std::shared_ptr<IBus> bus;
  std::shared_ptr<IClock> clock;
  SynchronizationContext* context = nullptr;

  std::atomic<bool> running{false};
  std::atomic<bool> disposed{false};

  std::mutex mutex;
  Subscriber subscription;
  std::unique_ptr<IClockTimer> timer;
};

namespace {

// Clears the running mark however the fetch ends.
class RunningMark {
 public:
  explicit RunningMark(std::atomic<bool>& running) : running_(running) {}
  ~RunningMark() { running_.store(false); }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  std::atomic<bool>& running_;
};

}  // namespace

AutoPriceFetcher::AutoPriceFetcher(std::shared_ptr<IPriceFetchService> service,
                                   std::shared_ptr<IJournalConfigService> config,
                                   std::shared_ptr<IBus> bus, std::shared_ptr<IClock> clock)
    : shared_(std::make_shared<Shared>()) {
  shared_->service = std::move(service);
  shared_->config = std::move(config);
  shared_->bus = std::move(bus);
  shared_->clock = std::move(clock);
  shared_->context = SynchronizationContext::Current();
  std::weak_ptr<Shared> weak = shared_;
  shared_->subscription = shared_->bus->Subscribe<JournalLoadedEvent>([weak](JournalLoadedEvent) {
    if (std::shared_ptr<Shared> shared = weak.lock()) StartCheck(shared);
  });
}

AutoPriceFetcher::~AutoPriceFetcher() { Dispose(); }

void AutoPriceFetcher::Start() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->timer || shared_->disposed) return;
  std::weak_ptr<Shared> weak = shared_;
  const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(kTimerPeriod);
  shared_->timer = shared_->clock->StartTimer(period, period, [weak] {
    if (std::shared_ptr<Shared> shared = weak.lock()) StartCheck(shared);
  });
}

void AutoPriceFetcher::Dispose() {
  std::unique_ptr<IClockTimer> timer;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->disposed = true;
    shared_->subscription.Dispose();
    timer = std::move(shared_->timer);
  }
}

bool AutoPriceFetcher::IsRunning() const { return shared_->running.load(); }

QCoro::Task<> AutoPriceFetcher::CheckAndFetchAsync(DateTimeOffset now) {
  return CheckAsync(shared_, now);
}

void AutoPriceFetcher::StartCheck(const std::shared_ptr<Shared>& shared) {
  auto start = [shared] {
    if (shared->disposed) return;
    FireAndForget(CheckAsync(shared, shared->clock->UtcNow()));
  };
  // Queued, so the publisher of the event (or the timer) goes on at once.
  if (shared->context) {
    shared->context->Post(std::move(start));
  } else {
    start();
  }
}

QCoro::Task<> AutoPriceFetcher::CheckAsync(std::shared_ptr<Shared> shared, DateTimeOffset now) {
  if (shared->running.load()) co_return;
  const PriceFetchInterval interval = co_await shared->config->LoadAutoFetchIntervalAsync();
  const std::optional<DateTimeOffset> last = co_await shared->config->LoadLastPriceFetchAsync();
  if (!PriceFetchSchedule::IsDue(interval, last, now)) co_return;
  bool expected = false;
  if (!shared->running.compare_exchange_strong(expected, true)) co_return;
  RunningMark mark(shared->running);
  // The fetch's prices and its time are one change with one commit: the time is in the settings
  // file before the prices' commit takes the folder, and is committed alone when none came.
  co_await shared->config->SaveLastPriceFetchAsync(now);
  PriceFetchResult fetched;
  std::exception_ptr failed;
  try {
    fetched = co_await shared->service->FetchMissingAsync();
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    // A check that failed leaves the time as it was, so the next check fetches again.
    co_await shared->config->SaveLastPriceFetchAsync(last);
    std::rethrow_exception(failed);
  }
  if (fetched.Added == 0) {
    const JournalChangedEvent recorded(QStringLiteral("Record the time of the last price fetch"));
    co_await shared->bus->PublishCore(recorded);
  }
}

}  // namespace quintavel
