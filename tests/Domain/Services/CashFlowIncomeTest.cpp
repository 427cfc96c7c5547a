#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/CashFlowIncome.h"

namespace quintavel {
namespace cash_flow_income_test {

using ::testing::ElementsAre;

Decimal D(const char16_t* text) { return Decimal::Parse(text); }

CategorySpending Entry(const char* name, int amount) {
  return CategorySpending{QString::fromLatin1(name), Decimal(amount), false};
}

Record MakeRecord(QDate date, QString payee, std::vector<Posting> postings) {
  Record record;
  record.Date = date;
  record.Payee = std::move(payee);
  return record.WithPostings(std::move(postings));
}

Posting MakePosting(const char* account, const char16_t* amount, const char* commodity = "$") {
  Posting posting;
  posting.Account = AccountPath(QString::fromLatin1(account));
  posting.Amount = Money(D(amount), Commodity(QString::fromLatin1(commodity)));
  return posting;
}

Posting Inferred(const char* account) {
  Posting posting;
  posting.Account = AccountPath(QString::fromLatin1(account));
  return posting;
}

TEST(CashFlowIncomeTest, SumsIncomeByPayeeLargestFirst) {
  const QDate day(2026, 6, 1);
  const RecordList records = {
      MakeRecord(day, "Employer",
                 {MakePosting("Assets:Bank", u"500"), MakePosting("Income:Salary", u"-500")}),
      MakeRecord(day, "Starting Balance",
                 {MakePosting("Assets:Bank", u"9000"), MakePosting("Income:Opening", u"-9000")}),
      MakeRecord(day, "starting balance",
                 {MakePosting("Assets:Bank", u"7"), MakePosting("Income:Opening", u"-7")}),
      MakeRecord(day, "  ",
                 {MakePosting("Assets:Bank", u"20"), MakePosting("Income:Gifts", u"-20")}),
      // Money given back out of an income account lowers that payee's income.
      MakeRecord(day, "Shop",
                 {MakePosting("Income:Refunds", u"30"), MakePosting("Assets:Bank", u"-30")}),
      // Virtual and amountless postings add nothing.
      MakeRecord(day, "Budget",
                 {MakePosting("[Income:Ready]", u"-99"), MakePosting("[Assets:Bank]", u"99")}),
      MakeRecord(day, "Employer", {MakePosting("Assets:Bank", u"100"), Inferred("Income:Bonus")}),
      MakeRecord(day, "Employer",
                 {MakePosting("Assets:Bank", u"100"), MakePosting("Income:Bonus", u"-100")}),
      // Outside the range.
      MakeRecord(QDate(2026, 8, 1), "Later",
                 {MakePosting("Assets:Bank", u"1000"), MakePosting("Income:Salary", u"-1000")}),
  };
  const std::vector<CategorySpending> income = CashFlowIncome::ByPayee(
      records, QDate(2026, 1, 1), QDate(2026, 7, 31), Option<QString>::None(), nullptr);
  ASSERT_EQ(income.size(), 4u);
  EXPECT_EQ(income[0], Entry("Employer", 600));
  EXPECT_EQ(income[1], Entry("(No Payee)", 20));
  EXPECT_EQ(income[2], Entry("starting balance", 7));
  EXPECT_EQ(income[3], Entry("Shop", -30));
}

TEST(CashFlowIncomeTest, WithoutAValuationCurrencyCommoditiesAddAsPlainNumbers) {
  const QDate day(2026, 6, 1);
  const RecordList records = {
      MakeRecord(day, "Employer",
                 {MakePosting("Assets:Bank", u"100"), MakePosting("Income:Salary", u"-100")}),
      MakeRecord(
          day, "Employer",
          {MakePosting("Assets:Euro", u"50", "EUR"), MakePosting("Income:Salary", u"-50", "EUR")}),
  };
  const std::vector<CategorySpending> income =
      CashFlowIncome::ByPayee(records, day, day, Option<QString>::None(), nullptr);
  ASSERT_EQ(income.size(), 1u);
  EXPECT_EQ(income[0].Amount, Decimal(150));
  EXPECT_TRUE(income[0].Unconverted);
}

TEST(CashFlowIncomeTest, EqualAmountsKeepTheOrderPayeesWereFirstMet) {
  const QDate day(2026, 6, 1);
  const RecordList records = {
      MakeRecord(day, "B", {MakePosting("Assets:Bank", u"5"), MakePosting("Income:X", u"-5")}),
      MakeRecord(day, "A", {MakePosting("Assets:Bank", u"5"), MakePosting("Income:X", u"-5")}),
  };
  const auto income = CashFlowIncome::ByPayee(records, day, day, Option<QString>::None(), nullptr);
  EXPECT_THAT(income, ElementsAre(Entry("B", 5), Entry("A", 5)));
}

}  // namespace cash_flow_income_test
}  // namespace quintavel
