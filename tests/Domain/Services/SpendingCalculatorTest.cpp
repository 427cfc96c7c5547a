/*
 * Checks how expense postings are added up into spending by category, by top-level group, by payee
 * and by month. The tests build dated records with the shared pricing helpers, run the calculator
 * over a date range and mostly compare the complete result, so the order of the entries and the
 * unconverted mark count as much as the sums. Without a currency and rates the amounts are added
 * as they stand; with both they are converted first.
 */
#include <gtest/gtest.h>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"
#include "Domain/Services/SpendingCalculator.h"

namespace quintavel {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// CategorySpending and not in that of the tests. Failures then show names and amounts.
void PrintTo(const CategorySpending& spending, std::ostream* out) {
  *out << '{' << spending.CategoryName.toStdString() << ' '
       << spending.Amount.ToString().toStdString() << (spending.Unconverted ? " unconverted" : "")
       << '}';
}

namespace spending_calculator_test {

using namespace pricing_testing;

Record Spend(const char* date, const char* payee, std::vector<Posting> postings) {
  return Rec(date, std::move(postings)).WithPayee(QString::fromUtf8(payee));
}

// The mark defaults to false, so an expected entry mentions it only where commodities were mixed.
CategorySpending S(const char* name, const char* amount, bool unconverted = false) {
  return CategorySpending{QString::fromUtf8(name), D(amount), unconverted};
}

const QDate kFrom = Day("2024-01-01");
const QDate kTo = Day("2024-12-31");

TEST(SpendingCalculatorTest, OnlyRealCategorizedExpensesCount) {
  // Only the exact path "Expenses:Uncategorized" is left out: the lower case spelling keeps its 3
  // and the account below it its 2. The posting without an amount adds no entry for Food.
  const std::vector<Record> records = {
      Spend("2024-01-05", "Shop",
            {Post("Expenses:Uncategorized", "7", "$"), Post("Expenses:uncategorized", "3", "$"),
             Post("Expenses:Uncategorized:Other", "2", "$"), Post("[Budget:Food]", "100", "$"),
             Post("Assets:Bank", "-12", "$"), Post("Income:Refund", "-1", "$"),
             Bare("Expenses:Food")}),
  };
  EXPECT_EQ(
      SpendingCalculator::CalculateByCategory(records, kFrom, kTo, Option<QString>(), nullptr),
      (std::vector{S("uncategorized", "3"), S("Uncategorized:Other", "2")}));
}

TEST(SpendingCalculatorTest, RankingKeepsFirstMetOrderOnTiesAndNegativesLast) {
  // Fun:Games comes to 50 - 70 = -20 and goes last, so the sign counts in the order. Rent and
  // Food:Dining tie at 10, and Rent is first because its record comes earlier. The 999 is dated
  // one day after kTo and is not counted.
  const std::vector<Record> records = {
      Spend("2024-01-05", "A", {Post("Expenses:Fun:Games", "50", "$"), Bare("Assets:Bank")}),
      Spend("2024-01-06", "B", {Post("Expenses:Rent", "10", "$"), Bare("Assets:Bank")}),
      Spend("2024-01-07", "C", {Post("Expenses:Food:Dining", "10", "$"), Bare("Assets:Bank")}),
      Spend("2024-01-08", "D", {Post("Expenses:Fun:Games", "-70", "$"), Bare("Assets:Bank")}),
      Spend("2024-01-09", "E", {Post("Expenses:Food:Groceries", "25", "$"), Bare("Assets:Bank")}),
      Spend("2025-01-01", "F", {Post("Expenses:Rent", "999", "$"), Bare("Assets:Bank")}),
  };
  EXPECT_EQ(
      SpendingCalculator::CalculateByCategory(records, kFrom, kTo, Option<QString>(), nullptr),
      (std::vector{S("Food:Groceries", "25"), S("Rent", "10"), S("Food:Dining", "10"),
                   S("Fun:Games", "-20")}));
  // Groups are ranked by their own sums: Food joins 25 and 10 to 35.
  EXPECT_EQ(SpendingCalculator::CalculateByGroup(records, kFrom, kTo, Option<QString>(), nullptr),
            (std::vector{S("Food", "35"), S("Rent", "10"), S("Fun", "-20")}));
}

TEST(SpendingCalculatorTest, ByPayeeDropsZeroRecordsButKeepsZeroPayees) {
  // The record of "Swap" adds up to 5 - 5 = 0 and is dropped, so that payee never appears. "Shop"
  // reaches 0 only over two records, 30 and -30, and stays. A blank payee is listed as "(No
  // Payee)".
  const std::vector<Record> records = {
      Spend("2024-01-05", "Swap",
            {Post("Expenses:Food", "5", "$"), Post("Expenses:Fun", "-5", "$")}),
      Spend("2024-01-06", "Shop", {Post("Expenses:Food", "30", "$"), Bare("Assets:Bank")}),
      Spend("2024-01-07", "  ", {Post("Expenses:Food", "4", "$"), Bare("Assets:Bank")}),
      Spend("2024-01-08", "Shop", {Post("Expenses:Food", "-30", "$"), Bare("Assets:Bank")}),
  };
  EXPECT_EQ(SpendingCalculator::CalculateByPayee(records, kFrom, kTo, Option<QString>(), nullptr),
            (std::vector{S("(No Payee)", "4"), S("Shop", "0")}));
}

// Without a valuation currency nothing can convert; a sum across commodities is marked rather
// than shown as money. "$" and "USD" are one currency.
TEST(SpendingCalculatorTest, SumsOfUnlikeCommoditiesAreMarkedUnconverted) {
  const std::vector<Record> records = {
      Spend("2024-01-05", "Shop", {Post("Expenses:Food", "10", "EUR"), Bare("Assets:Bank")}),
      Spend("2024-01-06", "Shop", {Post("Expenses:Food", "10", "USD"), Bare("Assets:Bank")}),
      Spend("2024-01-07", "Cafe", {Post("Expenses:Dining", "4", "$"), Bare("Assets:Bank")}),
      Spend("2024-01-08", "Cafe", {Post("Expenses:Dining", "3", "USD"), Bare("Assets:Bank")}),
  };
  EXPECT_EQ(
      SpendingCalculator::CalculateByCategory(records, kFrom, kTo, Option<QString>(), nullptr),
      (std::vector{S("Food", "20", true), S("Dining", "7")}));
  EXPECT_EQ(SpendingCalculator::CalculateByPayee(records, kFrom, kTo, Option<QString>(), nullptr),
            (std::vector{S("Shop", "20", true), S("Cafe", "7")}));
  // The range is the single day 1 January, but the whole month is covered: 10 + 10 + 4 + 3 = 27.
  // The one EUR amount is enough to mark the total.
  const auto trends =
      SpendingCalculator::CalculateMonthlyTrends(records, kFrom, kFrom, Option<QString>(), nullptr);
  ASSERT_EQ(trends.size(), 1u);
  EXPECT_TRUE(trends[0].Unconverted);
  EXPECT_EQ(trends[0].Total, D("27"));

  // At 1.5 the 10 EUR become 15, so Food is 15 + 10 = 25 and the month 25 + 7 = 32. With
  // everything in one currency the mark is gone.
  const HistoricalRates rates({P("2024-01-01", "EUR", "USD", "1.5")});
  EXPECT_EQ(
      SpendingCalculator::CalculateByCategory(records, kFrom, kTo, Some(QString("USD")), &rates),
      (std::vector{S("Food", "25"), S("Dining", "7")}));
  const auto converted = SpendingCalculator::CalculateMonthlyTrends(records, kFrom, kFrom,
                                                                    Some(QString("USD")), &rates);
  EXPECT_FALSE(converted[0].Unconverted);
  EXPECT_EQ(converted[0].Total, D("32"));
}

TEST(SpendingCalculatorTest, TrendsCoverWholeMonthsOfTheRange) {
  const std::vector<Record> records = {
      Spend("2024-01-02", "A", {Post("Expenses:Food:Groceries", "5", "$"), Bare("Assets:Bank")}),
      Spend("2024-03-30", "B", {Post("Expenses:Food:Dining", "7", "$"), Bare("Assets:Bank")}),
      Spend("2024-03-31", "C", {Post("Expenses:Rent", "7", "$"), Bare("Assets:Bank")}),
      Spend("2024-04-01", "D", {Post("Expenses:Rent", "100", "$"), Bare("Assets:Bank")}),
  };
  // The range is widened to whole months, so 2 January and 31 March count although they lie
  // outside the given days, and 1 April does not. February has no spending but still gets its
  // entry with a zero total.
  const auto trends = SpendingCalculator::CalculateMonthlyTrendsByGroup(
      records, Day("2024-01-15"), Day("2024-03-10"), Option<QString>(), nullptr);
  ASSERT_EQ(trends.size(), 3u);
  EXPECT_EQ(trends[0], (MonthlySpendingSnapshot{Day("2024-01-01"), {S("Food", "5")}, D("5")}));
  EXPECT_EQ(trends[1], (MonthlySpendingSnapshot{Day("2024-02-01"), {}, D("0")}));
  EXPECT_EQ(trends[2], (MonthlySpendingSnapshot{
                           Day("2024-03-01"), {S("Food", "7"), S("Rent", "7")}, D("14")}));
  // A range that ends before it starts gives no months at all, even though April has a record.
  EXPECT_TRUE(SpendingCalculator::CalculateMonthlyTrends(
                  records, Day("2024-04-01"), Day("2024-03-31"), Option<QString>(), nullptr)
                  .empty());

  const auto grouped = RecordGrouping::GroupByMonth(records, Day("2024-03-10"), Day("2024-03-31"));
  EXPECT_TRUE(grouped.empty());  // 30 March's month starts before 10 March
}

}  // namespace spending_calculator_test
}  // namespace quintavel
