#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/BufferingCalculator.h"
#include "Domain/Services/DailyBalances.h"
#include "Domain/Services/NetWorthCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace daily_balances_test {

using namespace pricing_testing;

// Several accounts and commodities, a record out of date order, a virtual and a bare posting, a
// zero amount, a day whose postings cancel out, and records on month edges.
std::vector<Record> Fixture() {
  return {
      Rec("2024-01-15", {Post("Assets:Bank", "1000.00", "$"), Bare("Equity:Opening")}),
      Rec("2024-01-31", {Post("Assets:Broker", "10", "ABC"), Post("Assets:Bank", "-150.5", "$")}),
      Rec("2024-03-01", {Post("Liabilities:Card", "-40", "$"), Post("Expenses:Food", "40", "$"),
                         Post("[Budget:Food]", "-40", "$")}),
      // Listed before older records.
      Rec("2024-02-29", {Post("Assets:Cash", "20", "EUR"), Post("Assets:Bank", "-22", "$")}),
      Rec("2024-02-10", {Post("Assets:Cash", "5", "EUR"), Post("Income:Gift", "-5", "EUR")}),
      Rec("2024-02-29", {Post("Assets:Cash", "-20", "EUR"), Post("Assets:Bank", "22", "$")}),
      Rec("2024-03-31", {Post("Assets:Broker", "0", "ABC"), Post("Assets:Bank", "0.000", "$")}),
      Rec("2024-04-02", {Post("Tracking:House", "300000", "$"), Bare("Equity:Opening")}),
      Rec("2024-04-02", {Post("Assets:Broker", "-4", "ABC"), Post("Assets:Bank", "60", "$")}),
  };
}

const char* const kDays[] = {"2023-12-31", "2024-01-15", "2024-01-30", "2024-01-31",
                             "2024-02-10", "2024-02-28", "2024-02-29", "2024-03-01",
                             "2024-03-31", "2024-04-01", "2024-04-02", "2030-01-01"};

TEST(DailyBalancesTest, BalancesOnEachDayEqualThePassOverEveryRecord) {
  const std::vector<Record> records = Fixture();
  const DailyBalances daily{RecordList(records)};
  std::vector<QDate> days;
  for (const char* day : kDays) days.push_back(Day(day));
  const std::vector<DailyBalances::Balances> each = daily.OnEach(days);
  ASSERT_EQ(each.size(), days.size());
  for (std::size_t i = 0; i < days.size(); ++i) {
    SCOPED_TRACE(kDays[i]);
    const QHash<AccountPath, MixedAmount> plain =
        NetWorthCalculator::CalculateMixedBalances(records, days[i]);
    const DailyBalances::Balances on = daily.On(days[i]);
    ASSERT_EQ(on.size(), plain.size());
    for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
      ASSERT_TRUE(on.contains(it.key())) << it.key().ToString().toStdString();
      // Commodity by commodity, zero totals included.
      EXPECT_EQ(on.value(it.key()), it.value().Amounts()) << it.key().ToString().toStdString();
    }
    EXPECT_EQ(each[i], on);
  }
}

TEST(DailyBalancesTest, AccountsComeInTheOrderTheListFirstMeetsThemUpToTheDay) {
  const std::vector<Record> records = Fixture();
  const DailyBalances daily{RecordList(records)};
  for (const char* day : kDays) {
    SCOPED_TRACE(day);
    std::vector<AccountPath> plain;
    for (const Record& record : records) {
      if (record.Date > Day(day)) continue;
      for (const Posting& posting : *record.Postings) {
        if (posting.IsVirtual() || !posting.Amount) continue;
        if (std::find(plain.begin(), plain.end(), posting.Account) == plain.end()) {
          plain.push_back(posting.Account);
        }
      }
    }
    std::vector<AccountPath> met;
    for (const auto& [account, amounts] : daily.InOrderMet(Day(day))) met.push_back(account);
    EXPECT_EQ(met, plain);
  }
}

TEST(DailyBalancesTest, NetWorthFromDayTotalsEqualsEachMonthsOwnPass) {
  const std::vector<Record> records = Fixture();
  const RecordList list(records);
  const DailyBalances daily(list);
  // ABC priced in March only, EUR through the dollar's reverse.
  const HistoricalRates rates(
      {P("2024-01-01", "$", "EUR", "0.8"), P("2024-03-15", "ABC", "$", "12.5")});
  struct Range {
    const char* from;
    const char* to;
  };
  const Range ranges[] = {{"2024-01-01", "2024-04-30"},
                          {"2024-02-29", "2024-03-01"},
                          {"2023-11-05", "2024-01-15"},
                          {"2024-05-01", "2024-04-01"}};
  for (const Range& range : ranges) {
    SCOPED_TRACE(std::string(range.from) + " " + range.to);
    const QDate from = Day(range.from);
    const QDate to = Day(range.to);
    const auto plain = NetWorthSnapshot::CalculateHistory(daily, from, to);
    const auto valued = ItemizedNetWorthSnapshot::CalculateHistory(daily, from, to, "$", rates);
    ASSERT_EQ(valued.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(plain[i], NetWorthSnapshot::Calculate(records, plain[i].Date));
      const ItemizedNetWorthSnapshot one =
          ItemizedNetWorthSnapshot::Calculate(records, valued[i].Date, "$", rates);
      EXPECT_EQ(valued[i].NetWorth, one.NetWorth);
      EXPECT_EQ(valued[i].Assets, one.Assets);
      EXPECT_EQ(valued[i].Tracking, one.Tracking);
      EXPECT_EQ(valued[i].Liabilities, one.Liabilities);
      EXPECT_EQ(valued[i].AssetsByCommodity, one.AssetsByCommodity);
      EXPECT_EQ(*valued[i].Unpriced, *one.Unpriced);
    }
    EXPECT_EQ(CurrencyChange::Decompose(daily, from, to, "$", rates),
              CurrencyChange::Decompose(list, from, to, "$", rates));
  }
}

TEST(DailyBalancesTest, BufferBalanceFromDayTotalsEqualsThePassOverEveryRecord) {
  const std::vector<Record> records = Fixture();
  const DailyBalances daily{RecordList(records)};
  const HistoricalRates rates({P("2024-01-01", "EUR", "$", "1.25")});
  const std::vector<Account> accounts = {Account{AccountPath("Liabilities:Card")}};
  for (const char* day : kDays) {
    for (const bool convert : {false, true}) {
      for (const bool exclude_cards : {false, true}) {
        SCOPED_TRACE(std::string(day) + (convert ? " converted" : "") +
                     (exclude_cards ? " without cards" : ""));
        QStringList plain_left_out;
        QStringList left_out;
        const Decimal plain = BufferingCalculator::CalculateBalance(
            records, accounts, Day(day), exclude_cards, convert, "$", &rates, &plain_left_out);
        EXPECT_EQ(BufferingCalculator::CalculateBalance(daily, accounts, Day(day), exclude_cards,
                                                        convert, "$", &rates, &left_out),
                  plain);
        EXPECT_EQ(left_out, plain_left_out);
      }
    }
  }
}

TEST(DailyBalancesTest, OneListsTotalsAreMadeOnceAndANewListGetsItsOwn) {
  auto first = std::make_shared<const RecordList>(Fixture());
  const std::shared_ptr<const DailyBalances> made = DailyBalances::Of(first);
  EXPECT_EQ(DailyBalances::Of(first), made);

  std::vector<Record> edited = Fixture();
  edited.push_back(Rec("2024-04-03", {Post("Assets:Bank", "7", "$"), Bare("Income:Gift")}));
  auto second = std::make_shared<const RecordList>(std::move(edited));
  const std::shared_ptr<const DailyBalances> again = DailyBalances::Of(second);
  EXPECT_NE(again, made);
  EXPECT_EQ(again->On(Day("2024-04-03")).value(AccountPath("Assets:Bank")),
            NetWorthCalculator::CalculateMixedBalances(*second, Day("2024-04-03"))
                .value(AccountPath("Assets:Bank"))
                .Amounts());
  EXPECT_TRUE(DailyBalances::Of(nullptr)->On(Day("2024-04-03")).isEmpty());
}

}  // namespace daily_balances_test
}  // namespace quintavel
