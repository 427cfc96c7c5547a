/*
 * Feeds JSON text to Ynab4JsonContext and checks what ReadBudget, ReadDevice and ReadMeta return
 * or throw. The outcomes fall into three kinds: a filled object, an empty optional for a top-level
 * null, and a TextFormatError for text that cannot be read. Tests of good budgets go through the
 * Budget helper, which unwraps the optional, while the failure table calls ReadBudget itself so
 * that it can catch the error. The tests share no state.
 */
#include <gtest/gtest.h>

#include "Common/Exceptions.h"
#include "Infrastructure/Import/Ynab4/Ynab4JsonContext.h"

namespace quintavel {
namespace {

// A missing budget is recorded as a failure without ending the test; the empty Ynab4Budget only
// gives the function something to return.
Ynab4Budget Budget(const char* json) {
  const std::optional<Ynab4Budget> budget = Ynab4JsonContext::ReadBudget(json);
  EXPECT_TRUE(budget.has_value());
  return budget.value_or(Ynab4Budget{});
}

TEST(Ynab4JsonContextTest, ReadsMembersInAnyOrderAndSkipsUndeclaredOnes) {
  const Ynab4Budget budget = Budget(R"({
    "fileMetaData": {"budgetDataVersion": "4.2", "nested": [[{"deep": [1, 2, {"x": null}]}]]},
    "transactions": [
      {"memo": "Lunch", "amount": -12.34, "date": "2026-01-05", "accountId": "A1",
       "isTombstone": false, "cleared": "Cleared", "EntityId": "ignored", "flag": "Red",
       "subTransactions": [{"categoryId": "C1", "amount": "-2.5", "memo": "part", "extra": {}}],
       "categoryId": "Category/__Split__", "payeeId": "P1", "entityId": "T1"}
    ],
    "payees": [{"name": "Cafe", "entityId": "P1", "locations": [{"lat": 1.5}], "targetAccountId": null}],
    "accounts": [{"accountName": "Checking", "entityId": "A1", "accountType": "Checking",
                  "onBudget": true, "hidden": false, "isTombstone": false, "note": "x"}]
  })");
  // Both halves are needed before front(): the list may be unset, and an empty vector has no first
  // element.
  ASSERT_TRUE(budget.Transactions && budget.Transactions->size() == 1);
  const Ynab4Transaction& transaction = budget.Transactions->front();
  EXPECT_EQ(transaction.Amount, Decimal::Parse(u"-12.34"));
  // The text has two digits after the point, so the scale is 2: the number keeps the precision it
  // was written with.
  EXPECT_EQ(transaction.Amount.Scale(), 2);
  EXPECT_EQ(transaction.Date, u"2026-01-05");
  EXPECT_EQ(transaction.EntityId, u"T1");
  EXPECT_EQ(transaction.Cleared, u"Cleared");
  ASSERT_TRUE(transaction.SubTransactions && transaction.SubTransactions->size() == 1);
  EXPECT_EQ(transaction.SubTransactions->front().Amount, Decimal::Parse(u"-2.5"));
  ASSERT_TRUE(budget.Payees && budget.Payees->size() == 1);
  // A JSON null in an optional member reads as no value.
  EXPECT_FALSE(budget.Payees->front().TargetAccountId.has_value());
  ASSERT_TRUE(budget.Accounts && budget.Accounts->size() == 1);
  EXPECT_TRUE(budget.Accounts->front().OnBudget);
  // The text lacks these two members altogether, which is no error.
  EXPECT_FALSE(budget.MasterCategories.has_value());
  EXPECT_FALSE(budget.MonthlyBudgets.has_value());
}

TEST(Ynab4JsonContextTest, AQuotedAmountIsTheSameNumber) {
  const Ynab4Budget quoted = Budget(R"({"transactions": [{"amount": "-12.34"}]})");
  const Ynab4Budget plain = Budget(R"({"transactions": [{"amount": -12.34}]})");
  EXPECT_EQ(quoted.Transactions->front().Amount, plain.Transactions->front().Amount);
  // Comparing the two reads with each other would also pass if both were wrong in the same way, so
  // the value is pinned as well.
  EXPECT_EQ(quoted.Transactions->front().Amount, Decimal::Parse(u"-12.34"));
  // Exact beyond what a double holds, and exponents.
  EXPECT_EQ(Budget(R"({"transactions": [{"amount": 12345678901234567.01}]})")
                .Transactions->front()
                .Amount,
            Decimal::Parse(u"12345678901234567.01"));
  EXPECT_EQ(Budget(R"({"transactions": [{"amount": 1.5e2}]})").Transactions->front().Amount,
            Decimal(150));
}

// An absent list and a null one both leave the optional unset, while [] gives a set optional
// holding an empty vector.
TEST(Ynab4JsonContextTest, ListsMissingNullOrEmpty) {
  EXPECT_FALSE(Budget(R"({"transactions": [{}]})").Transactions->front().SubTransactions);
  EXPECT_FALSE(Budget(R"({"transactions": [{"subTransactions": null}]})")
                   .Transactions->front()
                   .SubTransactions);
  // Copied out by value, because the budget it comes from is a temporary that is gone after this
  // statement.
  const auto empty = Budget(R"({"transactions": [{"subTransactions": []}]})")
                         .Transactions->front()
                         .SubTransactions;
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(Ynab4JsonContextTest, DevicesAndMeta) {
  const std::optional<Ynab4Device> device = Ynab4JsonContext::ReadDevice(
      R"({"deviceGUID": "G", "HasFullKnowledge": true, "knowledge": "A-1"})");
  ASSERT_TRUE(device.has_value());
  EXPECT_FALSE(device->HasFullKnowledge);  // the capitalised name matches nothing
  EXPECT_EQ(device->DeviceGUID, u"G");
  const std::optional<Ynab4Meta> empty = Ynab4JsonContext::ReadMeta("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->RelativeDataFolderName.has_value());
  // Blanks around null are allowed, and the result is no object at all, unlike {} above, which
  // gives an object with unset members.
  EXPECT_FALSE(Ynab4JsonContext::ReadMeta(" null ").has_value());
}

TEST(Ynab4JsonContextTest, WhatFailsTheRead) {
  // A message about a value names its place as a path from the root $, with array positions
  // counted from zero: in [{}, {"amount": ""}] the bad amount is in the second element, hence
  // $.transactions[1].amount.
  const struct {
    const char* json;
    const char* message;  // a part of the message
  } cases[] = {
      {R"({"transactions": [{"isTombstone": null}]})", "$.transactions[0].isTombstone"},
      {R"({"transactions": [{"amount": null}]})", "$.transactions[0].amount"},
      {R"({"transactions": [{}, {"amount": ""}]})", "$.transactions[1].amount"},
      {R"({"transactions": [{"amount": "12,5"}]})", "is not a number"},
      {R"({"transactions": [{"amount": " 12"}]})", "is not a number"},
      {R"({"transactions": [{"amount": 1e40}]})", "decimal range"},
      {R"({"transactions": [{"memo": 5}]})", "$.transactions[0].memo is not a string"},
      {R"({"transactions": [{"memo": {"a": 1}}]})", "$.transactions[0].memo is not a string"},
      {R"({"transactions": {"a": 1}})", "$.transactions is not an array"},
      {R"({"accounts": [{"onBudget": "true"}]})", "true or false"},
      {R"({"transactions": [null]})", "$.transactions[0] is not an object"},
      {R"([])", "$ is not an object"},
      {"{\"accounts\": []\n// a comment\n}", "not valid JSON"},
      {R"({"accounts": [],})", "not valid JSON"},
      {R"({"accounts": [{},]})", "not valid JSON"},
      {"", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      Ynab4JsonContext::ReadBudget(c.json);
      // Reached when nothing was thrown. ADD_FAILURE lets the loop go on to the remaining cases.
      ADD_FAILURE() << "read without failure";
    } catch (const TextFormatError& error) {
      EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message)))
          << error.Message().toStdString();
    }
  }
}

TEST(Ynab4JsonContextTest, NestingIsLimited) {
  // The 100 arrays sit inside one object under a member the budget does not declare, so the limit
  // holds for skipped values too. The brackets are balanced, which leaves the depth as the reason
  // for the failure.
  QByteArray deep = R"({"x": )";
  for (int i = 0; i < 100; ++i) deep += '[';
  for (int i = 0; i < 100; ++i) deep += ']';
  deep += '}';
  EXPECT_THROW(Ynab4JsonContext::ReadBudget(deep), TextFormatError);
}

}  // namespace
}  // namespace quintavel
