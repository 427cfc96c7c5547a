#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace budget_calculator_test {

using namespace pricing_testing;

const AccountPath kFood(QStringLiteral("Expenses:Food"));
const AccountPath kRent(QStringLiteral("Expenses:Rent"));
const AccountPath kFun(QStringLiteral("Expenses:Fun"));

YearMonth Ym(int year, int month) { return YearMonth{year, month}; }

// An assignment record: dated, cleared, only virtual postings.
Record Assign(const char* date, std::vector<std::pair<const char*, const char*>> amounts) {
  std::vector<Posting> postings;
  for (const auto& [account, amount] : amounts) postings.push_back(Post(account, amount, "USD"));
  return Rec(date, std::move(postings));
}

Record Spend(const char* date, const char* expense, const char* amount,
             const char* from = "Assets:Checking") {
  const QString negated = QStringLiteral("-") + QString::fromLatin1(amount);
  return Rec(date,
             {Post(expense, amount, "USD"), Post(from, negated.toLatin1().constData(), "USD")});
}

Record Income(const char* date, const char* amount) {
  const QString negated = QStringLiteral("-") + QString::fromLatin1(amount);
  return Rec(date, {Post("Assets:Checking", amount, "USD"),
                    Post("Income:Salary", negated.toLatin1().constData(), "USD")});
}

CategoryState State(const AccountPath& path, const char* budgeted, const char* activity,
                    const char* available) {
  return {path, M(budgeted, "USD"), M(activity, "USD"), M(available, "USD")};
}

BudgetState Budget(const std::vector<Record>& records, const YearMonth& month,
                   const std::vector<AccountPath>& categories = {kFood},
                   std::optional<QDate> as_of = std::nullopt) {
  return BudgetCalculator::GetBudgetState(records, categories, month, "USD", nullptr, as_of);
}

TEST(BudgetCalculatorTest, BudgetPathDropsALeadingExpensesInAnyCase) {
  struct Case {
    const char* category;
    const char* expected;
  };
  for (const Case& c : {Case{"Expenses:Food:Groceries", "[Budget:Food:Groceries]"},
                        Case{"expenses:Food", "[Budget:Food]"},
                        Case{"Expenses:", "[Budget:Expenses:]"},  // nothing after the prefix
                        Case{"Savings:Car", "[Budget:Savings:Car]"}}) {
    EXPECT_EQ(BudgetCalculator::GetBudgetPath(AccountPath(QString::fromLatin1(c.category))),
              QString::fromLatin1(c.expected))
        << c.category;
  }
}

TEST(BudgetCalculatorTest, BelongsToTheCategoryOrBelowItIgnoringCase) {
  struct Case {
    const char* account;
    const char* category;
    bool belongs;
  };
  for (const Case& c : {Case{"Expenses:Food", "Expenses:Food", true},
                        Case{"Expenses:Food:Snacks", "Expenses:Food", true},
                        Case{"Expenses:Food:Snacks", "expenses:food", true},
                        Case{"Expenses:Food", "Expenses:Foo", false},
                        Case{"Expenses:Foodstuff", "Expenses:Food", false},
                        Case{"Expenses", "Expenses:Food", false}}) {
    EXPECT_EQ(BudgetCalculator::BelongsToCategory(QString::fromLatin1(c.account),
                                                  QString::fromLatin1(c.category)),
              c.belongs)
        << c.account << " in " << c.category;
  }
}

TEST(BudgetCalculatorTest, AsOfNeverPassesTheMonthsLastDay) {
  const YearMonth march = Ym(2024, 3);
  EXPECT_EQ(AsOf::Resolve(AsOfMode::EndOfMonth, march, Day("2024-03-10")), Day("2024-03-31"));
  EXPECT_EQ(AsOf::Resolve(AsOfMode::Today, march, Day("2024-03-10")), Day("2024-03-10"));
  EXPECT_EQ(AsOf::Resolve(AsOfMode::Today, march, Day("2024-05-10")), Day("2024-03-31"));
  // A month that has not begun: today, before its first day.
  EXPECT_EQ(AsOf::Resolve(AsOfMode::Today, march, Day("2024-02-10")), Day("2024-02-10"));
}

// Food gets $50 in March and spends $80 paid from `from`.
std::vector<Record> OverspentMarch(const char* from) {
  return {Income("2024-03-01", "1000"), Assign("2024-03-01", {{"[Budget:Food]", "50"}}),
          Spend("2024-03-10", "Expenses:Food", "80", from)};
}

TEST(BudgetCalculatorTest,
     CashOverspendingIsTakenFromNextMonthsReadyToAssignCardOverspendingIsNot) {
  struct Case {
    const char* from;
    const char* april_drop;
  };
  for (const Case& c : {Case{"Assets:Checking", "30"}, Case{"Liabilities:CreditCard:Visa", "0"},
                        Case{"Liabilities:Loan:Family", "0"}}) {
    SCOPED_TRACE(c.from);
    const std::vector<Record> records = OverspentMarch(c.from);
    const BudgetState march = Budget(records, Ym(2024, 3));
    const BudgetState april = Budget(records, Ym(2024, 4));
    EXPECT_EQ(march.Categories.value(kFood), State(kFood, "50", "-80", "-30"));
    EXPECT_EQ(march.ReadyToAssign, M("950", "USD"));
    EXPECT_EQ(april.Categories.value(kFood), State(kFood, "0", "0", "0"));
    EXPECT_EQ(march.ReadyToAssign.Amount - april.ReadyToAssign.Amount, D(c.april_drop));
  }
}

TEST(BudgetCalculatorTest, CardOverspendingStaysOwedUntilAnAssignmentCoversIt) {
  std::vector<Record> records = OverspentMarch("Liabilities:CreditCard:Visa");
  records.push_back(Assign("2024-05-01", {{"[Budget:Food]", "30"}}));
  // The overspending is still owed in May; covering it costs Ready to Assign the assignment,
  // once, and the envelope then stays at 0.
  EXPECT_EQ(Budget(records, Ym(2024, 4)).ReadyToAssign, M("950", "USD"));
  EXPECT_EQ(Budget(records, Ym(2024, 5)).ReadyToAssign, M("920", "USD"));
  EXPECT_EQ(Budget(records, Ym(2024, 6)).ReadyToAssign, M("920", "USD"));
}

TEST(BudgetCalculatorTest, AMonthWithoutRecordsCarriesTheAvailable) {
  const std::vector<Record> records{Income("2024-01-02", "500"),
                                    Assign("2024-01-01", {{"[Budget:Food]", "100"}}),
                                    Spend("2024-01-20", "Expenses:Food", "40")};
  const BudgetState state = Budget(records, Ym(2024, 3));
  EXPECT_EQ(state.Categories.value(kFood), State(kFood, "0", "0", "60"));
  EXPECT_EQ(state.ReadyToAssign, M("400", "USD"));
}

TEST(BudgetCalculatorTest, ActivityTakesTheFirstPostingOfARecordWhileReadyToAssignTakesAll) {
  const std::vector<Record> records{
      Income("2024-03-01", "100"), Assign("2024-03-01", {{"[Budget:Food]", "20"}}),
      Rec("2024-03-05", {Post("Expenses:Food", "10", "USD"), Post("Expenses:Food", "5", "USD"),
                         Post("Assets:Checking", "-15", "USD")}),
      Rec("2024-03-06", {Post("Expenses:Food", "7", "USD"), Post("Expenses:Rent", "3", "USD"),
                         Post("Assets:Checking", "-10", "USD")})};
  const BudgetState state = Budget(records, Ym(2024, 3), {kFood, kRent});
  EXPECT_EQ(state.Categories.value(kFood), State(kFood, "20", "-17", "3"));
  EXPECT_EQ(state.Categories.value(kRent), State(kRent, "0", "-3", "-3"));
  // Spending inside the month moves money from envelopes, not from Ready to Assign.
  EXPECT_EQ(state.ReadyToAssign, M("80", "USD"));
  // When March ends its overspending comes out of April: $2 on Food, where both postings of the
  // first record count, and $3 on Rent.
  EXPECT_EQ(Budget(records, Ym(2024, 4), {kFood, kRent}).ReadyToAssign, M("75", "USD"));
  EXPECT_EQ(BudgetCalculator::CalculateMonthlyActivity(records, kFood, Ym(2024, 3)),
            M("-17", "USD"));
  EXPECT_EQ(BudgetCalculator::CalculateCategoryAvailable(records, kFood, Ym(2024, 3)),
            M("3", "USD"));
}

// Spending below a category comes out of the category's envelope: Ready to Assign must not be
// charged a second time when the month ends, whether the envelope is a declared category or only
// an assigned budget account.
TEST(BudgetCalculatorTest, SpendingOnASubAccountIsChargedToItsCategoryOnce) {
  const std::vector<Record> records{Income("2024-01-02", "1000"),
                                    Assign("2024-01-03", {{"[Budget:Food]", "100"}}),
                                    Spend("2024-01-10", "Expenses:Food:Groceries", "40")};
  struct Case {
    const char* name;
    std::vector<AccountPath> categories;
  };
  for (const Case& c : {Case{"declared", {kFood}}, Case{"not declared", {}}}) {
    SCOPED_TRACE(c.name);
    for (const YearMonth& month : {Ym(2024, 1), Ym(2024, 2), Ym(2024, 3)}) {
      SCOPED_TRACE(month.ToString().toStdString());
      const BudgetState state = Budget(records, month, c.categories);
      EXPECT_EQ(state.ReadyToAssign, M("900", "USD"));
      if (!c.categories.empty()) EXPECT_EQ(state.Categories.value(kFood).Available, M("60", "USD"));
    }
  }
  // An envelope of its own for the sub-account takes its spending; the overspent Groceries
  // envelope (cash) is cleared when January ends and Food keeps its 100.
  const std::vector<Record> split{
      Income("2024-01-02", "1000"),
      Assign("2024-01-03", {{"[Budget:Food]", "100"}, {"[Budget:Food:Groceries]", "30"}}),
      Spend("2024-01-10", "Expenses:Food:Groceries", "40")};
  EXPECT_EQ(Budget(split, Ym(2024, 1), {kFood}).ReadyToAssign, M("870", "USD"));
  EXPECT_EQ(Budget(split, Ym(2024, 2), {kFood}).ReadyToAssign, M("860", "USD"));
}

// Food and Food:Snacks both declared: snacks are spent from Food:Snacks alone, so Ready to
// Assign and every Available add up to the cash in every month, overspending included.
TEST(BudgetCalculatorTest, NestedDeclaredCategoriesAddUpToTheCash) {
  const AccountPath snacks(QStringLiteral("Expenses:Food:Snacks"));
  const std::vector<Record> records{
      Income("2024-01-02", "1000"),
      Assign("2024-01-03", {{"[Budget:Food]", "100"}, {"[Budget:Food:Snacks]", "50"}}),
      Spend("2024-01-10", "Expenses:Food:Snacks", "30"),
      Spend("2024-01-11", "Expenses:Food", "20"),
      Spend("2024-01-12", "Expenses:Food:Bakery", "5"),
      Spend("2024-02-10", "Expenses:Food:Snacks", "40")};
  for (const YearMonth& month : {Ym(2024, 1), Ym(2024, 2), Ym(2024, 3)}) {
    SCOPED_TRACE(month.ToString().toStdString());
    const Decimal cash = Decimal::Parse(month == Ym(2024, 1) ? u"945" : u"905");
    for (const auto& categories :
         {std::vector<AccountPath>{kFood, snacks}, std::vector<AccountPath>{snacks, kFood}}) {
      const BudgetState state = Budget(records, month, categories);
      Decimal total = state.ReadyToAssign.Amount;
      for (const CategoryState& category : state.Categories) total += category.Available.Amount;
      if (month == Ym(2024, 2)) {
        // Snacks overspent by 20 in cash this month: it shows, and is not yet taken back.
        EXPECT_EQ(state.Categories.value(snacks).Available, M("-20", "USD"));
        EXPECT_EQ(total, cash);
      } else if (month == Ym(2024, 1)) {
        EXPECT_EQ(state.Categories.value(snacks).Available, M("20", "USD"));
        EXPECT_EQ(state.Categories.value(kFood).Available, M("75", "USD"));
        EXPECT_EQ(state.Categories.value(kFood).Activity, M("-25", "USD"));
        EXPECT_EQ(total, cash);
      } else {
        EXPECT_EQ(state.Categories.value(snacks).Available, M("0", "USD"));
        EXPECT_EQ(total, cash);
      }
    }
  }
}

TEST(BudgetCalculatorTest, AllocationsMatchBudgetAccountsIgnoringCaseFirstCategoryWins) {
  const AccountPath food_lower(QStringLiteral("expenses:food"));
  const std::vector<Record> records{Assign("2024-03-01", {{"[budget:FOOD]", "40"}})};
  const BudgetState state = Budget(records, Ym(2024, 3), {food_lower, kFood});
  EXPECT_EQ(state.Categories.value(food_lower).Budgeted, M("40", "USD"));
  EXPECT_EQ(state.Categories.value(kFood).Budgeted, M("0", "USD"));
  EXPECT_EQ(state.ReadyToAssign, M("-40", "USD"));
}

TEST(BudgetCalculatorTest, AnAssignmentInsideARealRecordCountsOnlyForReadyToAssign) {
  const std::vector<Record> records{
      Income("2024-03-01", "100"),
      Rec("2024-03-02", {Post("Assets:Checking", "0", "USD"), Post("[Budget:Food]", "25", "USD")})};
  const BudgetState state = Budget(records, Ym(2024, 3));
  EXPECT_EQ(state.Categories.value(kFood), State(kFood, "0", "0", "0"));
  EXPECT_EQ(state.ReadyToAssign, M("75", "USD"));
  // Assignments to accounts that are not listed categories are still held.
  const std::vector<Record> other{Income("2024-03-01", "100"),
                                  Assign("2024-03-02", {{"[Budget:Holiday]", "60"}})};
  EXPECT_EQ(Budget(other, Ym(2024, 3)).ReadyToAssign, M("40", "USD"));
}

TEST(BudgetCalculatorTest, AsOfDayCutsTheMonthAndALaterMonthShowsOnlyTheCarry) {
  const std::vector<Record> records{
      Income("2024-03-01", "100"), Assign("2024-03-01", {{"[Budget:Food]", "50"}}),
      Spend("2024-03-05", "Expenses:Food", "10"), Spend("2024-03-25", "Expenses:Food", "15")};
  EXPECT_EQ(Budget(records, Ym(2024, 3), {kFood}, Day("2024-03-10")).Categories.value(kFood),
            State(kFood, "50", "-10", "40"));
  EXPECT_EQ(Budget(records, Ym(2024, 3), {kFood}, Day("2024-04-10")).Categories.value(kFood),
            State(kFood, "50", "-25", "25"));
  // Today for April while it is still 10 March: no record of April, nothing after the 10th.
  const BudgetState april = Budget(records, Ym(2024, 4), {kFood}, Day("2024-03-10"));
  EXPECT_EQ(april.Categories.value(kFood), State(kFood, "0", "0", "40"));
  // Nothing up to the cutoff at all.
  const BudgetState empty = Budget(records, Ym(2024, 2), {kFood});
  EXPECT_EQ(empty.Categories.value(kFood), State(kFood, "0", "0", "0"));
  EXPECT_EQ(empty.ReadyToAssign, M("0", "USD"));
}

TEST(BudgetCalculatorTest, NoCategoriesStillGivesReadyToAssign) {
  const BudgetState state = Budget({Income("2024-03-01", "100")}, Ym(2024, 3), {});
  EXPECT_TRUE(state.Categories.isEmpty());
  EXPECT_EQ(state.ReadyToAssign, M("100", "USD"));
  EXPECT_TRUE(state.CurrencyExposures.empty());
}

TEST(BudgetCalculatorTest, ACategoryListedTwiceKeepsTheStateThatGotTheAllocation) {
  const std::vector<Record> records{Assign("2024-03-01", {{"[Budget:Food]", "50"}}),
                                    Spend("2024-03-02", "Expenses:Food", "10")};
  const BudgetState state = Budget(records, Ym(2024, 3), {kFood, kFood});
  ASSERT_EQ(state.Categories.size(), 1);
  EXPECT_EQ(state.Categories.value(kFood), State(kFood, "50", "-10", "40"));
}

TEST(BudgetCalculatorTest, UnpricedCommoditiesAddNothingAndAreListedOnce) {
  // Shares and a foreign expense without rates must not be added to dollars as plain numbers.
  const std::vector<Record> records{
      Income("2024-03-01", "100"),
      Rec("2024-03-02", {Post("Assets:Broker", "4", "AAPL"), Post("Equity:Opening", "-4", "AAPL")}),
      Rec("2024-03-03", {Post("Expenses:Food", "9", "EUR"), Post("Assets:Wallet", "-9", "EUR")}),
      Rec("2024-03-04", {Post("Expenses:Food", "1", "EUR"), Post("Assets:Wallet", "-1", "EUR")})};
  const BudgetState state = Budget(records, Ym(2024, 3));
  EXPECT_EQ(state.ReadyToAssign, M("100", "USD"));
  EXPECT_EQ(state.Categories.value(kFood), State(kFood, "0", "0", "0"));
  EXPECT_EQ(state.Unpriced, (QStringList{"EUR", "AAPL"}));

  // With a market rate the same expense is valued, and the foreign holdings show as exposures.
  const HistoricalRates market({P("2024-01-01", "EUR", "USD", "1.5")});
  const BudgetState priced =
      BudgetCalculator::GetBudgetState(records, {kFood}, Ym(2024, 3), "USD", &market);
  EXPECT_EQ(priced.Categories.value(kFood), State(kFood, "0", "-15", "-15"));
  EXPECT_EQ(priced.ReadyToAssign, M("100", "USD"));
  EXPECT_EQ(priced.Unpriced, (QStringList{"AAPL"}));
  EXPECT_FALSE(priced.CurrencyExposures.empty());
}

TEST(BudgetCalculatorTest, UncategorizedStateIsNeverBudgeted) {
  const AccountPath uncategorized(QStringLiteral("Expenses:Uncategorized"));
  const std::vector<Record> records{Spend("2024-02-10", "Expenses:Uncategorized", "5"),
                                    Spend("2024-03-10", "Expenses:Uncategorized:Misc", "12"),
                                    Spend("2024-03-20", "Expenses:Uncategorized", "4")};
  EXPECT_EQ(BudgetCalculator::GetUncategorizedState(records, Ym(2024, 3)),
            State(uncategorized, "0", "-16", "-16"));
  EXPECT_EQ(
      BudgetCalculator::GetUncategorizedState(records, Ym(2024, 3), {}, nullptr, Day("2024-03-15")),
      State(uncategorized, "0", "-12", "-12"));
}

// Three months of one household, each figure worked out by hand from the rules: an envelope's
// Available carries into the next month, a negative one is cleared when its month ends, and cash
// overspending comes out of the next month's Ready to Assign while card overspending does not.
TEST(BudgetCalculatorTest, ThreeMonthsOfOneJournal) {
  const std::vector<Record> records{
      Assign("2024-01-01", {{"[Budget:Food]", "300"}, {"[Budget:Rent]", "1000"}}),
      Income("2024-01-02", "2000"),
      Spend("2024-01-10", "Expenses:Food", "250"),
      Spend("2024-01-15", "Expenses:Rent", "1000"),
      Spend("2024-01-20", "Expenses:Fun", "50"),  // nothing assigned: cash overspending
      Assign("2024-02-01", {{"[Budget:Food]", "200"}, {"[Budget:Fun]", "30"}}),
      Spend("2024-02-05", "Expenses:Food", "300", "Liabilities:CreditCard:Visa"),
      Spend("2024-02-10", "Expenses:Fun", "20"),
      Income("2024-03-01", "1000"),
      Assign("2024-03-02", {{"[Budget:Food]", "100"}, {"[Budget:Rent]", "1000"}}),
      Rec("2024-03-03", {Post("Liabilities:CreditCard:Visa", "300", "USD"),
                         Post("Assets:Checking", "-300", "USD")}),
      Spend("2024-03-10", "Expenses:Food", "60"),
  };
  const std::vector<AccountPath> categories{kFood, kRent, kFun};
  struct Month {
    YearMonth month;
    const char* ready;
    CategoryState food, rent, fun;
  };
  const std::vector<Month> expected{
      // 2000 in, 1300 assigned; the Fun overspending waits for the month's end.
      {Ym(2024, 1), "700", State(kFood, "300", "-250", "50"), State(kRent, "1000", "-1000", "0"),
       State(kFun, "0", "-50", "-50")},
      // 700 - 50 (January's cash overspending) - 230 assigned; Food overspent on the card.
      {Ym(2024, 2), "420", State(kFood, "200", "-300", "-50"), State(kRent, "0", "0", "0"),
       State(kFun, "30", "-20", "10")},
      // 420 + 1000 in - 1100 assigned; the card overspending is not taken again, the envelope
      // starts March at 0 and Fun carries its 10.
      {Ym(2024, 3), "320", State(kFood, "100", "-60", "40"), State(kRent, "1000", "0", "1000"),
       State(kFun, "0", "0", "10")},
  };
  for (const Month& m : expected) {
    SCOPED_TRACE(m.month.ToString().toStdString());
    const BudgetState state = Budget(records, m.month, categories);
    EXPECT_EQ(state.Month, m.month);
    EXPECT_EQ(state.ReadyToAssign, M(m.ready, "USD"));
    EXPECT_EQ(state.Categories.value(kFood), m.food);
    EXPECT_EQ(state.Categories.value(kRent), m.rent);
    EXPECT_EQ(state.Categories.value(kFun), m.fun);
    EXPECT_TRUE(state.Unpriced.isEmpty());
    for (const AccountPath& category : categories) {
      EXPECT_EQ(BudgetCalculator::CalculateCategoryAvailable(records, category, m.month),
                state.Categories.value(category).Available);
      EXPECT_EQ(BudgetCalculator::CalculateMonthlyActivity(records, category, m.month),
                state.Categories.value(category).Activity);
    }
  }
}

}  // namespace budget_calculator_test
}  // namespace quintavel
