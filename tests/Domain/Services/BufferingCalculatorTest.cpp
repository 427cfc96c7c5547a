#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/BufferingCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace buffering_calculator_test {

using namespace pricing_testing;

Record Move(const QDate& date, const char* to, const char* from, const char* amount,
            const char* commodity = "$") {
  Record record;
  record.Date = date;
  QString negated = QString::fromLatin1(amount);
  negated = negated.startsWith(u'-') ? negated.mid(1) : QStringLiteral("-") + negated;
  return record.WithPostings(
      {Post(to, amount, commodity), Post(from, negated.toLatin1().constData(), commodity)});
}

Account Declared(const char* path) { return Account{AccountPath(QString::fromLatin1(path))}; }

std::optional<BufferingResult> Calc(const std::vector<Record>& records, const QDate& as_of,
                                    int lookback = 0, const std::vector<Account>& accounts = {}) {
  return BufferingCalculator::Calculate(records, accounts, as_of, lookback, false, false, "USD",
                                        nullptr);
}

// An opening balance on `first`, then one $`amount` expense on each of `days` consecutive days
// from the next day.
std::vector<Record> Spending(const QDate& first, const char* opening, int days,
                             const char* amount) {
  std::vector<Record> records{Move(first, "Assets:Checking", "Equity:Opening", opening)};
  for (int i = 1; i <= days; ++i) {
    records.push_back(Move(first.addDays(i), "Expenses:Food", "Assets:Checking", amount));
  }
  return records;
}

TEST(BufferingCalculatorTest, NeedsMoreThanFourteenDaysWithRecords) {
  const QDate first = Day("2024-01-01");
  // 14 dates in all (the opening and 13 expense days), then 15.
  EXPECT_FALSE(Calc(Spending(first, "1000", 13, "10"), first.addDays(13)));
  const auto result = Calc(Spending(first, "1000", 14, "10"), first.addDays(14));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->TotalDays, 15);
  EXPECT_EQ(result->TotalOutflow, D("140"));
}

TEST(BufferingCalculatorTest, NoOutflowGivesNothing) {
  const QDate first = Day("2024-01-01");
  std::vector<Record> income_only;
  std::vector<Record> cancelling;
  for (int i = 0; i < 20; ++i) {
    income_only.push_back(Move(first.addDays(i), "Assets:Checking", "Income:Salary", "100"));
    income_only.push_back(Move(first.addDays(i), "Assets:Savings", "Assets:Checking", "50"));
    // A purchase and its refund.
    cancelling.push_back(
        Move(first.addDays(i), "Expenses:Food", "Assets:Checking", i % 2 == 0 ? "30" : "-30"));
  }
  EXPECT_FALSE(Calc(income_only, first.addDays(30)));
  EXPECT_FALSE(Calc(cancelling, first.addDays(30)));
}

TEST(BufferingCalculatorTest, BalanceOverAverageDailyOutflow) {
  // $3,900 opening on day 1, $60 on 15 of the next 29 days: $900 over 30 days, $3,000 left.
  const QDate first = Day("2024-03-01");
  std::vector<Record> records{Move(first, "Assets:Checking", "Equity:Opening", "3900")};
  for (int i = 2; i <= 28; i += 2) {
    records.push_back(Move(first.addDays(i - 1), "Expenses:Food", "Assets:Checking", "60"));
  }
  records.push_back(Move(first.addDays(29), "Expenses:Rent", "Assets:Checking", "60"));
  const QDate as_of = first.addDays(29);
  const auto result = Calc(records, as_of);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (BufferingResult{100, D("900"), 30, D("30"), as_of.addDays(100), {}}));
}

TEST(BufferingCalculatorTest, DaysAreCappedAtOneHundredYears) {
  const QDate first = Day("2024-01-01");
  std::vector<Record> records = Spending(first, "10000000", 14, "0");
  records.push_back(Move(first.addDays(14), "Expenses:Food", "Assets:Checking", "1"));
  const auto result = Calc(records, first.addDays(14));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->DaysOfBuffering, BufferingCalculator::kMaxDays);
  EXPECT_EQ(result->DateOfBuffering, first.addDays(14 + 36500));
}

TEST(BufferingCalculatorTest, CardDebtLargerThanTheAssetsGivesZeroDays) {
  const QDate first = Day("2024-01-01");
  std::vector<Record> records = Spending(first, "100", 20, "10");
  records.push_back(Move(first.addDays(20), "Expenses:Rent", "Liabilities:CreditCard:Visa", "500"));
  const std::vector<Account> accounts{Declared("Liabilities:CreditCard:Visa")};
  const QDate as_of = first.addDays(20);
  const auto result = Calc(records, as_of, 0, accounts);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->DaysOfBuffering, 0);
  EXPECT_EQ(result->DateOfBuffering, as_of);
  // Without the card the $100 - $200 of spending is still negative; excluding it changes the
  // balance only.
  EXPECT_EQ(
      BufferingCalculator::CalculateBalance(records, accounts, as_of, false, false, "USD", nullptr),
      D("-600"));
  EXPECT_EQ(
      BufferingCalculator::CalculateBalance(records, accounts, as_of, true, false, "USD", nullptr),
      D("-100"));
}

TEST(BufferingCalculatorTest, OnlyAssetsAndDeclaredCardsCount) {
  const QDate day = Day("2024-01-10");
  const std::vector<Record> records{
      Move(day, "Assets:Checking", "Equity:Opening", "1000"),
      Move(day, "Expenses:Food", "Liabilities:CreditCard:Visa", "100"),
      Move(day, "Expenses:Food", "Liabilities:CreditCard:Amex", "40"),  // used, not declared
      Move(day, "Assets:Checking", "Liabilities:Loan:Car", "5000"),
      Move(day, "Expenses:Food", "[Assets:Checking]", "7"),           // virtual
      Move(day.addDays(1), "Expenses:Food", "Assets:Checking", "1"),  // after the as-of day
  };
  const std::vector<Account> accounts{Declared("Liabilities:CreditCard:Visa"),
                                      Declared("Liabilities:Loan:Car")};
  EXPECT_EQ(
      BufferingCalculator::CalculateBalance(records, accounts, day, false, false, "USD", nullptr),
      D("5900"));
}

TEST(BufferingCalculatorTest, LookBackStartsOnTheSameDayOrTheMonthsLastDay) {
  struct Case {
    const char* as_of;
    const char* start;
  };
  for (const Case& c : {Case{"2023-05-31", "2023-02-28"}, Case{"2024-05-31", "2024-02-29"}}) {
    SCOPED_TRACE(c.as_of);
    const QDate start = Day(c.start);
    std::vector<Record> records = Spending(start, "100000", 20, "10");
    // The day before the window: does not count.
    records.push_back(Move(start.addDays(-1), "Expenses:Rent", "Assets:Checking", "1000"));
    const auto result = Calc(records, Day(c.as_of), 3);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->TotalOutflow, D("200"));
    EXPECT_EQ(result->TotalDays, 21);
  }
}

TEST(BufferingCalculatorTest, TotalDaysAreBoundedByTheLookBackWindow) {
  const QDate as_of = Day("2024-05-31");
  std::vector<Record> records = Spending(Day("2024-02-29"), "100000", 92, "10");
  const auto result = Calc(records, as_of, 3);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->TotalDays, Day("2024-02-29").daysTo(as_of));
}

// Shares are not dollars: without converting they stay out of the balance and are named, and
// with a price they are valued.
TEST(BufferingCalculatorTest, OtherCommoditiesAreNeverAddedToMoneyAsPlainNumbers) {
  const QDate first = Day("2024-01-01");
  std::vector<Record> records = Spending(first, "3000", 15, "10");
  records.push_back(Move(first, "Assets:Broker", "Equity:Opening", "50", "AAPL"));
  records.push_back(Move(first.addDays(1), "Expenses:Travel", "Assets:Checking", "20", "EUR"));
  const QDate as_of = first.addDays(15);

  const auto raw = Calc(records, as_of);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->TotalOutflow, D("150"));
  EXPECT_EQ(raw->DaysOfBuffering, 304);  // $2,850 / ($150 over 16 days)
  EXPECT_EQ(raw->Unconverted, (QStringList{"EUR", "AAPL"}));

  const HistoricalRates market({P("2024-01-01", "AAPL", "USD", "100")});
  const auto valued =
      BufferingCalculator::Calculate(records, {}, as_of, 0, false, true, "USD", &market);
  ASSERT_TRUE(valued);
  EXPECT_EQ(valued->TotalOutflow, D("150"));
  EXPECT_EQ(valued->DaysOfBuffering, 837);  // ($2,850 + 50 x $100) / ($150 over 16 days)
  EXPECT_EQ(valued->Unconverted, (QStringList{"EUR"}));
}

TEST(BufferingCalculatorTest, RealExpensePostings) {
  EXPECT_TRUE(BufferingCalculator::IsRealExpense(Post("Expenses:Food", "1", "$")));
  EXPECT_FALSE(BufferingCalculator::IsRealExpense(Post("[Expenses:Food]", "1", "$")));
  EXPECT_FALSE(BufferingCalculator::IsRealExpense(Bare("Expenses:Food")));
  EXPECT_FALSE(BufferingCalculator::IsRealExpense(Post("Assets:Food", "1", "$")));
}

}  // namespace buffering_calculator_test
}  // namespace quintavel
