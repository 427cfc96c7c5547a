#include <gtest/gtest.h>

#include <QUrlQuery>

#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Pricing/PricingTestDoubles.h"
#include "Infrastructure/Pricing/TwelveDataFetcher.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace twelve_data_fetcher_test {

using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::MemorySecretStore;
using testing::WaitFor;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }
QDate Day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

const QString kKey = QStringLiteral("k3y&x=1+2");

class TwelveDataFetcherTest : public ::testing::Test {
 protected:
  TwelveDataFetcherTest() { secrets_->Put(TwelveDataPriceFetcher::kApiKeyName, kKey); }

  FetchedPrices Fetch(QStringList symbols, QDate from, QDate to) {
    return WaitFor(fetcher_.FetchAsync(std::move(symbols), "EUR", from, to));
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  std::shared_ptr<MemorySecretStore> secrets_ = std::make_shared<MemorySecretStore>();
  TwelveDataPriceFetcher fetcher_{http_, secrets_, server_.Url(QStringLiteral("/td/"))};
};

TEST_F(TwelveDataFetcherTest, WithoutAKeyNothingIsAsked) {
  for (const QString& stored : {QString(), QStringLiteral("unset")}) {
    auto secrets = std::make_shared<MemorySecretStore>();
    if (stored.isEmpty()) secrets->Put(TwelveDataPriceFetcher::kApiKeyName, QString());
    TwelveDataPriceFetcher fetcher(http_, secrets, server_.Url(QStringLiteral("/td/")));

    const FetchedPrices answer =
        WaitFor(fetcher.FetchAsync({"AAPL"}, "USD", Day("2024-05-01"), Day("2024-05-01")));

    EXPECT_TRUE(answer.Prices.empty());
    EXPECT_FALSE(answer.Problem);
  }
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(TwelveDataFetcherTest, LatestQuoteIsDatedTheDayAskedForAndKeepsItsDigits) {
  server_.Respond(CannedResponse::Json(
      R"({"symbol":"AAPL","name":"Apple Inc","close":"189.98000","currency":"USD",
          "datetime":"2024-04-30","is_market_open":false,"volume":"123"})"));

  const FetchedPrices answer = Fetch({"AAPL"}, Day("2024-05-01"), Day("2024-05-01"));

  ASSERT_EQ(answer.Prices.size(), 1u);
  EXPECT_EQ(answer.Prices[0], (Price{Day("2024-05-01"), "AAPL", "USD", D("189.98")}));
  EXPECT_EQ(answer.Prices[0].Rate.ToString(), "189.98000");
  const QUrlQuery query = server_.Requests().at(0).Query();
  EXPECT_EQ(server_.Requests().at(0).Path(), "/td/quote");
  EXPECT_EQ(query.queryItemValue("symbol", QUrl::FullyDecoded), "AAPL");
  EXPECT_EQ(query.queryItemValue("apikey", QUrl::FullyDecoded), kKey);
  EXPECT_EQ(query.queryItems().size(), 2);
}

TEST_F(TwelveDataFetcherTest, SeveralSymbolsGoInOneRequestAndComeBackByName) {
  server_.Respond(CannedResponse::Json(R"({
      "AAPL":{"symbol":"AAPL","close":"189.5","currency":"USD"},
      "SAP":{"symbol":"SAP","close":"170.25","currency":"EUR"},
      "BAD":{"symbol":"BAD","close":"n/a","currency":"USD"},
      "GONE":null})"));

  const FetchedPrices answer =
      Fetch({"AAPL", "SAP", "BAD", "GONE"}, Day("2024-05-01"), Day("2024-05-01"));

  ASSERT_EQ(server_.RequestCount(), 1);
  EXPECT_EQ(server_.Requests()[0].Query().queryItemValue("symbol", QUrl::FullyDecoded),
            "AAPL,SAP,BAD,GONE");
  const std::vector<Price> expected = {{Day("2024-05-01"), "AAPL", "USD", D("189.5")},
                                       {Day("2024-05-01"), "SAP", "EUR", D("170.25")}};
  EXPECT_EQ(answer.Prices, expected);
}

TEST_F(TwelveDataFetcherTest, DailySeriesAsksForTheRangeAndSkipsUnreadableValues) {
  server_.Respond(CannedResponse::Json(R"({
      "meta":{"symbol":"VTI","interval":"1day","currency":"USD"},
      "values":[{"datetime":"2024-05-02","close":"250.10"},
                {"datetime":"2024-05-01 15:30:00","close":"249.00"},
                {"datetime":"2024-04-30","close":"n/a"},
                {"datetime":"2024-04-29"},
                null,
                {"datetime":"2024-04-26","close":" 1,248.5 "}],
      "status":"ok"})"));

  const FetchedPrices answer = Fetch({"VTI"}, Day("2024-04-01"), Day("2024-05-02"));

  const QUrlQuery query = server_.Requests().at(0).Query();
  EXPECT_EQ(server_.Requests().at(0).Path(), "/td/time_series");
  EXPECT_EQ(query.queryItemValue("interval"), "1day");
  EXPECT_EQ(query.queryItemValue("start_date"), "2024-04-01");
  EXPECT_EQ(query.queryItemValue("end_date"), "2024-05-02");
  EXPECT_EQ(query.queryItemValue("outputsize"), "5000");
  const std::vector<Price> expected = {{Day("2024-05-02"), "VTI", "USD", D("250.10")},
                                       {Day("2024-04-26"), "VTI", "USD", D("1248.5")}};
  EXPECT_EQ(answer.Prices, expected);
}

TEST(TwelveDataFetcherParseTest, SeriesOfSeveralSymbolsAndEntriesWithoutMeta) {
  const std::vector<Price> prices = TwelveDataFetcher::ParseSeries(R"({
      "VTI":{"meta":{"symbol":"VTI","currency":"USD"},"values":[{"datetime":"2024-05-01","close":"1"}]},
      "NOCUR":{"meta":{"symbol":"NOCUR"},"values":[{"datetime":"2024-05-01","close":"2"}]},
      "SAP":{"meta":{"symbol":"SAP","currency":"EUR"},"values":[{"datetime":"2024-05-01","close":"3"}]}})");
  const std::vector<Price> expected = {{Day("2024-05-01"), "VTI", "USD", D("1")},
                                       {Day("2024-05-01"), "SAP", "EUR", D("3")}};
  EXPECT_EQ(prices, expected);
}

TEST(TwelveDataFetcherParseTest, CloseAsANumberMakesTheWholeAnswerUnreadable) {
  EXPECT_ANY_THROW(TwelveDataFetcher::ParseQuotes(
      R"({"symbol":"AAPL","close":189.98,"currency":"USD"})", Day("2024-05-01")));
  EXPECT_ANY_THROW(TwelveDataFetcher::ParseQuotes(
      R"({"AAPL":{"symbol":"AAPL","close":1,"currency":"USD"}})", Day("2024-05-01")));
  EXPECT_TRUE(TwelveDataFetcher::ParseQuotes("null", Day("2024-05-01")).empty());
}

TEST_F(TwelveDataFetcherTest, RefusalsAndFailuresGiveNoPricesAndNeverShowTheKey) {
  struct Case {
    CannedResponse response;
    const char* reason;
  };
  const Case cases[] = {
      {CannedResponse::Json(
           R"({"code":401,"message":"**apikey** parameter is incorrect: k3y&x=1+2","status":"error"})"),
       "Security quotes could not be fetched: the service refused the request. **apikey** "
       "parameter is incorrect: ***"},
      {CannedResponse::Json(R"({"symbol":"AAPL","close":189.98,"currency":"USD"})"),
       "Security quotes could not be fetched: the service's answer could not be read."},
      {CannedResponse::Text("busy", 503),
       "Security quotes could not be fetched: the service answered with status 503."},
  };
  for (const Case& c : cases) {
    server_.Respond(c.response);
    const FetchedPrices answer = Fetch({"AAPL"}, Day("2024-05-01"), Day("2024-05-01"));
    EXPECT_TRUE(answer.Prices.empty());
    ASSERT_TRUE(answer.Problem) << c.reason;
    EXPECT_TRUE(answer.Problem->Message.startsWith(QString::fromUtf8(c.reason)))
        << answer.Problem->Message.toStdString();
    EXPECT_FALSE(answer.Problem->Message.contains("k3y"));
  }
}

TEST_F(TwelveDataFetcherTest, UnreachableServiceNeverShowsTheKey) {
  quint16 closed_port;
  {
    LocalHttpServer gone;
    closed_port = gone.Port();
  }
  TwelveDataPriceFetcher fetcher(http_, secrets_,
                                 QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed_port)));

  const FetchedPrices answer =
      WaitFor(fetcher.FetchAsync({"AAPL"}, "USD", Day("2024-05-01"), Day("2024-05-01")));

  ASSERT_TRUE(answer.Problem);
  EXPECT_FALSE(answer.Problem->Message.contains("k3y"));
  EXPECT_FALSE(answer.Problem->Message.contains("apikey"));
}

TEST(PricingJsonContextTest, LenientDecimalsReadEveryInvariantForm) {
  struct Case {
    const char* text;
    const char* value;  // nullptr: unreadable
  };
  const Case cases[] = {
      {"189.98000", "189.98000"},
      {"  12.5 ", "12.5"},
      {"-3.25", "-3.25"},
      {"3.25-", "-3.25"},
      {"+7", "7"},
      {"(4.50)", "-4.50"},
      {"1,234,567.89", "1234567.89"},
      {"1.5e2", "150"},
      {"2E-3", "0.002"},
      {"\u00A4 10.00", "10.00"},
      {".5", "0.5"},
      {"5.", "5"},
      {"n/a", nullptr},
      {"", nullptr},
      {"1.2.3", nullptr},
      {"12abc", nullptr},
      {"--1", nullptr},
      {"1e", nullptr},
      {"1e99", nullptr},
      {"$12", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> value =
        PricingJsonContext::ParseLenientDecimal(QString::fromUtf8(c.text));
    if (!c.value) {
      EXPECT_FALSE(value) << c.text;
      continue;
    }
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(value->ToString(), QString::fromLatin1(c.value)) << c.text;
  }
}

TEST(PricingJsonContextTest, JsonNumbersKeepTheirDigits) {
  EXPECT_EQ(PricingJsonContext::ParseJsonNumber(u"0.9200")->ToString(), "0.9200");
  EXPECT_EQ(PricingJsonContext::ParseJsonNumber(u"-1.5E+1")->ToString(), "-15");
  EXPECT_TRUE(PricingJsonContext::ParseJsonNumber(u"1e-40")->IsZero());
  EXPECT_FALSE(PricingJsonContext::ParseJsonNumber(u"1e30"));
}

TEST(PricingJsonContextTest, DeepNestingIsRefused) {
  const QByteArray deep = QByteArray(200, '[') + QByteArray(200, ']');
  EXPECT_ANY_THROW(PricingJsonContext::ReadTwelveDataEntry(deep));
}

}  // namespace twelve_data_fetcher_test
}  // namespace quintavel
