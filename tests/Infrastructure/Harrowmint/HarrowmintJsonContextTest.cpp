#include <gtest/gtest.h>

#include "Common/Exceptions.h"
#include "Infrastructure/Harrowmint/HarrowmintJsonContext.h"

namespace quintavel {
namespace harrowmint_json_context_test {

HarrowmintOutput Read(const QByteArray& json) {
  std::optional<HarrowmintOutput> output = HarrowmintJsonContext::ReadOutput(json);
  if (!output) throw std::runtime_error("no output");
  return *output;
}

TEST(HarrowmintJsonContextTest, ReadsEveryFieldWithExactAmounts) {
  const HarrowmintOutput output = Read(
      "\xEF\xBB\xBF"
      R"({"scrapedAt": "2025-03-14T09:30:00+01:00", "extra": {"deep": [1, {"x": null}]},
          "bank": "ally", "transactions": [
            {"date": "2025-03-01", "payee": "Café", "memo": "m", "outflow": 12.50,
             "inflow": null, "runningBalance": 1e2, "isPending": true, "category": "Food",
             "Payee": "ignored"},
            {"payee": "Bare"}]})");
  EXPECT_EQ(output.Bank, "ally");
  EXPECT_EQ(output.ScrapedAt, QDateTime::fromString("2025-03-14T08:30:00Z", Qt::ISODate));
  ASSERT_EQ(output.Transactions.size(), 2u);
  const HarrowmintTransaction& full = output.Transactions[0];
  EXPECT_EQ(full.Date, QDate(2025, 3, 1));
  EXPECT_EQ(full.Payee, "Café");
  EXPECT_EQ(full.Memo, "m");
  ASSERT_TRUE(full.Outflow);
  EXPECT_EQ(full.Outflow->ToString(), "12.50");
  EXPECT_FALSE(full.Inflow);
  EXPECT_EQ(full.RunningBalance, Decimal::Parse(u"100"));
  EXPECT_TRUE(full.IsPending);
  EXPECT_EQ(full.Category, "Food");

  const HarrowmintTransaction& bare = output.Transactions[1];
  EXPECT_EQ(bare.Date, QDate(1, 1, 1));
  EXPECT_FALSE(bare.IsPending);
  EXPECT_FALSE(bare.Memo);
  EXPECT_FALSE(bare.Category);
  EXPECT_FALSE(bare.Outflow);
}

TEST(HarrowmintJsonContextTest, NullFileGivesNothingAndEmptyListGivesNoRows) {
  EXPECT_FALSE(HarrowmintJsonContext::ReadOutput("null"));
  EXPECT_FALSE(HarrowmintJsonContext::ReadOutput(" null \n"));
  EXPECT_TRUE(Read(R"({"bank": "b", "transactions": []})").Transactions.empty());
  // A missing time stamp changes nothing.
  EXPECT_EQ(Read(R"({"bank": "b", "transactions": []})").Bank, "b");
}

TEST(HarrowmintJsonContextTest, RejectsWhatIsNotAnOutputFile) {
  const QByteArray deep = QByteArray(70, '[') + QByteArray(70, ']');
  const QByteArray cases[] = {
      "",
      "not json",
      R"({"transactions": []})",
      R"({"bank": null, "transactions": []})",
      R"({"Bank": "b", "transactions": []})",
      R"({"bank": "b"})",
      R"({"bank": "b", "transactions": null})",
      R"({"bank": "b", "transactions": [{"outflow": "12.50"}]})",
      R"({"bank": "b", "transactions": [{"date": "2025-03-14T00:00:00"}]})",
      R"({"bank": "b", "transactions": [{"date": null}]})",
      R"({"bank": "b", "transactions": [{"date": "2025-02-30"}]})",
      R"({"bank": "b", "transactions": [{"isPending": null}]})",
      R"({"bank": "b", "transactions": [{"payee": 3}]})",
      R"({"bank": "b", "scrapedAt": null, "transactions": []})",
      R"({"bank": "b", "transactions": [], })",
      "{\"bank\": \"b\", /* c */ \"transactions\": []}",
      R"({"bank": "b", "transactions": [], "x": )" + deep + "}",
      "[]",
  };
  for (const QByteArray& json : cases) {
    EXPECT_THROW(HarrowmintJsonContext::ReadOutput(json), TextFormatError) << json.toStdString();
  }
}

}  // namespace harrowmint_json_context_test
}  // namespace quintavel
