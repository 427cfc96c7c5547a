/*
 * Checks YnabApiJsonContext::Read, a template that turns a response body into the type the caller
 * names, here for transactions, budgets and a single month. The payload sits in an optional Data,
 * so the tests check the layers from the outside in before they read a value. Bodies that do not
 * fit the type must end in a TextFormatError.
 */
#include <gtest/gtest.h>

#include "Common/Exceptions.h"
#include "Infrastructure/Import/YnabApi/YnabApiJsonContext.h"

namespace quintavel {
namespace {

TEST(YnabApiJsonContextTest, ReadsSnakeCaseMembersAndSkipsTheRest) {
  const std::optional<YnabTransactionsResponse> response =
      YnabApiJsonContext::Read<YnabTransactionsResponse>(R"({
        "data": {"server_knowledge": 7, "transactions": [
          {"id": "t1", "date": "2026-03-05", "amount": -12340, "payee_name": null,
           "memo": null, "category_id": null, "account_id": "a1", "account_name": "Checking",
           "cleared": "reconciled", "approved": false, "deleted": false, "flag_color": "red",
           "AccountName": "ignored", "subtransactions": []},
          {"id": "t2", "amount": 5, "subtransactions": null, "import_id": {"nested": [1]}}]}})");
  ASSERT_TRUE(response && response->Data && response->Data->Transactions);
  const std::vector<YnabTransactionDto>& transactions = *response->Data->Transactions;
  ASSERT_EQ(transactions.size(), 2u);
  // The integer arrives as sent, sign included; nothing is scaled at this stage.
  EXPECT_EQ(transactions[0].Amount, -12340);
  EXPECT_FALSE(transactions[0].PayeeName.has_value());
  EXPECT_FALSE(transactions[0].Memo.has_value());
  // The body also has AccountName, later in the same object, which would overwrite this value if
  // names were matched without regard to case.
  EXPECT_EQ(transactions[0].AccountName, QStringLiteral("Checking"));
  EXPECT_EQ(transactions[0].Cleared, QStringLiteral("reconciled"));
  ASSERT_TRUE(transactions[0].Subtransactions.has_value());
  EXPECT_TRUE(transactions[0].Subtransactions->empty());
  // null leaves the list unset, whereas [] in the first transaction gave an empty one.
  EXPECT_FALSE(transactions[1].Subtransactions.has_value());
}

TEST(YnabApiJsonContextTest, MissingDataAndNull) {
  const auto empty_data = YnabApiJsonContext::Read<YnabBudgetsResponse>(R"({"data": {}})");
  ASSERT_TRUE(empty_data && empty_data->Data);
  EXPECT_FALSE(empty_data->Data->Budgets.has_value());
  const auto no_data = YnabApiJsonContext::Read<YnabBudgetsResponse>("{}");
  ASSERT_TRUE(no_data);
  EXPECT_FALSE(no_data->Data.has_value());
  EXPECT_FALSE(YnabApiJsonContext::Read<YnabBudgetsResponse>("null").has_value());
  const auto capitalised = YnabApiJsonContext::Read<YnabBudgetsResponse>(
      R"({"data": {"budgets": [{"id": "b", "Deleted": true}]}})");
  // Deleted with a capital is an unknown member, so the field stays false.
  EXPECT_FALSE(capitalised->Data->Budgets->front().Deleted);
  const auto month = YnabApiJsonContext::Read<YnabMonthDetailResponse>(
      R"({"data": {"month": {"month": "2026-03-01", "categories": []}}})");
  ASSERT_TRUE(month && month->Data && month->Data->Month);
  EXPECT_EQ(month->Data->Month->Month, QStringLiteral("2026-03-01"));
}

TEST(YnabApiJsonContextTest, WhatFailsTheRead) {
  // 1e3 is refused although it equals 1000, and 9223372036854775808 is one more than a signed
  // 64-bit integer can hold. The last two bodies have acceptable values and fail on the trailing
  // comma and the comment.
  const char* const bodies[] = {
      R"({"data": {"transactions": [{"amount": "-12340"}]}})",
      R"({"data": {"transactions": [{"amount": -12.34}]}})",
      R"({"data": {"transactions": [{"amount": 1e3}]}})",
      R"({"data": {"transactions": [{"amount": null}]}})",
      R"({"data": {"transactions": [{"amount": 9223372036854775808}]}})",
      R"({"data": {"transactions": [{"deleted": null}]}})",
      R"({"data": {"transactions": [{"memo": 5}]}})",
      R"({"data": {"transactions": {}}})",
      R"({"data": []})",
      R"({"data": {"transactions": []},})",
      "{\"data\": {} /* no */}",
  };
  for (const char* body : bodies) {
    EXPECT_THROW(YnabApiJsonContext::Read<YnabTransactionsResponse>(body), TextFormatError) << body;
  }
  // A separate call, because the type to read is a template argument and cannot vary inside the
  // loop.
  EXPECT_THROW(YnabApiJsonContext::Read<YnabMonthDetailResponse>(R"({"data": {"month": []}})"),
               TextFormatError);
}

}  // namespace
}  // namespace quintavel
