#include <gtest/gtest.h>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/NetWorthCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace net_worth_calculator_test {

using namespace pricing_testing;

MixedAmount Mixed(std::initializer_list<std::pair<const char*, const char*>> entries) {
  MixedAmount::Map map;
  for (const auto& [commodity, amount] : entries) map[QString::fromUtf8(commodity)] = D(amount);
  return MixedAmount(std::move(map));
}

TEST(NetWorthCalculatorTest, BalancesCountRealAmountedPostingsUpToTheDayInclusive) {
  const std::vector<Record> records = {
      Rec("2024-03-01", {Post("Assets:Bank", "100", "USD"), Bare("Income:Salary")}),
      Rec("2024-03-10", {Post("Assets:Bank", "5", "USD"), Post("[Budget:Food]", "5", "USD"),
                         Post("Expenses:Food", "-5", "USD")}),
      Rec("2024-03-11", {Post("Assets:Bank", "1000", "USD"), Bare("Income:Salary")}),
  };
  const auto balances = NetWorthCalculator::CalculateBalances(records, Day("2024-03-10"));
  EXPECT_EQ(balances.size(), 2);  // no budget account, no account of a bare posting
  EXPECT_EQ(balances.value("Assets:Bank"), Mixed({{"USD", "105"}}));
  EXPECT_EQ(balances.value("Expenses:Food"), Mixed({{"USD", "-5"}}));

  const auto mixed = NetWorthCalculator::CalculateMixedBalances(records, Day("2024-03-10"));
  EXPECT_EQ(mixed.size(), 2);
  EXPECT_EQ(mixed.value(AccountPath("Assets:Bank")), Mixed({{"USD", "105"}}));

  EXPECT_TRUE(NetWorthCalculator::CalculateBalances({}, Day("2024-03-10")).isEmpty());
}

// Money and shares on one account are never one number.
TEST(NetWorthCalculatorTest, AccountOfSeveralCommoditiesKeepsEachTotal) {
  const std::vector<Record> records = {
      Rec("2024-01-02", {Post("Assets:Broker", "10", "EUR"), Bare("Equity:Opening")}),
      Rec("2024-01-03", {Post("Assets:Broker", "5", "AAPL"), Bare("Equity:Opening")}),
      Rec("2024-01-04", {Post("Assets:Broker", "-10", "EUR"), Bare("Equity:Opening")}),
  };
  const auto balances = NetWorthCalculator::CalculateBalances(records, Day("2024-02-01"));
  EXPECT_EQ(balances.value("Assets:Broker"), Mixed({{"EUR", "0"}, {"AAPL", "5"}}));

  const NetWorthSnapshot snapshot = NetWorthSnapshot::Calculate(records, Day("2024-02-01"));
  EXPECT_EQ(snapshot.Assets, Mixed({{"EUR", "0"}, {"AAPL", "5"}}));
  EXPECT_EQ(snapshot.NetWorth, Mixed({{"EUR", "0"}, {"AAPL", "5"}}));
}

TEST(NetWorthCalculatorTest, SnapshotSplitsAssetsLiabilitiesAndTracking) {
  struct Case {
    const char* name;
    const char* liability;
    const char* net_worth;
  };
  const Case cases[] = {{"owed card lowers net worth", "-300", "750"},
                        {"overpaid card still lowers it by its magnitude", "20", "1030"}};
  for (const Case& c : cases) {
    const std::vector<Record> records = {
        Rec("2024-01-01", {Post("Assets:Bank", "1000", "$"), Bare("Equity:Opening")}),
        Rec("2024-01-02", {Post("Tracking:House", "50", "$"), Bare("Equity:Opening")}),
        Rec("2024-01-03",
            {Post("Liabilities:CreditCard:Visa", c.liability, "$"), Bare("Expenses:Food")}),
    };
    const NetWorthSnapshot s = NetWorthSnapshot::Calculate(records, Day("2024-01-31"));
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.Date, Day("2024-01-31"));
    EXPECT_EQ(s.Assets, Mixed({{"$", "1000"}}));
    EXPECT_EQ(s.Tracking, Mixed({{"$", "50"}}));
    EXPECT_EQ(s.Liabilities, Mixed({{"$", c.liability}}));
    EXPECT_EQ(s.NetWorth, Mixed({{"$", c.net_worth}}));
  }
}

TEST(NetWorthCalculatorTest, PositiveAndNegativeBalancesArePerAccount) {
  const std::vector<Record> records = {
      Rec("2024-01-01", {Post("Assets:Bank", "100", "$"), Bare("Equity:Opening")}),
      Rec("2024-01-01", {Post("Assets:Loan", "-40", "$"), Bare("Equity:Opening")}),
      Rec("2024-01-01", {Post("Liabilities:Card", "-300", "$"), Bare("Expenses:Food")}),
      Rec("2024-01-01", {Post("Income:Salary", "-999", "$"), Bare("Assets:Other")}),
  };
  const NetWorthSnapshot s = NetWorthSnapshot::Calculate(records, Day("2024-01-01"));
  EXPECT_EQ(s.PositiveBalances, Mixed({{"$", "100"}}));
  EXPECT_EQ(s.NegativeBalances, Mixed({{"$", "340"}}));
  EXPECT_EQ(s.NetWorth, Mixed({{"$", "-240"}}));
}

TEST(NetWorthCalculatorTest, EmptyJournalGivesZeroSnapshots) {
  const NetWorthSnapshot s = NetWorthSnapshot::Calculate({}, Day("2024-01-01"));
  EXPECT_EQ(s, (NetWorthSnapshot{Day("2024-01-01")}));
}

TEST(NetWorthCalculatorTest, HistoryHasOneSnapshotPerMonthEnd) {
  const std::vector<Record> records = {
      // Given out of date order on purpose.
      Rec("2024-03-20", {Post("Assets:Bank", "1", "$"), Bare("Income:Salary")}),
      Rec("2024-01-10", {Post("Assets:Bank", "100", "$"), Bare("Income:Salary")}),
      Rec("2024-02-29", {Post("Assets:Bank", "10", "$"), Bare("Income:Salary")}),
      Rec("2024-04-01", {Post("Assets:Bank", "1000", "$"), Bare("Income:Salary")}),
  };
  const auto history =
      NetWorthSnapshot::CalculateHistory(records, Day("2024-01-15"), Day("2024-03-03"));
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].Date, Day("2024-01-31"));
  EXPECT_EQ(history[1].Date, Day("2024-02-29"));
  EXPECT_EQ(history[2].Date, Day("2024-03-31"));
  for (const NetWorthSnapshot& s : history) {
    EXPECT_EQ(s, NetWorthSnapshot::Calculate(records, s.Date)) << s.Date.toString().toStdString();
  }
  EXPECT_EQ(history[2].Assets, Mixed({{"$", "111"}}));  // 20 March is after `to` but counts

  EXPECT_TRUE(
      NetWorthSnapshot::CalculateHistory(records, Day("2024-04-01"), Day("2024-03-31")).empty());
}

TEST(NetWorthCalculatorTest, ItemizedSnapshotConvertsAndListsUnpricedOnce) {
  const HistoricalRates rates({P("2024-01-01", "EUR", "USD", "1.10")});
  const std::vector<Record> records = {
      Rec("2024-01-02", {Post("Assets:Bank", "100", "EUR"), Bare("Equity:Opening")}),
      Rec("2024-01-02", {Post("Assets:Bank", "50", "USD"), Bare("Equity:Opening")}),
      Rec("2024-01-02", {Post("Assets:Broker", "3", "XYZ"), Bare("Equity:Opening")}),
      Rec("2024-01-02", {Post("Tracking:Art", "2", "XYZ"), Bare("Equity:Opening")}),
      Rec("2024-01-02", {Post("Liabilities:Loan", "-20", "EUR"), Bare("Equity:Opening")}),
      Rec("2024-01-02", {Post("Liabilities:Loan", "-1", "GOLD"), Bare("Equity:Opening")}),
  };
  const auto s = ItemizedNetWorthSnapshot::Calculate(records, Day("2024-01-31"), "USD", rates);
  EXPECT_EQ(s.Assets, Money(D("160"), "USD"));
  EXPECT_EQ(s.Tracking, Money(D("0"), "USD"));
  EXPECT_EQ(s.Liabilities, Money(D("-22"), "USD"));
  EXPECT_EQ(s.NetWorth, Money(D("138"), "USD"));
  EXPECT_EQ(s.AssetsByCommodity, Mixed({{"EUR", "100"}, {"USD", "50"}, {"XYZ", "3"}}));
  EXPECT_EQ(s.TrackingByCommodity, Mixed({{"XYZ", "2"}}));
  ASSERT_NE(s.Unpriced, nullptr);
  EXPECT_EQ(*s.Unpriced, (QStringList{"XYZ", "GOLD"}));

  const auto history = ItemizedNetWorthSnapshot::CalculateHistory(records, Day("2023-12-05"),
                                                                  Day("2024-01-05"), "USD", rates);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].NetWorth, Money(D("0"), "USD"));
  EXPECT_EQ(history[1].NetWorth, s.NetWorth);
  EXPECT_EQ(*history[1].Unpriced, *s.Unpriced);
  EXPECT_FALSE(history[1] == s);  // the unpriced lists are different objects
}

TEST(NetWorthCalculatorTest, DecomposeSplitsHoldingsFromRates) {
  const HistoricalRates rates(
      {P("2024-01-01", "EUR", "USD", "1.0"), P("2024-02-01", "EUR", "USD", "1.2")});
  std::vector<Record> records = {
      Rec("2024-01-01", {Post("Assets:Bank", "1000", "EUR"), Bare("Equity:Opening")}),
  };
  EXPECT_EQ(
      CurrencyChange::Decompose(records, Day("2024-01-15"), Day("2024-02-15"), "USD", rates),
      (CurrencyChangeResult{Money(D("0"), "USD"), Money(D("200"), "USD"), Money(D("200"), "USD")}));

  records.push_back(Rec("2024-02-10", {Post("Assets:Bank", "100", "EUR"), Bare("Income:Job")}));
  records.push_back(
      Rec("2024-02-10", {Post("Liabilities:Card", "-50", "USD"), Bare("Expenses:Food")}));
  EXPECT_EQ(CurrencyChange::Decompose(records, Day("2024-01-15"), Day("2024-02-15"), "USD", rates),
            (CurrencyChangeResult{Money(D("70"), "USD"), Money(D("200"), "USD"),
                                  Money(D("270"), "USD")}));
}

}  // namespace net_worth_calculator_test
}  // namespace quintavel
