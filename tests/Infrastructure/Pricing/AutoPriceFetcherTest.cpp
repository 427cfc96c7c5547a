#include <gtest/gtest.h>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Pricing/AutoPriceFetcher.h"
#include "Infrastructure/Pricing/FrankfurterFetcher.h"
#include "Infrastructure/Pricing/PriceFetchService.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Support/FakeClock.h"
#include "Support/LocalHttpServer.h"
#include "Support/TempDirTest.h"
#include "Support/TestEnvironment.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using namespace std::chrono_literals;
using testing::CannedResponse;
using testing::DrainEvents;
using testing::FakeClock;
using testing::LocalHttpServer;
using testing::RecordingFileSystem;
using testing::WaitFor;
using testing::WaitUntil;

// Counts fetches; a fetch can be held open or made to throw.
class CountingFetchService final : public IPriceFetchService {
 public:
  QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken) override {
    ++fetches;
    if (fail) throw InvalidStateError(QStringLiteral("fetch broke"));
    if (hold) co_await hold->Task();
    co_return PriceFetchResult{};
  }

  int fetches = 0;
  bool fail = false;
  std::optional<TaskCompletionSource<>> hold;
};

const DateTimeOffset kStart(QDate(2024, 5, 1), 9, 0, 0, 0, std::chrono::minutes(0));

class AutoPriceFetcherTest : public testing::TempDirTest {
 protected:
  AutoPriceFetcherTest() {
    WriteFile("main.journal", "2024-05-01 Lunch\n    Expenses:Food  $5\n    Assets:Cash\n");
  }

  void Load() { ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk()); }
  void SetInterval(PriceFetchInterval interval) {
    Load();
    ASSERT_TRUE(WaitFor(config_->SaveAutoFetchIntervalAsync(interval)).IsOk());
  }
  std::optional<DateTimeOffset> LastFetch() { return WaitFor(config_->LoadLastPriceFetchAsync()); }
  // Lets started checks run to their end.
  void Settle() {
    DrainEvents();
    DrainEvents();
  }
  std::unique_ptr<AutoPriceFetcher> MakeFetcher() {
    return std::make_unique<AutoPriceFetcher>(service_, config_, bus_, clock_);
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<SyncConfigRepo> config_ = std::make_shared<SyncConfigRepo>(
      [journal = journal_] { return journal->MainJournalPath().value_or(QString()); }, files_);
  std::shared_ptr<CountingFetchService> service_ = std::make_shared<CountingFetchService>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(kStart);
};

TEST_F(AutoPriceFetcherTest, OffNeverFetchesNorStoresATime) {
  SetInterval(PriceFetchInterval::Off);
  auto fetcher = MakeFetcher();
  fetcher->Start();

  Load();
  Settle();
  clock_->Advance(std::chrono::hours(30));
  Settle();

  EXPECT_EQ(service_->fetches, 0);
  EXPECT_FALSE(LastFetch());
}

TEST_F(AutoPriceFetcherTest, HourlyFetchesOnTheFirstLoadThenOnTheHour) {
  SetInterval(PriceFetchInterval::Hourly);
  auto fetcher = MakeFetcher();
  fetcher->Start();

  Load();
  ASSERT_TRUE(WaitUntil([&] { return service_->fetches == 1 && LastFetch().has_value(); }));
  EXPECT_EQ(LastFetch()->UtcTicks(), kStart.UtcTicks());

  clock_->Advance(30min);
  Load();
  Settle();
  EXPECT_EQ(service_->fetches, 1);

  clock_->Advance(30min);  // the timer's first tick, an hour after Start
  ASSERT_TRUE(WaitUntil([&] { return service_->fetches == 2; }));
  ASSERT_TRUE(WaitUntil([&] { return LastFetch()->UtcTicks() != kStart.UtcTicks(); }));
  EXPECT_EQ(LastFetch()->UtcTicks() - kStart.UtcTicks(), 60 * DateTimeOffset::kTicksPerMinute);
}

TEST_F(AutoPriceFetcherTest, DailyWaitsAFullDayThoughTheTimerTicksHourly) {
  SetInterval(PriceFetchInterval::Daily);
  auto fetcher = MakeFetcher();
  fetcher->Start();
  Load();
  ASSERT_TRUE(WaitUntil([&] { return service_->fetches == 1; }));

  for (int hour = 1; hour <= 23; ++hour) {
    clock_->Advance(1h);
    Settle();
  }
  EXPECT_EQ(service_->fetches, 1);

  clock_->Advance(1h);
  ASSERT_TRUE(WaitUntil([&] { return service_->fetches == 2; }));
}

TEST_F(AutoPriceFetcherTest, StartTwiceKeepsOneTimer) {
  auto fetcher = MakeFetcher();
  fetcher->Start();
  fetcher->Start();
  EXPECT_EQ(clock_->TimerCount(), 1);
  fetcher->Dispose();
  EXPECT_EQ(clock_->TimerCount(), 0);
}

TEST_F(AutoPriceFetcherTest, OnlyOneCheckFetchesAtATime) {
  SetInterval(PriceFetchInterval::Hourly);
  service_->hold.emplace();
  auto fetcher = MakeFetcher();

  QCoro::Task<> first = fetcher->CheckAndFetchAsync(kStart);
  ASSERT_TRUE(WaitUntil([&] { return service_->fetches == 1; }));
  EXPECT_TRUE(fetcher->IsRunning());
  WaitFor(fetcher->CheckAndFetchAsync(kStart));
  EXPECT_EQ(service_->fetches, 1);

  service_->hold->SetResult();
  WaitFor(std::move(first));
  EXPECT_FALSE(fetcher->IsRunning());
  EXPECT_TRUE(LastFetch().has_value());
}

TEST_F(AutoPriceFetcherTest, FailedCheckClearsTheMarkStoresNoTimeAndIsReported) {
  SetInterval(PriceFetchInterval::Hourly);
  service_->fail = true;
  testing::ScopedUnobservedExceptions unobserved;
  auto fetcher = MakeFetcher();

  Load();
  ASSERT_TRUE(WaitUntil([&] { return unobserved.Errors().size() == 1; }));

  EXPECT_FALSE(fetcher->IsRunning());
  EXPECT_FALSE(LastFetch());
  service_->fail = false;
  Load();
  ASSERT_TRUE(WaitUntil([&] { return service_->fetches == 2 && LastFetch().has_value(); }));
}

TEST_F(AutoPriceFetcherTest, DisposedFetcherStartsNoCheck) {
  SetInterval(PriceFetchInterval::Hourly);
  auto fetcher = MakeFetcher();
  fetcher->Start();
  fetcher->Dispose();

  Load();
  clock_->Advance(3h);
  Settle();

  EXPECT_EQ(service_->fetches, 0);
}

TEST_F(AutoPriceFetcherTest, AnotherJournalUsesItsOwnSchedule) {
  SetInterval(PriceFetchInterval::Hourly);
  WriteFile("other/main.journal", "2024-05-01 Lunch\n    Expenses:Food  $5\n    Assets:Cash\n");
  WriteFile("other/quintavel.json", R"({"autoFetchInterval":"Off"})");
  auto fetcher = MakeFetcher();

  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("other/main.journal"))).IsOk());
  Settle();
  EXPECT_EQ(service_->fetches, 0);

  Load();
  ASSERT_TRUE(WaitUntil([&] { return service_->fetches == 1; }));
}

// The whole chain: a load starts a check, the fetch saves prices, the save reloads the journal,
// and the reload's check finds the first one running.
TEST_F(AutoPriceFetcherTest, FetchAfterALoadCommitsOnceWithoutDeadlock) {
  WriteFile("main.journal", "2024-05-01 Trip\n    Expenses:Travel    50.00 EUR\n    Assets:Cash\n");
  SetInterval(PriceFetchInterval::Hourly);
  LocalHttpServer frankfurter;
  frankfurter.Respond(CannedResponse::Json(
      R"({"amount":1.0,"base":"USD","date":"2024-05-01","rates":{"EUR":0.93}})"));
  auto formatter = std::make_shared<CurrencyFormatter>();
  auto records = std::make_shared<RecordRepo>(journal_, files_,
                                              std::make_shared<JournalSerializer>(formatter), bus_);
  auto prices =
      std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_));
  auto service = std::make_shared<PriceFetchService>(
      std::vector<std::shared_ptr<IPriceFetcher>>{std::make_shared<FrankfurterPriceFetcher>(
          std::make_shared<HttpClientFactory>(), frankfurter.Url("/v1/"))},
      records, prices, formatter, clock_);
  QStringList commits;
  int loads = 0;
  bus_->Subscribe<JournalChangedEvent>(
      [&](JournalChangedEvent changed) { commits.push_back(changed.CommitMessage); });
  bus_->Subscribe<JournalLoadedEvent>([&](JournalLoadedEvent) { ++loads; });
  AutoPriceFetcher fetcher(service, config_, bus_, clock_);
  fetcher.Start();

  Load();  // completes although the check it started will reload the journal
  ASSERT_TRUE(WaitUntil([&] { return !commits.isEmpty() && !fetcher.IsRunning(); }));
  Settle();

  EXPECT_EQ(commits, QStringList{"Add 1 price(s)"});
  EXPECT_EQ(frankfurter.RequestCount(), 1);
  EXPECT_EQ(loads, 2);  // the load, then the reload after the save
  EXPECT_EQ(ReadFile("prices.journal"), "P 2024-05-01 USD 0.93 EUR\n");
  ASSERT_TRUE(LastFetch());
  EXPECT_EQ(LastFetch()->UtcTicks(), kStart.UtcTicks());
}

}  // namespace
}  // namespace quintavel
