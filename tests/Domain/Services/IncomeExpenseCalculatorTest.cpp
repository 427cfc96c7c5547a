#include <gtest/gtest.h>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/IncomeExpenseCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace income_expense_calculator_test {

using namespace pricing_testing;

Record Flow(const char* date, const char* payee, std::vector<Posting> postings) {
  return Rec(date, std::move(postings)).WithPayee(QString::fromUtf8(payee));
}

std::vector<Decimal> Ds(std::initializer_list<const char*> texts) {
  std::vector<Decimal> values;
  for (const char* text : texts) values.push_back(D(text));
  return values;
}

PivotRow Leaf(const char* label, std::initializer_list<const char*> months, const char* total) {
  return PivotRow{QString::fromUtf8(label), Ds(months), D(total), std::nullopt, false};
}

TEST(IncomeExpenseCalculatorTest, MonthSequenceAndIndex) {
  using C = IncomeExpenseCalculator;
  const auto months = C::GenerateMonthSequence(Day("2023-11-20"), Day("2024-02-05"));
  EXPECT_EQ(months, (std::vector{Day("2023-11-01"), Day("2023-12-01"), Day("2024-01-01"),
                                 Day("2024-02-01")}));
  EXPECT_EQ(C::GetMonthIndex(months, Day("2024-01-31")), 2);
  EXPECT_EQ(C::GetMonthIndex(months, Day("2024-03-01")), -1);
  EXPECT_EQ(C::GetMonthIndex(months, Day("2023-10-31")), -1);
  EXPECT_EQ(C::GetMonthIndex({}, Day("2024-01-01")), -1);
  EXPECT_TRUE(C::GenerateMonthSequence(Day("2024-03-01"), Day("2024-02-28")).empty());
}

// Income is the negated sum of the income postings: money paid back out of an income account
// (a refund of salary, a loss on a sale) lowers it.
TEST(IncomeExpenseCalculatorTest, IncomeByPayeeIsTheNegatedSumOfIncomePostings) {
  const std::vector<Record> records = {
      Flow("2024-01-03", "Employer", {Post("Income:Salary", "-999", "$"), Bare("Assets:Bank")}),
      Flow("2024-01-25", "Employer", {Post("Income:Salary", "-3000", "$"), Bare("Assets:Bank")}),
      Flow("2024-02-10", "   ", {Post("Income:Gifts", "-50", "$"), Bare("Assets:Bank")}),
      Flow("2024-02-11", "Employer", {Post("Income:Salary", "100", "$"), Bare("Assets:Bank")}),
      Flow("2024-03-01", "Zero", {Post("Income:Salary", "0", "$"), Bare("Assets:Bank")}),
      Flow("2024-03-02", "Shop", {Post("Expenses:Food", "10", "$"), Bare("Assets:Bank")}),
      Flow("2024-03-03", "Budget",
           {Post("Expenses:Ready to Assign", "-20", "$"), Post("[Budget:Food]", "20", "$")}),
      Flow("2024-03-06", "After", {Post("Income:Salary", "-1", "$"), Bare("Assets:Bank")}),
  };
  const PivotTable table = IncomeExpenseCalculator::CalculateIncomeByPayee(
      records, Day("2024-01-20"), Day("2024-03-05"), Option<QString>(), nullptr);
  EXPECT_EQ(table.Months, (std::vector{Day("2024-01-01"), Day("2024-02-01"), Day("2024-03-01")}));
  EXPECT_EQ(table.Rows, (std::vector{Leaf("Employer", {"3000", "-100", "0"}, "2900"),
                                     Leaf("(No Payee)", {"0", "50", "0"}, "50"),
                                     Leaf("Budget", {"0", "0", "20"}, "20")}));
  EXPECT_EQ(table.MonthTotals, Ds({"3000", "-50", "20"}));
  EXPECT_EQ(table.GrandTotal, D("2970"));
  EXPECT_FALSE(table.Unconverted);
}

TEST(IncomeExpenseCalculatorTest, ExpensesByGroupKeepSignsAndChildren) {
  const std::vector<Record> records = {
      Flow("2024-01-03", "A", {Post("Expenses:Food:Groceries", "50", "$"), Bare("Assets:Bank")}),
      Flow("2024-01-04", "B", {Post("Expenses:Food:Dining", "-20", "$"), Bare("Assets:Bank")}),
      Flow("2024-02-04", "C", {Post("Expenses:Rent", "30", "$"), Bare("Assets:Bank")}),
      Flow("2024-02-05", "D", {Post("Expenses:Gym", "0", "$"), Bare("Assets:Bank")}),
      Flow("2024-02-06", "E", {Post("Income:Ready to Assign", "-5", "$"), Bare("Assets:Bank")}),
      Flow("2024-02-07", "F", {Post("[Budget:Food]", "5", "$"), Bare("Assets:Bank")}),
  };
  const PivotTable table = IncomeExpenseCalculator::CalculateExpenseByGroup(
      records, Day("2024-01-01"), Day("2024-02-29"), Option<QString>(), nullptr);
  ASSERT_EQ(table.Rows.size(), 3u);
  // Food and Rent tie at 30: Food was met first.
  const PivotRow& food = table.Rows[0];
  EXPECT_EQ(food.Label, "Food");
  EXPECT_EQ(food.MonthlyAmounts, Ds({"30", "0"}));
  EXPECT_EQ(food.Total, D("30"));
  ASSERT_TRUE(food.IsExpandable());
  EXPECT_EQ(*food.Children, (std::vector{Leaf("Food:Groceries", {"50", "0"}, "50"),
                                         Leaf("Food:Dining", {"-20", "0"}, "-20")}));
  EXPECT_EQ(table.Rows[1].Label, "Rent");
  EXPECT_EQ(*table.Rows[1].Children, (std::vector{Leaf("Rent", {"0", "30"}, "30")}));
  EXPECT_EQ(table.Rows[2].Label, "Gym");  // a zero posting still makes its rows
  EXPECT_EQ(table.Rows[2].Total, D("0"));
  EXPECT_EQ(table.MonthTotals, Ds({"30", "30"}));
  EXPECT_EQ(table.GrandTotal, D("60"));
}

TEST(IncomeExpenseCalculatorTest, UnlikeCommoditiesAreMarkedUnlessConverted) {
  const std::vector<Record> records = {
      Flow("2024-01-03", "Job", {Post("Income:Salary", "-10", "EUR"), Bare("Assets:Bank")}),
      Flow("2024-01-04", "Job", {Post("Income:Salary", "-10", "USD"), Bare("Assets:Bank")}),
      Flow("2024-01-05", "Gig", {Post("Income:Salary", "-5", "$"), Bare("Assets:Bank")}),
      Flow("2024-01-06", "Shop",
           {Post("Expenses:Food:Groceries", "2", "AAPL"), Post("Expenses:Food:Dining", "3", "USD"),
            Bare("Assets:Bank")}),
  };
  const QDate from = Day("2024-01-01");
  const QDate to = Day("2024-01-31");
  const PivotTable income = IncomeExpenseCalculator::CalculateIncomeByPayee(
      records, from, to, Option<QString>(), nullptr);
  ASSERT_EQ(income.Rows.size(), 2u);
  EXPECT_EQ(income.Rows[0].Total, D("20"));
  EXPECT_TRUE(income.Rows[0].Unconverted);
  EXPECT_FALSE(income.Rows[1].Unconverted);  // "$" and "USD" are one currency
  EXPECT_TRUE(income.Unconverted);

  const PivotTable expenses = IncomeExpenseCalculator::CalculateExpenseByGroup(
      records, from, to, Option<QString>(), nullptr);
  ASSERT_EQ(expenses.Rows.size(), 1u);
  EXPECT_TRUE(expenses.Rows[0].Unconverted);
  EXPECT_FALSE(expenses.Rows[0].Children->at(0).Unconverted);
  EXPECT_TRUE(expenses.Unconverted);

  const HistoricalRates rates({P("2024-01-01", "EUR", "USD", "1.5")});
  const PivotTable converted = IncomeExpenseCalculator::CalculateIncomeByPayee(
      records, from, to, Some(QString("USD")), &rates);
  EXPECT_EQ(converted.Rows[0].Total, D("25"));
  EXPECT_FALSE(converted.Rows[0].Unconverted);
  EXPECT_FALSE(converted.Unconverted);
}

}  // namespace income_expense_calculator_test
}  // namespace quintavel
