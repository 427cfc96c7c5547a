/*
 * Checks the JSON form of bank records in both directions against one stored fixture. The rows
 * built by TwoRows are compared with the fixture's bytes when written and with the parsed list
 * when read, so the fixture and TwoRows have to change together. The other tests give the reader
 * short texts with null, missing, unknown or wrongly typed members.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "Common/Decimal.h"
#include "Common/JsonWriter.h"
#include "Infrastructure/Import/BankRecordJsonContext.h"
#include "Support/TestPaths.h"

namespace quintavel {
namespace bank_record_json_context_test {

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

QByteArray Golden() {
  QFile file(
      testing::TestDataPath(QStringLiteral("Infrastructure/Import/Fixtures/bank-records.json")));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Every member set, with the characters that must be escaped, and a row of absent values.
std::vector<BankRecord> TwoRows() {
  BankRecord full;
  full.BankId = QStringLiteral("a<1>&'\"");
  full.Date = QDate(2024, 3, 5);
  full.Payee = QString::fromUtf8("Caf\u00e9 \"\u00d8\"");
  full.Memo = QStringLiteral("line\nnext\\");
  full.Outflow = D("12.50");
  full.RunningBalance = D("1000.005");
  full.IsPending = true;
  full.Category = QStringLiteral("Food+Dining`");
  full.Order = 7;
  full.SourceCurrency = QStringLiteral("EUR");
  BankRecord bare;
  bare.BankId = QStringLiteral("2");
  bare.Date = QDate(2024, 3, 6);
  bare.Payee = QStringLiteral("Shop");
  bare.Inflow = D("0.0");
  bare.Category = QStringLiteral("");
  return {full, bare};
}

TEST(BankRecordJsonContextTest, WritesTheGoldenFileByteForByte) {
  EXPECT_EQ(BankRecordJsonContext::Serialize(TwoRows()), Golden());
}

TEST(BankRecordJsonContextTest, ReadsBackWhatItWrote) {
  const std::vector<BankRecord> read = BankRecordJsonContext::DeserializeList(Golden());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read, TwoRows());
  // Checked apart from equality, because 12.50 must come back with both decimals and not as 12.5.
  EXPECT_EQ(read[0].Outflow->Scale(), 2);
  // QString equality treats null and empty alike, so the list comparison above cannot tell whether
  // an absent text came back null; that needs its own checks.
  EXPECT_TRUE(read[1].Memo.isNull());
  EXPECT_FALSE(read[1].Category.isNull());
}

TEST(BankRecordJsonContextTest, AnEmptyListAndAnAbsentRecord) {
  EXPECT_EQ(BankRecordJsonContext::Serialize(std::vector<BankRecord>{}), QByteArray("[]"));
  EXPECT_EQ(BankRecordJsonContext::Serialize(std::optional<BankRecord>{}), QByteArray("null"));
  EXPECT_EQ(BankRecordJsonContext::Deserialize("null"), std::nullopt);
}

TEST(BankRecordJsonContextTest, MissingMembersTakeTheirDefaultsAndOtherNamesAreSkipped) {
  // Names match by exact case: "bankId" is skipped like "Extra", nested content included, and
  // BankId stays null.
  const std::optional<BankRecord> read = BankRecordJsonContext::Deserialize(
      R"({"bankId": "x", "Date": "2024-01-02", "Extra": {"deep": [1, 2]}, "Outflow": 42.5})");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->BankId.isNull());
  EXPECT_EQ(read->Order, 0);
  EXPECT_TRUE(read->SourceCurrency.isNull());
  EXPECT_EQ(read->Outflow, D("42.5"));
  EXPECT_EQ(read->Date, QDate(2024, 1, 2));
}

TEST(BankRecordJsonContextTest, RefusesValuesOfTheWrongForm) {
  // A quoted number is refused, as is null for a member that cannot be absent. The last two texts
  // are a top-level array and an object that never closes.
  for (const char* json :
       {R"({"Outflow": "12.50"})", R"({"Order": "1"})", R"({"Date": "05/03/2024"})",
        R"({"Date": null})", R"({"Order": null})", R"({"IsPending": 1})", R"({"Payee": 3})",
        R"({"Outflow": {}})", R"([1])", "{"}) {
    EXPECT_THROW(BankRecordJsonContext::Deserialize(json), JsonError) << json;
  }
}

}  // namespace bank_record_json_context_test
}  // namespace quintavel
