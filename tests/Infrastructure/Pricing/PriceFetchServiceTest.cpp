#include <gtest/gtest.h>

#include <QUrlQuery>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Pricing/FrankfurterFetcher.h"
#include "Infrastructure/Pricing/PriceFetchService.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricingTestDoubles.h"
#include "Infrastructure/Pricing/TwelveDataFetcher.h"
#include "Support/FakeClock.h"
#include "Support/LocalHttpServer.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace price_fetch_service_test {

using testing::CannedResponse;
using testing::FakeClock;
using testing::LocalHttpServer;
using testing::MemorySecretStore;
using testing::RecordingFileSystem;
using testing::ScriptedPriceFetcher;
using testing::WaitFor;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }
QDate Day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }
Price P(const char* date, const char* from, const char* rate, const char* to) {
  return Price{Day(date), QString::fromUtf8(from), QString::fromUtf8(to), D(rate)};
}

// Today is 2024-05-10 (UTC).
class PriceFetchServiceTest : public testing::TempDirTest {
 protected:
  PriceFetchServiceTest() {
    bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.push_back(changed.CommitMessage); });
  }

  void Load(const QByteArray& journal) {
    WriteFile("main.journal", journal);
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
  }

  std::shared_ptr<PriceFetchService> Service(std::vector<std::shared_ptr<IPriceFetcher>> fetchers) {
    return std::make_shared<PriceFetchService>(std::move(fetchers), records_, prices_, formatter_,
                                               clock_);
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<RecordRepo> records_ = std::make_shared<RecordRepo>(
      journal_, files_, std::make_shared<JournalSerializer>(formatter_), bus_);
  std::shared_ptr<PriceRepo> prices_ =
      std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_));
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(
      DateTimeOffset(QDate(2024, 5, 10), 23, 30, 0, 0, std::chrono::minutes(0)));
  QStringList commits_;
};

constexpr char kEuroAndApple[] =
    "2024-03-15 Trip\n"
    "    Expenses:Travel    50.00 EUR\n"
    "    Assets:Cash\n"
    "\n"
    "2024-04-02 Shares\n"
    "    Assets:Broker    2 AAPL\n"
    "    Assets:Bank    -$380.00\n";

TEST_F(PriceFetchServiceTest, SecondFetcherGetsOnlyWhatTheFirstLeftUnpriced) {
  Load(kEuroAndApple);
  auto rates = std::make_shared<ScriptedPriceFetcher>([](const ScriptedPriceFetcher::Call&) {
    return FetchedPrices{{P("2024-05-10", "USD", "0.92", "EUR")}, std::nullopt};
  });
  auto quotes = std::make_shared<ScriptedPriceFetcher>([](const ScriptedPriceFetcher::Call&) {
    return FetchedPrices{{P("2024-05-10", "AAPL", "189.98000", "USD")}, std::nullopt};
  });

  const PriceFetchResult result = WaitFor(Service({rates, quotes})->FetchMissingAsync());

  ASSERT_EQ(rates->calls.size(), 1u);
  EXPECT_EQ(rates->calls[0].Commodities, (QStringList{"AAPL", "EUR"}));
  EXPECT_EQ(rates->calls[0].Quote, "USD");
  EXPECT_EQ(rates->calls[0].From, Day("2024-03-15"));
  EXPECT_EQ(rates->calls[0].To, Day("2024-05-10"));
  ASSERT_EQ(quotes->calls.size(), 1u);
  EXPECT_EQ(quotes->calls[0].Commodities, QStringList{"AAPL"});
  EXPECT_EQ(result.Added, 2);
  EXPECT_TRUE(result.StillUnpriced.isEmpty());
  EXPECT_TRUE(result.Errors.empty());
  EXPECT_EQ(commits_, QStringList{"Add 2 price(s)"});
  EXPECT_EQ(ReadFile("prices.journal"),
            "P 2024-05-10 USD 0.92 EUR\nP 2024-05-10 AAPL 189.98000 USD\n");
}

TEST_F(PriceFetchServiceTest, ReportingCurrencyOnlyAsksNothing) {
  Load("2024-03-15 Lunch\n    Expenses:Food    $12.00\n    Assets:Cash    -12.00 USD\n");
  auto rates = std::make_shared<ScriptedPriceFetcher>();

  const PriceFetchResult result = WaitFor(Service({rates})->FetchMissingAsync());

  EXPECT_TRUE(rates->calls.empty());
  EXPECT_EQ(result, PriceFetchResult{});
  EXPECT_FALSE(Exists("prices.journal"));
}

TEST_F(PriceFetchServiceTest, NothingFetchedLeavesEveryCommodityUnpricedWithTheReasons) {
  Load(kEuroAndApple);
  auto rates = std::make_shared<ScriptedPriceFetcher>([](const ScriptedPriceFetcher::Call&) {
    return FetchedPrices{{}, Error(ErrorCode::Exception, "rates down")};
  });
  auto quotes = std::make_shared<ScriptedPriceFetcher>();

  const PriceFetchResult result = WaitFor(Service({rates, quotes})->FetchMissingAsync());

  EXPECT_EQ(result.Added, 0);
  EXPECT_EQ(result.StillUnpriced, (QStringList{"AAPL", "EUR"}));
  ASSERT_EQ(result.Errors.size(), 1u);
  EXPECT_EQ(result.Errors[0].Message, "rates down");
  EXPECT_EQ(quotes->calls.size(), 1u);
  EXPECT_TRUE(commits_.isEmpty());
}

TEST_F(PriceFetchServiceTest, FetchingTheSameDaysTwiceAddsNothingTheSecondTime) {
  Load(kEuroAndApple);
  auto rates = std::make_shared<ScriptedPriceFetcher>([](const ScriptedPriceFetcher::Call&) {
    // A rate the planner cannot use (it names another day), so the second fetch asks again.
    return FetchedPrices{{P("2024-01-01", "USD", "0.92", "EUR")}, std::nullopt};
  });
  auto service = Service({rates});

  const PriceFetchResult first = WaitFor(service->FetchMissingAsync());
  const PriceFetchResult second = WaitFor(service->FetchMissingAsync());

  EXPECT_EQ(first.Added, 1);
  EXPECT_EQ(second.Added, 0);
  EXPECT_EQ(rates->calls.size(), 2u);
  EXPECT_EQ(commits_, QStringList{"Add 1 price(s)"});
}

TEST_F(PriceFetchServiceTest, UnknownSymbolIsTheQuoteCurrencyAsItIs) {
  formatter_->SetConfig(CurrencyConfig{"kr", SymbolPosition::After});
  Load(kEuroAndApple);
  auto rates = std::make_shared<ScriptedPriceFetcher>();

  WaitFor(Service({rates})->FetchMissingAsync());

  ASSERT_EQ(rates->calls.size(), 1u);
  EXPECT_EQ(rates->calls[0].Quote, "kr");
  EXPECT_EQ(rates->calls[0].Commodities, (QStringList{"$", "AAPL", "EUR"}));
}

TEST_F(PriceFetchServiceTest, FailedSaveIsReportedNotCountedAsZeroAdded) {
  Load(kEuroAndApple);
  files_->FailWritesTo(Path("prices.journal"));
  auto rates = std::make_shared<ScriptedPriceFetcher>([](const ScriptedPriceFetcher::Call&) {
    return FetchedPrices{{P("2024-05-10", "USD", "0.92", "EUR")}, std::nullopt};
  });

  const PriceFetchResult result = WaitFor(Service({rates})->FetchMissingAsync());

  EXPECT_EQ(result.Added, 0);
  ASSERT_EQ(result.Errors.size(), 1u);
  EXPECT_EQ(result.Errors[0].Message, "Failed to save prices: disk full");
  EXPECT_EQ(result.Errors[0].Code, ErrorCode::FileSystem::WriteAllText);
  EXPECT_TRUE(commits_.isEmpty());
}

TEST_F(PriceFetchServiceTest, PriceOfACommodityThatCannotBeStoredIsLeftOutAndNamed) {
  Load(kEuroAndApple);
  auto rates = std::make_shared<ScriptedPriceFetcher>([](const ScriptedPriceFetcher::Call&) {
    return FetchedPrices{
        {P("2024-05-10", "USD", "0.92", "EUR"), P("2024-05-10", "BRK.B", "400", "USD")},
        std::nullopt};
  });

  const PriceFetchResult result = WaitFor(Service({rates})->FetchMissingAsync());

  EXPECT_EQ(result.Added, 1);
  ASSERT_EQ(result.Errors.size(), 1u);
  EXPECT_TRUE(result.Errors[0].Message.startsWith("The commodity \"BRK.B\" cannot be stored"));
  EXPECT_EQ(ReadFile("prices.journal"), "P 2024-05-10 USD 0.92 EUR\n");
}

TEST_F(PriceFetchServiceTest, NoJournalMeansAnEmptyPlan) {
  auto rates = std::make_shared<ScriptedPriceFetcher>();
  EXPECT_EQ(WaitFor(Service({rates})->FetchMissingAsync()), PriceFetchResult{});
  EXPECT_TRUE(rates->calls.empty());
}

// The real fetchers against local stand-ins of both services.
TEST_F(PriceFetchServiceTest, RealFetchersAskEachServiceOnceForItsShare) {
  Load(
      "2024-05-10 Trip\n"
      "    Expenses:Travel    50.00 EUR\n"
      "    Expenses:Travel    20.00 GBP\n"
      "    Assets:Cash\n"
      "\n"
      "2024-05-10 Shares\n"
      "    Assets:Broker    2 AAPL\n"
      "    Assets:Bank    -$380.00\n");
  LocalHttpServer frankfurter;
  frankfurter.Respond(CannedResponse::Json(
      R"({"amount":1.0,"base":"USD","date":"2024-05-10","rates":{"EUR":0.9275,"GBP":0.7981}})"));
  LocalHttpServer twelve_data;
  twelve_data.Respond(CannedResponse::Json(
      R"({"symbol":"AAPL","close":"183.05000","currency":"USD","datetime":"2024-05-10"})"));
  auto http = std::make_shared<HttpClientFactory>();
  auto secrets = std::make_shared<MemorySecretStore>();
  secrets->Put(TwelveDataPriceFetcher::kApiKeyName, "demo-key");
  auto service =
      Service({std::make_shared<FrankfurterPriceFetcher>(http, frankfurter.Url("/v1/")),
               std::make_shared<TwelveDataPriceFetcher>(http, secrets, twelve_data.Url("/"))});

  const PriceFetchResult result = WaitFor(service->FetchMissingAsync());

  ASSERT_EQ(frankfurter.RequestCount(), 1);
  EXPECT_EQ(frankfurter.Requests()[0].Target, "/v1/latest?base=USD&symbols=AAPL,EUR,GBP");
  ASSERT_EQ(twelve_data.RequestCount(), 1);
  EXPECT_EQ(twelve_data.Requests()[0].Query().queryItemValue("symbol"), "AAPL");
  EXPECT_EQ(result.Added, 3);
  EXPECT_TRUE(result.StillUnpriced.isEmpty());
  EXPECT_EQ(ReadFile("prices.journal"),
            "P 2024-05-10 USD 0.9275 EUR\n"
            "P 2024-05-10 USD 0.7981 GBP\n"
            "P 2024-05-10 AAPL 183.05000 USD\n");
  EXPECT_EQ(journal_->Prices()->size(), 3u);
}

}  // namespace price_fetch_service_test
}  // namespace quintavel
