#include <gtest/gtest.h>

#include <QUrlQuery>

#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Pricing/FrankfurterFetcher.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace frankfurter_fetcher_test {

using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::WaitFor;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }
QDate Day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

class FrankfurterFetcherTest : public ::testing::Test {
 protected:
  FetchedPrices Fetch(QStringList codes, QString quote, QDate from, QDate to) {
    return WaitFor(fetcher_.FetchAsync(std::move(codes), std::move(quote), from, to));
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  FrankfurterPriceFetcher fetcher_{http_, server_.Url(QStringLiteral("/v1/"))};
};

TEST_F(FrankfurterFetcherTest, LatestRatesComeFromOneRequestForAllCodes) {
  server_.Respond(CannedResponse::Json(
      R"({"amount":1.0,"base":"USD","date":"2024-04-30","rates":{"EUR":0.9200,"GBP":0.79}})"));

  const FetchedPrices answer = Fetch({"EUR", "GBP"}, "USD", Day("2024-05-01"), Day("2024-05-01"));

  ASSERT_EQ(server_.RequestCount(), 1);
  EXPECT_EQ(server_.Requests()[0].Target, "/v1/latest?base=USD&symbols=EUR,GBP");
  EXPECT_FALSE(answer.Problem);
  // Dated as the answer says, not with the day asked for.
  const std::vector<Price> expected = {{Day("2024-04-30"), "USD", "EUR", D("0.92")},
                                       {Day("2024-04-30"), "USD", "GBP", D("0.79")}};
  EXPECT_EQ(answer.Prices, expected);
}

TEST_F(FrankfurterFetcherTest, SeriesFromADateIsOpenEndedAndGroupedByDate) {
  server_.Respond(CannedResponse::Json(R"({"amount":1,"base":"USD","start_date":"2024-01-02",
      "rates":{"2024-01-02":{"EUR":0.91,"GBP":0.78},"2024-01-03":{"EUR":0.92,"GBP":0.79},
               "2024-01-04":{"GBP":0.80,"EUR":0.93}}})"));

  const FetchedPrices answer = Fetch({"EUR", "GBP"}, "USD", Day("2024-01-01"), Day("2024-01-05"));

  EXPECT_EQ(server_.Requests().at(0).Target, "/v1/2024-01-01..?base=USD&symbols=EUR,GBP");
  ASSERT_EQ(answer.Prices.size(), 6u);
  QStringList seen;
  for (const Price& price : answer.Prices) {
    EXPECT_EQ(price.From, "USD");
    seen.push_back(price.Date.toString(Qt::ISODate) + u' ' + price.To);
  }
  EXPECT_EQ(seen, (QStringList{"2024-01-02 EUR", "2024-01-02 GBP", "2024-01-03 EUR",
                               "2024-01-03 GBP", "2024-01-04 GBP", "2024-01-04 EUR"}));
}

TEST_F(FrankfurterFetcherTest, NoCodesMakesNoRequest) {
  const FetchedPrices answer = Fetch({}, "USD", Day("2024-01-01"), Day("2024-01-05"));
  EXPECT_TRUE(answer.Prices.empty());
  EXPECT_FALSE(answer.Problem);
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(FrankfurterFetcherTest, ValuesAreEncodedSoTheyCannotAddParameters) {
  server_.Respond(CannedResponse::Json(R"({"base":"X","date":"2024-05-01","rates":{}})"));

  Fetch({"EU R", "A&apikey=1", "B+C"}, "U=S#D", Day("2024-05-01"), Day("2024-05-01"));

  const QUrlQuery query = server_.Requests().at(0).Query();
  EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
  EXPECT_EQ(query.queryItemValue("base", QUrl::FullyDecoded), "U=S#D");
  EXPECT_EQ(query.queryItemValue("symbols", QUrl::FullyDecoded), "EU R,A&apikey=1,B+C");
}

TEST(FrankfurterFetcherParseTest, AmountDividesTheRates) {
  const std::vector<Price> hundred = FrankfurterFetcher::ParseLatest(
      R"({"amount":100,"base":"JPY","date":"2024-05-01","rates":{"USD":0.64}})");
  ASSERT_EQ(hundred.size(), 1u);
  EXPECT_EQ(hundred[0].Rate, D("0.0064"));

  const std::vector<Price> no_amount =
      FrankfurterFetcher::ParseLatest(R"({"base":"USD","date":"2024-05-01","rates":{"EUR":0.92}})");
  ASSERT_EQ(no_amount.size(), 1u);
  EXPECT_EQ(no_amount[0].Rate.ToString(), "0.92");

  EXPECT_THROW(FrankfurterFetcher::ParseLatest(
                   R"({"amount":0,"base":"USD","date":"2024-05-01","rates":{"EUR":0.92}})"),
               DivisionByZeroError);
}

TEST(FrankfurterFetcherParseTest, AnswersWithoutBaseOrRatesGiveNothing) {
  for (const char* json : {"null", R"({"date":"2024-05-01","rates":{"EUR":1}})",
                           R"({"base":"USD","date":"2024-05-01"})", "{}"}) {
    EXPECT_TRUE(FrankfurterFetcher::ParseLatest(json).empty()) << json;
  }
  EXPECT_TRUE(FrankfurterFetcher::ParseSeries(R"({"base":"USD"})").empty());
}

TEST(FrankfurterFetcherParseTest, AnswersThatDoNotFitThrow) {
  for (const char* json : {
           R"({"base":"USD","rates":{"EUR":0.92}})",                        // no date
           R"({"base":"USD","date":"2024-5-1","rates":{"EUR":0.92}})",      // loose date
           R"({"base":"USD","date":"2024-05-01","rates":{"EUR":"0.92"}})",  // text rate
           R"({"base":"USD","date":"2024-05-01","rates":{"EUR":null}})",    // null rate
           R"({"base":1,"date":"2024-05-01","rates":{"EUR":0.92}})",        // number base
           R"([1,2])",
           R"({"base":"USD","date":"2024-05-01","rates":{"EUR":0.92})",  // cut short
       }) {
    EXPECT_ANY_THROW(FrankfurterFetcher::ParseLatest(json)) << json;
  }
  EXPECT_ANY_THROW(FrankfurterFetcher::ParseSeries(R"({"base":"USD","rates":{"01/02/2024":{}}})"));
}

TEST_F(FrankfurterFetcherTest, FailuresGiveNoPricesAndAClearReason) {
  struct Case {
    CannedResponse response;
    const char* reason;
  };
  const Case cases[] = {
      {CannedResponse::Json(R"({"message":"not found"})", 404),
       "Exchange rates could not be fetched: the service answered with status 404."},
      {CannedResponse::Text("<html>oops</html>"),
       "Exchange rates could not be fetched: the service's answer could not be read."},
      {CannedResponse::Json(R"({"base":"USD","date":"2024-05-01","rates":{"EUR":"x"}})"),
       "Exchange rates could not be fetched: the service's answer could not be read."},
      {CannedResponse::Json(R"({"amount":0,"base":"USD","date":"2024-05-01","rates":{"EUR":1}})"),
       "Exchange rates could not be fetched: the service's answer could not be read."},
  };
  for (const Case& c : cases) {
    server_.Respond(c.response);
    const FetchedPrices answer = Fetch({"EUR"}, "USD", Day("2024-05-01"), Day("2024-05-01"));
    EXPECT_TRUE(answer.Prices.empty());
    ASSERT_TRUE(answer.Problem) << c.reason;
    EXPECT_TRUE(answer.Problem->Message.startsWith(QString::fromUtf8(c.reason)))
        << answer.Problem->Message.toStdString();
  }
}

TEST_F(FrankfurterFetcherTest, UnreachableServiceGivesNoPrices) {
  quint16 closed_port;
  {
    LocalHttpServer gone;
    closed_port = gone.Port();
  }
  FrankfurterPriceFetcher fetcher(http_,
                                  QUrl(QStringLiteral("http://127.0.0.1:%1/v1/").arg(closed_port)));

  const FetchedPrices answer =
      WaitFor(fetcher.FetchAsync({"EUR"}, "USD", Day("2024-05-01"), Day("2024-05-01")));

  EXPECT_TRUE(answer.Prices.empty());
  ASSERT_TRUE(answer.Problem);
  EXPECT_TRUE(answer.Problem->Message.startsWith("Exchange rates could not be fetched: "));
}

}  // namespace frankfurter_fetcher_test
}  // namespace quintavel
