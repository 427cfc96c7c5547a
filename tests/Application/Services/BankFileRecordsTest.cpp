#include <gtest/gtest.h>

#include <vector>

#include "Application/Services/BankFileRecords.h"

namespace quintavel {
namespace {

CsvParsedRow Read(int number, const QDate& date, const char* amount) {
  return CsvParsedRow{.RowNumber = number,
                      .Date = date,
                      .Payee = QStringLiteral("Shop"),
                      .Amount = Decimal::Parse(QString::fromLatin1(amount))};
}

CsvParsedRow Unread(int number, const char* error) {
  return CsvParsedRow{.RowNumber = number, .Error = QString::fromLatin1(error)};
}

// A file with a quoted line break in its second row and a blank line before the last: each
// unread row is named by the line it starts on, with its text; a blank line is no row at all.
TEST(BankFileRecordsTest, UnreadCsvRowsAreNamedByTheirLineAndTextAndBlankLinesLeftOut) {
  const QString text = QStringLiteral(
      "Date,Payee,Amount\n"
      "2024-03-01,Shop,-5\n"
      "2024-03-02,\"Two\nlines\",oops\n"
      "\n"
      "2024-03-04,Shop,-7\n");
  const std::vector<CsvParsedRow> rows = {Read(1, QDate(2024, 3, 1), "-5"), Unread(2, "Bad amount"),
                                          Unread(3, "Empty row"), Read(4, QDate(2024, 3, 4), "-7")};
  const BankFileRecords::CsvConversion read = BankFileRecords::ReadCsv(rows, text, "bank.csv");
  ASSERT_EQ(read.Records.size(), 2u);
  ASSERT_EQ(read.Unread.size(), 1u);
  EXPECT_EQ(read.Unread[0].Line, 3);
  EXPECT_EQ(read.Unread[0].Reason, "Bad amount");
  EXPECT_EQ(read.UnreadLines,
            QStringList{QStringLiteral("Line 3: Bad amount\n    2024-03-02,\"Two\nlines\",oops")});

  // Without the file's text a row's line is its number past the header, and no text is shown.
  const BankFileRecords::CsvConversion blind =
      BankFileRecords::ReadCsv(rows, std::nullopt, "bank.csv");
  ASSERT_EQ(blind.Unread.size(), 2u);
  EXPECT_EQ(blind.UnreadLines, (QStringList{QStringLiteral("Line 3: Bad amount"),
                                            QStringLiteral("Line 4: Empty row")}));
}

TEST(BankFileRecordsTest, OfxXmlIsIndentedAndSgmlKeptAsRead) {
  EXPECT_EQ(BankFileRecords::IndentOfxText(
                QStringLiteral("<?xml version=\"1.0\"?><OFX><A>1</A><B><C>x</C></B></OFX>")),
            QStringLiteral("<OFX>\n  <A>1</A>\n  <B>\n    <C>x</C>\n  </B>\n</OFX>\n"));
  const QString sgml = QStringLiteral("OFXHEADER:100\n<OFX><A>1<B>2</OFX>");
  EXPECT_EQ(BankFileRecords::IndentOfxText(sgml), sgml);
  EXPECT_EQ(BankFileRecords::IndentOfxText(QStringLiteral("no markup")), "no markup");
}

}  // namespace
}  // namespace quintavel
