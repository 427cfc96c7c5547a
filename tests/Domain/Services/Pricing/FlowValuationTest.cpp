#include <gtest/gtest.h>

#include "Common/Exceptions.h"
#include "Domain/Services/Pricing/CompositeRateSource.h"
#include "Domain/Services/Pricing/FlowValuation.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PostingRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"
#include "Domain/Services/Pricing/ValuationResult.h"

namespace quintavel {

void PrintTo(const ConversionResult& result, std::ostream* out) {
  *out << "{Value=" << result.Value.Amount.ToString().toStdString() << ' '
       << result.Value.Commodity.Symbol.toStdString()
       << " Unpriced=" << result.Unpriced.join(u',').toStdString() << '}';
}

namespace flow_valuation_test {

using namespace pricing_testing;

const HistoricalRates kMarket({P("2024-01-01", "AAPL", "USD", "200"),
                               P("2024-01-01", "EUR", "USD", "1.10")});

TEST(FlowValuationTest, RecordsOwnUnitOrTotalPriceBeatsTheMarketRate) {
  struct Case {
    const char* name;
    Posting shares;
    const char* expected;
  };
  const Case cases[] = {
      {"unit price", Priced(Post("Assets:Broker", "10", "AAPL"), "150", "$"), "1500"},
      {"total price", Priced(Post("Assets:Broker", "10", "AAPL"), "1480", "$", true), "1480"},
      {"total price on a sale", Priced(Post("Assets:Broker", "-10", "AAPL"), "1480", "$", true),
       "-1480"},
      {"market rate without a price", Post("Assets:Broker", "10", "AAPL"), "2000"},
  };
  for (const Case& c : cases) {
    const Record record = Rec("2024-03-01", {c.shares, Bare("Assets:Cash")});
    const ConversionResult value =
        FlowValuation::CalculateValue(record, record.Postings->at(0), "USD", &kMarket);
    EXPECT_EQ(value, (ConversionResult{{}, Money(D(c.expected), "USD")})) << c.name;
  }
}

// Each posting's value equals the conversion of its amount through the record's own prices and
// then the market, whatever the record holds and in whichever currency it is asked.
TEST(FlowValuationTest, EveryPostingsValueEqualsTheConversionThroughBothSources) {
  const Record records[] = {
      Rec("2024-03-01",
          {Post("Expenses:Food", "12.50", "USD"), Post("Assets:Cash", "-12.50", "$")}),
      Rec("2024-03-02", {Post("Expenses:Travel", "30", "EUR"), Post("Assets:Bank", "-33", "USD")}),
      Rec("2024-03-03", {Priced(Post("Expenses:Travel", "30", "EUR"), "1.20", "USD"),
                         Post("Assets:Bank", "-36", "USD")}),
      Rec("2024-03-04", {Post("Expenses:Gift", "3", "XYZ"), Post("Expenses:Zero", "0.00", "EUR"),
                         Post("Assets:Bank", "-0", "USD")}),
      Rec("2023-12-31", {Post("Assets:Broker", "2", "AAPL"), Post("Assets:Bank", "-400", "USD")}),
      Rec("2024-03-05", {Priced(Post("Assets:Broker", "-2", "AAPL"), "390", "USD", true),
                         Post("Assets:Bank", "390", "USD"), Post("Expenses:Fee", "1", "EUR")}),
  };
  for (const char* currency : {"USD", "$", "EUR", "AAPL"}) {
    for (const IRateSource* market :
         {static_cast<const IRateSource*>(&kMarket), static_cast<const IRateSource*>(nullptr)}) {
      for (const Record& record : records) {
        const PostingRates own = PostingRates::From(record);
        const CompositeRateSource both({&own, market});
        for (const Posting& posting : *record.Postings) {
          SCOPED_TRACE(std::string(currency) + (market ? " market " : " no market ") +
                       posting.Account.ToString().toStdString() + " " +
                       record.Date.toString(Qt::ISODate).toStdString());
          const ConversionResult plain = ValuationResult::Convert(
              MixedAmount(MixedAmount::Map{{posting.Amount->Commodity, posting.Amount->Amount}}),
              currency, both, record.Date);
          const ConversionResult value =
              FlowValuation::CalculateValue(record, posting, currency, market);
          EXPECT_EQ(value, plain);
          EXPECT_EQ(value.Value.Amount.ToString(), plain.Value.Amount.ToString());
        }
      }
    }
  }
}

TEST(FlowValuationTest, PostingPriceGivesNoRateForTheOppositeDirection) {
  // The cash leg is in dollars and valued into euros: the record prices € in $, not $ in €.
  const Record record = Rec("2024-03-01", {Priced(Post("Assets:Euro", "100", "€"), "1.10", "$"),
                                           Post("Assets:Cash", "-110", "$")});
  const ConversionResult value =
      FlowValuation::CalculateValue(record, record.Postings->at(1), "EUR", nullptr);
  EXPECT_EQ(value, (ConversionResult{{"$"}, Money(D("0"), "EUR")}));
}

TEST(FlowValuationTest, PostingWithoutAmountIsValuedAsTheNegatedOtherPostings) {
  const Record record = Rec(
      "2024-03-01",
      {Post("Expenses:Food", "50", "$"), Post("Expenses:Travel", "20", "€"), Bare("Assets:Cash")});
  const Posting& missing = record.Postings->at(2);
  EXPECT_EQ(FlowValuation::InferMissingPostingAmount(record, missing),
            MixedAmount().Add("$", D("-50")).Add("€", D("-20")));

  EXPECT_EQ(FlowValuation::CalculateValue(record, missing, "USD", nullptr),
            (ConversionResult{{"€"}, Money(D("-50"), "USD")}));
  EXPECT_EQ(FlowValuation::CalculateValue(record, missing, "USD", &kMarket),
            (ConversionResult{{}, Money(D("-72"), "USD")}));
}

TEST(FlowValuationTest, MissingAmountIsFoundByIdentityAndCountsVirtualPostings) {
  // Two equal postings without an amount: each is valued against the other postings only.
  const Record record =
      Rec("2024-03-01", {Post("[Budget:Food]", "5", "USD"), Post("Expenses:Food", "30", "USD"),
                         Bare("Assets:Cash"), Bare("Assets:Cash")});
  EXPECT_EQ(FlowValuation::InferMissingPostingAmount(record, record.Postings->at(2)),
            MixedAmount().Add("USD", D("-35")));
  const Record alone = Rec("2024-03-01", {Bare("Assets:Cash")});
  EXPECT_EQ(FlowValuation::InferMissingPostingAmount(alone, alone.Postings->at(0)), MixedAmount());
}

TEST(FlowValuationTest, RawAmountNeedsAnAmountWhileConversionDoesNot) {
  const Record record = Rec("2024-03-01", {Post("Assets:Euro", "100", "EUR"), Bare("Assets:B")});
  EXPECT_EQ(
      FlowValuation::CalculateValueOrRaw(record, record.Postings->at(0), false, "USD", &kMarket),
      D("100"));
  EXPECT_EQ(
      FlowValuation::CalculateValueOrRaw(record, record.Postings->at(0), true, "USD", &kMarket),
      D("110"));
  EXPECT_EQ(
      FlowValuation::CalculateValueOrRaw(record, record.Postings->at(1), true, "USD", &kMarket),
      D("-110"));
  EXPECT_THROW(
      FlowValuation::CalculateValueOrRaw(record, record.Postings->at(1), false, "USD", &kMarket),
      InvalidStateError);
}

TEST(ValuationResultTest, ConvertsEachNonzeroCommodityAndListsTheUnpriced) {
  const HistoricalRates rates({P("2024-01-01", "EUR", "USD", "1.1")});
  EXPECT_EQ(ValuationResult::Convert(MixedAmount().Add("EUR", D("100")), "USD", HistoricalRates(),
                                     Day("2024-02-01")),
            (ConversionResult{{"EUR"}, Money(D("0"), "USD")}));
  EXPECT_EQ(
      ValuationResult::Convert(MixedAmount().Add("EUR", D("100")), "USD", rates, Day("2024-02-01")),
      (ConversionResult{{}, Money(D("110"), "USD")}));
  // Zero quantities make no line, so they are never unpriced.
  EXPECT_EQ(
      ValuationResult::Convert(MixedAmount().Add("AAPL", D("0")), "USD", rates, Day("2024-02-01")),
      (ConversionResult{{}, Money(D("0"), "USD")}));
  EXPECT_EQ(ValuationResult::Convert(MixedAmount(), "$", rates, Day("2024-02-01")),
            (ConversionResult{{}, Money(D("0"), "$")}));

  const auto lines = ValuationResult::Lines(
      MixedAmount().Add("AAPL", D("0")).Add("EUR", D("2.5")).Add("GBP", D("3")), "USD", rates,
      Day("2024-02-01"));
  const std::vector<ValuationLine> expected{{"EUR", D("2.5"), D("2.75")},
                                            {"GBP", D("3"), std::nullopt}};
  EXPECT_EQ(lines, expected);
}

}  // namespace flow_valuation_test
}  // namespace quintavel
