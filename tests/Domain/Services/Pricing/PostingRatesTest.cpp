#include <gtest/gtest.h>

#include <optional>

#include "Domain/Services/Pricing/CompositeRateSource.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PostingRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace posting_rates_test {

using namespace pricing_testing;

const QDate kAnyDay(2024, 5, 1);

TEST(PostingRatesTest, UnitPriceIsTheRateAndTotalPriceIsDividedByTheQuantity) {
  struct Case {
    const char* name;
    Posting posting;
    Decimal expected;
  };
  const Case cases[] = {
      {"unit", Priced(Post("Assets:Broker", "10", "AAPL"), "150", "$"), D("150")},
      {"total", Priced(Post("Assets:Broker", "10", "AAPL"), "1480", "$", true), D("148")},
      {"total on a sale", Priced(Post("Assets:Broker", "-10", "AAPL"), "1480", "$", true),
       D("148")},
      {"negative unit price kept", Priced(Post("Assets:Broker", "10", "AAPL"), "-2", "$"), D("-2")},
  };
  for (const Case& c : cases) {
    const PostingRates rates =
        PostingRates::From(Rec("2024-05-01", {c.posting, Post("Assets:Cash", "-1", "$")}));
    EXPECT_EQ(rates.GetRate("AAPL", "USD", kAnyDay), c.expected) << c.name;
    EXPECT_EQ(rates.GetRate("AAPL", "$", kAnyDay), c.expected) << c.name;
  }
}

TEST(PostingRatesTest, HasNoReverseLookup) {
  const PostingRates rates = PostingRates::From(Rec(
      "2024-05-01", {Priced(Post("Assets:Euro", "100", "€"), "1.10", "$"), Bare("Assets:Cash")}));
  EXPECT_EQ(rates.GetRate("EUR", "USD", kAnyDay), D("1.10"));
  EXPECT_EQ(rates.GetRate("€", "$", kAnyDay), D("1.10"));
  EXPECT_EQ(rates.GetRate("USD", "EUR", kAnyDay), std::nullopt);
  EXPECT_EQ(rates.GetRate("$", "€", kAnyDay), std::nullopt);
  EXPECT_EQ(rates.GetRate("usd", "$", kAnyDay), D("1"));
}

TEST(PostingRatesTest, LaterPostingOfThePairReplacesAndZeroQuantitiesAreSkipped) {
  const PostingRates rates = PostingRates::From(Rec(
      "2024-05-01", {Priced(Post("Assets:A", "1", "EUR"), "1.10", "USD"),
                     Priced(Post("Assets:B", "2", "€"), "1.30", "$"),
                     Priced(Post("Assets:C", "0", "EUR"), "9", "USD", true), Bare("Assets:Cash")}));
  EXPECT_EQ(rates.GetRate("EUR", "USD", kAnyDay), D("1.30"));
  EXPECT_EQ(rates.Rates().size(), 1);
  EXPECT_EQ(rates.Rates().begin()->From, "€");
}

TEST(CompositeRateSourceTest, FirstSourceThatKnowsARateAnswers) {
  const PostingRates own = PostingRates::From(
      Rec("2024-05-01",
          {Priced(Post("Assets:Broker", "10", "AAPL"), "150", "USD"), Bare("Assets:Cash")}));
  const HistoricalRates market(
      {P("2024-01-01", "AAPL", "USD", "200"), P("2024-01-01", "EUR", "USD", "1.1")});
  const CompositeRateSource both({&own, nullptr, &market});
  EXPECT_EQ(both.GetRate("AAPL", "USD", kAnyDay), D("150"));
  EXPECT_EQ(both.GetRate("EUR", "USD", kAnyDay), D("1.1"));
  EXPECT_EQ(both.GetRate("GBP", "USD", kAnyDay), std::nullopt);
  EXPECT_EQ(CompositeRateSource({}).GetRate("EUR", "USD", kAnyDay), std::nullopt);
}

}  // namespace posting_rates_test
}  // namespace quintavel
