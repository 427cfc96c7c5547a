/*
 * Tests the reading of OFX bank statements, first through OfxStatementParser on bytes in memory
 * and then through OfxImporter on files in a temporary directory. One statement, written in SGML
 * and in XML form, shares a single expected row list and account. For smaller inputs the helpers
 * stack up: OnlyRow wraps a block with Statement, Rows unwraps a successful parse, and Parse
 * decodes the bytes before it parses the text. A fault inside one transaction shows up as an Error
 * on its row and a line in the Errors list, while a fault of the whole file gives a failed Result.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>
#include <memory>
#include <optional>
#include <vector>

#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/ImportTestSupport.h"
#include "Infrastructure/Import/OfxImporter.h"
#include "Infrastructure/Import/OfxStatementParser.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace ofx_importer_test {

using testing::TempDirTest;
using testing::WaitFor;

// One statement in OFX 1.x form: header lines, leaf elements without closing tags.
constexpr char kSgmlStatement[] = R"(OFXHEADER:100
DATA:OFXSGML
VERSION:102
SECURITY:NONE
ENCODING:USASCII
CHARSET:1252
COMPRESSION:NONE
OLDFILEUID:NONE
NEWFILEUID:NONE

<OFX>
<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>
<DTSERVER>20240131120000<LANGUAGE>ENG<FI><ORG>Example Bank<FID>1234</FI></SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1>
<STMTTRNRS>
<TRNUID>1
<STATUS>
<CODE>0
<SEVERITY>INFO
</STATUS>
<STMTRS>
<CURDEF>USD
<BANKACCTFROM>
<BANKID>121099999
<ACCTID>999988
<ACCTTYPE>CHECKING
</BANKACCTFROM>
<BANKTRANLIST>
<DTSTART>20240101
<DTEND>20240131120000.000[-5:EST]
<STMTTRN>
<TRNTYPE>DEBIT
<DTPOSTED>20240115120000.000[-5:EST]
<TRNAMT>-12.50
<FITID>T1
<NAME>Coffee &amp; Cake
<MEMO>Card 1234
</STMTTRN>
<STMTTRN>
<TRNTYPE>CHECK
<DTPOSTED>20240116
<TRNAMT>-200.00
<FITID>T2
<CHECKNUM>1001
<MEMO>Rent cheque
</STMTTRN>
<STMTTRN>
<TRNTYPE>CREDIT
<DTPOSTED>20240117
<TRNAMT>1,234.50
<FITID>T3
</STMTTRN>
</BANKTRANLIST>
<LEDGERBAL><BALAMT>1022.00<DTASOF>20240131</LEDGERBAL>
</STMTRS>
</STMTTRNRS>
</BANKMSGSRSV1>
</OFX>
)";

// The same statement in OFX 2.x form.
constexpr char kXmlStatement[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<?OFX OFXHEADER="200" VERSION="211" SECURITY="NONE" OLDFILEUID="NONE" NEWFILEUID="NONE"?>
<OFX>
  <SIGNONMSGSRSV1>
    <SONRS>
      <STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>
      <DTSERVER>20240131120000</DTSERVER>
      <LANGUAGE>ENG</LANGUAGE>
      <FI><ORG>Example Bank</ORG><FID>1234</FID></FI>
    </SONRS>
  </SIGNONMSGSRSV1>
  <BANKMSGSRSV1>
    <STMTTRNRS>
      <TRNUID>1</TRNUID>
      <STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>
      <STMTRS>
        <CURDEF>USD</CURDEF>
        <BANKACCTFROM>
          <BANKID>121099999</BANKID>
          <ACCTID>999988</ACCTID>
          <ACCTTYPE>CHECKING</ACCTTYPE>
        </BANKACCTFROM>
        <BANKTRANLIST>
          <DTSTART>20240101</DTSTART>
          <DTEND>20240131120000.000[-5:EST]</DTEND>
          <STMTTRN>
            <TRNTYPE>DEBIT</TRNTYPE>
            <DTPOSTED>20240115120000.000[-5:EST]</DTPOSTED>
            <TRNAMT>-12.50</TRNAMT>
            <FITID>T1</FITID>
            <NAME>Coffee &amp; Cake</NAME>
            <MEMO>Card 1234</MEMO>
          </STMTTRN>
          <STMTTRN>
            <TRNTYPE>CHECK</TRNTYPE>
            <DTPOSTED>20240116</DTPOSTED>
            <TRNAMT>-200.00</TRNAMT>
            <FITID>T2</FITID>
            <CHECKNUM>1001</CHECKNUM>
            <MEMO>Rent cheque</MEMO>
          </STMTTRN>
          <STMTTRN>
            <TRNTYPE>CREDIT</TRNTYPE>
            <DTPOSTED>20240117</DTPOSTED>
            <TRNAMT>1,234.50</TRNAMT>
            <FITID>T3</FITID>
          </STMTTRN>
        </BANKTRANLIST>
        <LEDGERBAL><BALAMT>1022.00</BALAMT><DTASOF>20240131</DTASOF></LEDGERBAL>
      </STMTRS>
    </STMTTRNRS>
  </BANKMSGSRSV1>
</OFX>
)";

// Expected rows for both forms of the statement. Row 2 has no NAME, so its memo becomes the name
// and Memo stays unset. Row 3 has neither and is called "Unknown"; its amount 1,234.50 is read
// with the comma as a grouping mark. The amount written -200.00 has to equal Dec("-200").
const std::vector<OfxParsedTransaction> kStatementRows = {
    {.RowNumber = 1,
     .Date = QDate(2024, 1, 15),
     .Name = "Coffee & Cake",
     .Amount = Dec("-12.50"),
     .Memo = "Card 1234",
     .TransactionId = "T1",
     .TransactionType = "DEBIT"},
    {.RowNumber = 2,
     .Date = QDate(2024, 1, 16),
     .Name = "Rent cheque",
     .Amount = Dec("-200"),
     .TransactionId = "T2",
     .TransactionType = "CHECK",
     .CheckNumber = "1001"},
    {.RowNumber = 3,
     .Date = QDate(2024, 1, 17),
     .Name = "Unknown",
     .Amount = Dec("1234.50"),
     .TransactionId = "T3",
     .TransactionType = "CREDIT"},
};

// Organization comes from the sign-on block and the rest from the statement itself. EndDate is the
// day of 20240131120000.000[-5:EST], without its time and zone.
const OfxAccountInfo kStatementAccount{.AccountId = "999988",
                                       .AccountType = "CHECKING",
                                       .BankId = "121099999",
                                       .Organization = "Example Bank",
                                       .StartDate = QDate(2024, 1, 1),
                                       .EndDate = QDate(2024, 1, 31),
                                       .Currency = "USD"};

// A minimal file around the given transaction blocks.
QByteArray Statement(const QByteArray& blocks) {
  // The closing tags after the blocks matter: a last block without its own closing tag is ended by
  // them and does not count as cut off. The character set tests replace the exact text
  // "OFXHEADER:100\n" to insert a declaration, so a change to that header line must be made there
  // too.
  return "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n" + blocks +
         "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// Decoding runs first, so the header or XML declaration in the bytes affects the text each of
// these tests sees.
Result<OfxParseResult> Parse(const QByteArray& bytes, OfxImportOptions options = {}) {
  return OfxStatementParser::ParseOfxContent(OfxStatementParser::DecodeOfxBytes(bytes), options);
}

// A failed parse marks the test as failed but does not stop it, and an empty vector comes back. A
// caller that indexes the result directly needs input that yields a row.
std::vector<OfxParsedTransaction> Rows(const QByteArray& bytes, OfxImportOptions options = {}) {
  const auto parsed = Parse(bytes, options);
  EXPECT_TRUE(parsed.IsOk()) << parsed.Error().Message.toStdString();
  return parsed.IsOk() ? *parsed.Value().Transactions : std::vector<OfxParsedTransaction>{};
}

OfxParsedTransaction OnlyRow(const QByteArray& block, OfxImportOptions options = {}) {
  const auto rows = Rows(Statement(block), options);
  EXPECT_EQ(rows.size(), 1u);
  // With no row a default one is returned, so the caller's checks run on a real object instead of
  // reading past the end of the vector.
  return rows.empty() ? OfxParsedTransaction{} : rows[0];
}

TEST(OfxStatementParserTest, SgmlAndXmlFormsGiveTheSameStatement) {
  for (const QByteArray& bytes : {QByteArray(kSgmlStatement), QByteArray(kXmlStatement)}) {
    const auto parsed = Parse(bytes);
    ASSERT_TRUE(parsed.IsOk()) << parsed.Error().Message.toStdString();
    // Transactions and Errors are reached through a pointer, so the dereference is what makes this
    // compare the rows themselves.
    EXPECT_EQ(*parsed.Value().Transactions, kStatementRows);
    EXPECT_EQ(parsed.Value().AccountInfo, kStatementAccount);
    EXPECT_TRUE(parsed.Value().Errors->isEmpty());
  }
}

TEST(OfxStatementParserTest, CarriageReturnLineEndsReadLikeLineFeeds) {
  QByteArray cr(kSgmlStatement);
  // The header lines change along with the body. Leaf values in this form end without a closing
  // tag, so comparing whole rows also catches a carriage return left on the end of a value such as
  // T1.
  cr.replace('\n', '\r');
  QByteArray crlf(kSgmlStatement);
  crlf.replace("\n", "\r\n");
  EXPECT_EQ(Rows(cr), kStatementRows);
  EXPECT_EQ(Rows(crlf), kStatementRows);
}

TEST(OfxStatementParserTest, NameAndMemoFallBack) {
  const auto both = OnlyRow("<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>Shop<MEMO>note</STMTTRN>");
  EXPECT_EQ(both.Name, "Shop");
  EXPECT_EQ(both.Memo, "note");
  // The memo moves into the name instead of being copied, so the same text does not appear in both
  // fields.
  const auto memo = OnlyRow("<STMTTRN><DTPOSTED>20240115<TRNAMT>1<MEMO>note</STMTTRN>");
  EXPECT_EQ(memo.Name, "note");
  EXPECT_EQ(memo.Memo, std::nullopt);
  EXPECT_EQ(OnlyRow("<STMTTRN><DTPOSTED>20240115<TRNAMT>1</STMTTRN>").Name, "Unknown");
  // An empty element gives way to a later occurrence of the tag.
  const auto empty_name = OnlyRow("<STMTTRN><NAME></NAME><DTPOSTED>20240115<TRNAMT>1</STMTTRN>");
  // No second NAME follows here, so the empty element ends in the same fallback as a missing one.
  EXPECT_EQ(empty_name.Name, "Unknown");
  // The name ends at the next tag, with no line break needed, and loses its outer spaces. Named,
  // decimal and hexadecimal entities are decoded: &lt; gives <, &#233; gives é and &#x20AC; gives
  // €. The unknown &bogus; stays as it is written.
  const auto value_then_tag = OnlyRow(
      "<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>  A &lt;B&gt; &#233; &#x20AC; &bogus;"
      "  <FITID> id 7 </STMTTRN>");
  EXPECT_EQ(value_then_tag.Name, QStringLiteral("A <B> é € &bogus;"));
  EXPECT_EQ(value_then_tag.TransactionId, "id 7");
}

TEST(OfxStatementParserTest, ValuesWrappedOntoTheirOwnLineAndCdataRead) {
  // Line breaks and indentation around a value are not part of it, so "\n  F-9\n" reads as "F-9".
  // Inside CDATA the bare & and the "<3" are plain text and must not be taken for an entity or a
  // tag.
  const auto wrapped = OnlyRow(
      "<STMTTRN>\n<TRNTYPE>\nDEBIT\n</TRNTYPE>\n<DTPOSTED>\n20240115\n</DTPOSTED>\n"
      "<TRNAMT>\n-5.00\n</TRNAMT>\n<FITID>\n  F-9\n</FITID>\n<NAME>\nBakery\n</NAME>\n"
      "<MEMO><![CDATA[Tom & Jerry <3]]></MEMO>\n</STMTTRN>");
  EXPECT_FALSE(wrapped.Error.has_value()) << wrapped.Error.value_or(QString()).toStdString();
  EXPECT_EQ(wrapped.Date, QDate(2024, 1, 15));
  EXPECT_EQ(wrapped.Amount, Decimal::Parse(u"-5.00"));
  EXPECT_EQ(wrapped.TransactionId, "F-9");
  EXPECT_EQ(wrapped.Name, "Bakery");
  EXPECT_EQ(wrapped.Memo, QStringLiteral("Tom & Jerry <3"));
  EXPECT_EQ(wrapped.TransactionType, "DEBIT");

  // A CDATA section may span lines and sit among plain text; entities inside it stay as written.
  const auto cdata = OnlyRow(
      "<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>A &amp; <![CDATA[B &amp;\nC]]> D</NAME>"
      "</STMTTRN>");
  // The &amp; outside the section becomes &, the one inside stays &amp;, and the line break inside
  // the section survives. The three pieces join into one value with the spaces between them kept.
  EXPECT_EQ(cdata.Name, QStringLiteral("A & B &amp;\nC D"));
  // In the SGML form an element left empty at the end of its line still gives way to a later one.
  const auto sgml_empty =
      OnlyRow("<STMTTRN>\n<NAME>\n<DTPOSTED>20240115\n<TRNAMT>1\n<NAME>Later\n</STMTTRN>");
  // The first NAME has only a line break before <DTPOSTED>, so it counts as empty and must not
  // swallow the tag after it.
  EXPECT_EQ(sgml_empty.Name, "Later");
}

// One input for the date rule. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct OfxDateCase {
  const char* name;
  QString value;
  QDate date;  // invalid: the rule fails
};

class OfxDateTest : public ::testing::TestWithParam<OfxDateCase> {};

TEST_P(OfxDateTest, ReadsTheFirstEightCharactersOrAFreeForm) {
  const auto date = OfxStatementParser::TryParseOfxDate(GetParam().value);
  // A default QDate() is invalid, and the table uses it to mean that no date may come back.
  if (GetParam().date.isValid()) {
    EXPECT_EQ(date, GetParam().date);
  } else {
    EXPECT_EQ(date, std::nullopt);
  }
}

// The file's own day is kept: 23:30 at [-8:PST] is already 07:30 on 16 January in UTC, so a
// conversion would give the wrong date. "2024-01-15" has no eight leading digits and is read as a
// free form, but "2024-1-15" is refused. "20241315" fails on month 13, and "2024011" is one digit
// short.
INSTANTIATE_TEST_SUITE_P(
    Values, OfxDateTest,
    ::testing::Values(
        OfxDateCase{"DateOnly", "20240115", QDate(2024, 1, 15)},
        OfxDateCase{"WithTimeAndZone", "20240115120000.000[-5:EST]", QDate(2024, 1, 15)},
        OfxDateCase{"LateEveningKeepsTheFilesDay", "20240115233000[-8:PST]", QDate(2024, 1, 15)},
        OfxDateCase{"FreeForm", "2024-01-15", QDate(2024, 1, 15)},
        OfxDateCase{"ImpossibleMonth", "20241315", QDate()},
        OfxDateCase{"NumbersThatFormNoDate", "2024-1-15", QDate()},
        OfxDateCase{"TooShort", "2024011", QDate()}, OfxDateCase{"Blank", "   ", QDate()},
        OfxDateCase{"Letters", "yesterday", QDate()}),
    [](const auto& info) { return std::string(info.param.name); });

// One TRNAMT text and the amount it must give. The name follows the same rule as in the date
// cases.
struct OfxAmountCase {
  const char* name;
  QByteArray value;
  std::optional<const char*> amount;  // nothing: "Invalid amount: " + value
};

class OfxAmountTest : public ::testing::TestWithParam<OfxAmountCase> {};

TEST_P(OfxAmountTest, ReadsPointAndCommaDecimalMarks) {
  // The line break after the value ends it, as in a statement without closing tags, so the spaces
  // in "  7  " belong to the value when it is read.
  const auto row =
      OnlyRow("<STMTTRN><DTPOSTED>20240115<TRNAMT>" + GetParam().value + "\n</STMTTRN>");
  if (GetParam().amount) {
    EXPECT_EQ(row.Error, std::nullopt);
    EXPECT_EQ(row.Amount, Dec(*GetParam().amount));
  } else {
    EXPECT_EQ(row.Error, "Invalid amount: " + QString::fromLatin1(GetParam().value));
    // The date is read before the amount, so a row with a bad amount still carries it.
    EXPECT_EQ(row.Date, QDate(2024, 1, 15));
  }
}

// When both marks occur, the last one is the decimal mark: "1,234.50" and "1.234,50" both give
// 1234.50. A lone comma is a decimal mark even before three digits, so "1,234" is 1.234 and not
// 1234. A minus sign may trail the number. Currency signs and exponents are refused, not skipped
// or expanded.
INSTANTIATE_TEST_SUITE_P(Values, OfxAmountTest,
                         ::testing::Values(OfxAmountCase{"Point", "-12.50", "-12.50"},
                                           OfxAmountCase{"DecimalComma", "12,50", "12.50"},
                                           OfxAmountCase{"NegativeDecimalComma", "-0,99", "-0.99"},
                                           OfxAmountCase{"LoneCommaBeforeThreeDigits", "1,234",
                                                         "1.234"},
                                           OfxAmountCase{"GroupedWithPoint", "1,234.50", "1234.50"},
                                           OfxAmountCase{"GroupedWithComma", "1.234,50", "1234.50"},
                                           OfxAmountCase{"TrailingSign", "12.50-", "-12.50"},
                                           OfxAmountCase{"SpacesAround", "  7  ", "7"},
                                           OfxAmountCase{"Letters", "abc", std::nullopt},
                                           OfxAmountCase{"CurrencySign", "$5", std::nullopt},
                                           OfxAmountCase{"Exponent", "1E3", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OfxStatementParserTest, InversionNegatesEveryAmount) {
  const auto row =
      OnlyRow("<STMTTRN><DTPOSTED>20240115<TRNAMT>-12.50</STMTTRN>", {.InvertAmounts = true});
  // The option flips the sign the file gives; it does not force one sign on the amounts.
  EXPECT_EQ(row.Amount, Dec("12.50"));
}

TEST(OfxStatementParserTest, BlockErrorsBecomeRowsAndListLines) {
  // Five blocks, of which the first and last are good and the three between them each break one
  // rule. The parse as a whole still succeeds.
  const auto parsed =
      Parse(Statement("<STMTTRN><DTPOSTED>20240115<TRNAMT>1</STMTTRN>\n"
                      "<STMTTRN><TRNTYPE>DEBIT<TRNAMT>1</STMTTRN>\n"
                      "<STMTTRN><DTPOSTED>20240116<NAME>x</STMTTRN>\n"
                      "<STMTTRN><DTPOSTED> 20241315 <TRNAMT>1</STMTTRN>\n"
                      "<STMTTRN><DTPOSTED>20240117<TRNAMT>2</STMTTRN>\n"));
  ASSERT_TRUE(parsed.IsOk());
  const auto& rows = *parsed.Value().Transactions;
  ASSERT_EQ(rows.size(), 5u);
  // Whole rows are compared, which shows where reading stops. Row 2 has no date and carries
  // neither its DEBIT type nor its amount. Row 3 keeps the date that was read before the amount
  // was missed, but not its name "x".
  EXPECT_EQ(rows[1], (OfxParsedTransaction{.RowNumber = 2, .Error = "Missing date"}));
  EXPECT_EQ(rows[2], (OfxParsedTransaction{
                         .RowNumber = 3, .Date = QDate(2024, 1, 16), .Error = "Missing amount"}));
  // The block has a space on each side of the date, and the message keeps the one after it.
  EXPECT_EQ(rows[3].Error, "Invalid date: 20241315 ");
  EXPECT_TRUE(rows[4].IsValid());
  // Bad blocks use up a number too, so the fifth block is row 5 and not row 2.
  EXPECT_EQ(rows[4].RowNumber, 5);
  // Each line repeats the row's own error behind its transaction number, in file order, and good
  // rows add nothing.
  EXPECT_EQ(*parsed.Value().Errors,
            (QStringList{"Transaction 2: Missing date", "Transaction 3: Missing amount",
                         "Transaction 4: Invalid date: 20241315 "}));
}

TEST(OfxStatementParserTest, UnclosedBlockEndsWhereTheNextOneStarts) {
  // The first block is ended by the second one's opening tag, and the last by the closing tags
  // that Statement puts after the blocks. Neither may lose its values or take over those of its
  // neighbour.
  const auto rows =
      Rows(Statement("<STMTTRN><DTPOSTED>20240115<TRNAMT>-1<NAME>Open one\n"
                     "<STMTTRN><DTPOSTED>20240116<TRNAMT>-2<NAME>Closed one</STMTTRN>\n"
                     "<STMTTRN><DTPOSTED>20240117<TRNAMT>-3<NAME>Open last\n"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Name, "Open one");
  EXPECT_EQ(rows[0].Amount, Dec("-1"));
  EXPECT_EQ(rows[1].Name, "Closed one");
  EXPECT_EQ(rows[1].Date, QDate(2024, 1, 16));
  EXPECT_EQ(rows[2].Name, "Open last");
  EXPECT_EQ(rows[2].RowNumber, 3);
}

// A download that broke off part-way: the last transaction's values may be cut short, so it is
// not read, whether the break falls in a value, a tag or an empty block; the whole ones before it
// are.
TEST(OfxStatementParserTest, ATransactionTheFileEndsInsideIsNotRead) {
  const QByteArray whole(kSgmlStatement);
  // The cuts fall inside the amount -200.00 of the second transaction, inside the first one's
  // name, inside the second one's CHECKNUM tag, and after the third one's complete amount line.
  // Even that last cut spoils the row, because the values that would follow are unknown.
  for (const char* cut_after : {"<TRNAMT>-2", "<NAME>Cof", "<FITID>T2\n<CHE", "1,234.50\n"}) {
    SCOPED_TRACE(cut_after);
    const qsizetype at = whole.indexOf(cut_after);
    // A changed statement text could make the search return -1, and the cut below would then be at
    // a meaningless place.
    ASSERT_GE(at, 0);
    const auto parsed = Parse(whole.left(at + qstrlen(cut_after)));
    ASSERT_TRUE(parsed.IsOk()) << parsed.Error().Message.toStdString();
    const auto& rows = *parsed.Value().Transactions;
    // A cut inside the first transaction leaves no whole row, yet the parse succeeds and returns
    // the row that reports the cut. Without a row, back() below would be undefined.
    ASSERT_FALSE(rows.empty());
    // Every row but the last must match the full statement. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], kStatementRows[i]);
    const QString error = rows.back().Error.value_or(QString());
    EXPECT_TRUE(error.contains(u"cut off")) << rows.back().ToString().toStdString();
    EXPECT_EQ(parsed.Value().Errors->size(), 1);
  }
  // Cut at a transaction's end, or with the closing tags of an unclosed block there, the file
  // reads whole.
  const qsizetype after_last = whole.indexOf("</STMTTRN>\n</BANKTRANLIST>") + 10;
  // The 10 added above is the length of </STMTTRN>, so the kept bytes end right after the last
  // transaction's closing tag. The missing closing tags of the list and the file are no error.
  EXPECT_EQ(Rows(whole.left(after_last)), kStatementRows);
  EXPECT_TRUE(
      Rows(Statement("<STMTTRN><DTPOSTED>20240115<TRNAMT>-1<NAME>Open last\n"))[0].IsValid());
  // A single closing tag of an outer element is enough to show that the file goes on past the open
  // block.
  EXPECT_TRUE(Rows("<OFX><STMTTRN><DTPOSTED>20240115<TRNAMT>-1\n</OFX>")[0].IsValid());
}

TEST(OfxStatementParserTest, OnlyTheFirstOfTwoStatementsIsReadWithItsLedgerBalance) {
  const QByteArray first =
      "<STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>111</BANKACCTFROM>"
      "<BANKTRANLIST><STMTTRN><DTPOSTED>20240115<TRNAMT>1</STMTTRN>"
      "</BANKTRANLIST></STMTRS>\n";
  const QByteArray second =
      "<STMTRS><CURDEF>EUR<BANKACCTFROM><ACCTID>222</BANKACCTFROM>"
      "<BANKTRANLIST><STMTTRN><DTPOSTED>20240116<TRNAMT>2</STMTTRN>"
      "<STMTTRN><DTPOSTED>20240117<TRNAMT>3</STMTTRN>"
      "</BANKTRANLIST></STMTRS>\n";
  const QByteArray ledger = "<LEDGERBAL><BALAMT>1.234,50<DTASOF>20240131</LEDGERBAL>";
  QByteArray with_balance = first;
  // The balance goes inside the first statement, just before its end. The change is made on a copy
  // because the plain first statement is used again below.
  with_balance.replace("</STMTRS>", ledger + "</STMTRS>");
  const auto parsed = Parse("<OFX>\n" + with_balance + second + "</OFX>");
  ASSERT_TRUE(parsed.IsOk());
  // Only the first statement's values appear: account 111 and USD, with nothing filled in from
  // account 222 or its EUR.
  EXPECT_EQ(parsed.Value().AccountInfo, (OfxAccountInfo{.AccountId = "111", .Currency = "USD"}));
  // The savings rows never join the checking statement's.
  const auto& rows = *parsed.Value().Transactions;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Amount, Decimal(1));
  // This counts statements, not rows: the second one holds two transactions and adds one.
  EXPECT_EQ(parsed.Value().SkippedStatements, 1);
  // The balance 1.234,50 follows the same rule for decimal marks as the transaction amounts.
  EXPECT_EQ(parsed.Value().LedgerBalance, Decimal::Parse(QStringLiteral("1234.50")));
  // A credit-card statement counts as one too; the second one's balance is not the first's.
  const auto card = Parse("<OFX>\n" + first + QByteArray(second).replace("STMTRS", "CCSTMTRS") +
                          ledger + "</OFX>");
  ASSERT_TRUE(card.IsOk());
  EXPECT_EQ(card.Value().SkippedStatements, 1);
  // Here the balance stands after the second statement's closing tag, and the first statement has
  // none of its own, so none is reported.
  EXPECT_EQ(card.Value().LedgerBalance, std::nullopt);
}

TEST(OfxStatementParserTest, WholeFileFailures) {
  // The transaction block itself is complete, so the missing <OFX> tag alone causes the failure.
  const auto no_ofx = Parse("<STMTTRN><DTPOSTED>20240115<TRNAMT>1</STMTTRN>");
  EXPECT_EQ(no_ofx.Error(), (Error{ErrorCode::OfxImporter, "Invalid OFX file: missing <OFX> tag"}));
  // Tag names are matched without regard to case.
  EXPECT_TRUE(Parse("<ofx><stmttrn><dtposted>20240115<trnamt>1</stmttrn></ofx>").IsOk());
  // A list without transactions is a failure with its own message, not a success with zero rows.
  const auto no_blocks = Parse("<OFX><BANKTRANLIST></BANKTRANLIST></OFX>");
  EXPECT_EQ(no_blocks.Error(),
            (Error{ErrorCode::OfxImporter, "No transactions found in OFX file"}));
  // Dates alone make no account.
  const auto dated = Parse("<OFX><DTSTART>20240101<STMTTRN><DTPOSTED>20240115<TRNAMT>1</OFX>");
  ASSERT_TRUE(dated.IsOk());
  EXPECT_EQ(dated.Value().AccountInfo, std::nullopt);
}

TEST(OfxStatementParserTest, DeclaredCharacterSetDecidesTheDecoding) {
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in ISO-8859-1, so it tells
  // the two apart. Neither it nor 0xE9 forms valid UTF-8 here, which leaves the decision to the
  // declaration.
  const QByteArray windows =
      Statement("<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>Caf\xE9 \x80</STMTTRN>")
          .replace("OFXHEADER:100\n", "OFXHEADER:100\nCHARSET:1252\n");
  EXPECT_EQ(Rows(windows)[0].Name, QStringLiteral("Café €"));

  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and \xDFe would be read as one oversized character.
  const QByteArray latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
                           Statement(
                               "<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>Gr\xFC\xDF"
                               "e</NAME></STMTTRN>");
  EXPECT_EQ(Rows(latin)[0].Name, QStringLiteral("Grüße"));

  // Declared 1252 but written as UTF-8: the bytes win.
  const QByteArray mislabelled =
      Statement(QStringLiteral("<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>Café</STMTTRN>").toUtf8())
          .replace("OFXHEADER:100\n", "OFXHEADER:100\nCHARSET:1252\n");
  // In UTF-8 the é is the two bytes C3 A9, which would read as "CafÃ©" under the declared 1252.
  EXPECT_EQ(Rows(mislabelled)[0].Name, QStringLiteral("Café"));

  // Without a declaration bytes that are no UTF-8 become replacement characters.
  const QByteArray undeclared =
      Statement("<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>Caf\xE9</STMTTRN>");
  // The lone 0xE9 gives exactly one replacement character, and the file is still read instead of
  // being refused.
  EXPECT_EQ(Rows(undeclared)[0].Name, QStringLiteral("Caf\uFFFD"));

  QStringEncoder utf16(QStringConverter::Utf16BE);
  // The byte order mark is put in front by hand, since the encoder writes none unless asked to. It
  // is the only sign of UTF-16 in these bytes, as the header text declares no character set.
  const QByteArray wide =
      QByteArray("\xFE\xFF") + QByteArray(utf16(QString::fromUtf8(Statement(
                                   "<STMTTRN><DTPOSTED>20240115<TRNAMT>1<NAME>Wide</STMTTRN>"))));
  EXPECT_EQ(Rows(wide)[0].Name, "Wide");
}

// Runs the importer on real files. GoogleTest builds a new fixture for each test, so no importer
// state passes from one to the next.
class OfxImporterTest : public TempDirTest {
 protected:
  OfxImporter importer_{std::make_shared<DesktopFileSystem>()};
};

TEST_F(OfxImporterTest, PreviewShowsTheFirstRowsWithAllErrorsAndTheTotal) {
  QByteArray blocks;
  for (int i = 1; i <= 40; ++i) {
    // Every tenth block lacks a date, which gives 36 good rows and 4 bad ones.
    blocks += i % 10 == 0
                  ? "<STMTTRN><TRNAMT>1</STMTTRN>\n"
                  : "<STMTTRN><DTPOSTED>20240115<TRNAMT>" + QByteArray::number(i) + "</STMTTRN>\n";
  }
  WriteFile("bank.qfx", Statement(blocks));
  // The last argument limits the rows returned, but not the errors or the total: with a limit of 1
  // the error of transaction 40 is still listed, and the total of 40 includes the bad rows.
  const auto preview = WaitFor(importer_.ParsePreviewAsync(Path("bank.qfx"), {}, 1));
  ASSERT_TRUE(preview.IsOk()) << preview.Error().Message.toStdString();
  ASSERT_EQ(preview.Value().Transactions->size(), 1u);
  EXPECT_EQ(preview.Value().Transactions->front().Amount, Decimal(1));
  EXPECT_EQ(preview.Value().TotalCount, 40);
  EXPECT_EQ(*preview.Value().Errors,
            (QStringList{"Transaction 10: Missing date", "Transaction 20: Missing date",
                         "Transaction 30: Missing date", "Transaction 40: Missing date"}));
  // A limit above the number of transactions returns all 40 and is no error.
  EXPECT_EQ(
      WaitFor(importer_.ParsePreviewAsync(Path("bank.qfx"), {}, 100)).Value().Transactions->size(),
      40u);
}

TEST_F(OfxImporterTest, ReadsTheFileAsItsHeaderDeclares) {
  // The header names both USASCII as ENCODING and 1252 as CHARSET. The raw byte 0xE9 comes out as
  // é only if CHARSET is followed, and the bytes must reach the parser from the file unchanged.
  WriteFile("bank.ofx",
            QByteArray(kSgmlStatement).replace("Coffee &amp; Cake", "Caf\xE9 &amp; Cake"));
  const auto parsed = WaitFor(importer_.ParseAllAsync(Path("bank.ofx"), {}));
  ASSERT_TRUE(parsed.IsOk());
  EXPECT_EQ(parsed.Value().Transactions->front().Name, QStringLiteral("Café & Cake"));
  EXPECT_EQ(parsed.Value().AccountInfo, kStatementAccount);
}

TEST_F(OfxImporterTest, UnreadableFileFailsWithTheImportersCode) {
  // Nothing was written under this name, so the failure comes from reading the file and not from
  // its content.
  const auto missing = WaitFor(importer_.ParseAllAsync(Path("missing.ofx"), {}));
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Code, ErrorCode::OfxImporter);
  EXPECT_TRUE(missing.Error().Message.startsWith("Failed to parse OFX: "));
  // Some reason must follow the prefix, but its wording is left open.
  EXPECT_GT(missing.Error().Message.size(), QStringLiteral("Failed to parse OFX: ").size());
}

TEST_F(OfxImporterTest, CancelledParseFails) {
  WriteFile("bank.ofx", kSgmlStatement);
  CancellationTokenSource source;
  // Cancelling before the call makes the outcome independent of timing. The file exists and is a
  // valid statement, so only the cancellation can make this fail, and it comes back as an ordinary
  // failed Result.
  source.Cancel();
  const auto parsed = WaitFor(importer_.ParseAllAsync(Path("bank.ofx"), {}, source.Token()));
  EXPECT_EQ(parsed.Error(),
            (Error{ErrorCode::OfxImporter, "Failed to parse OFX: The operation was canceled."}));
}

}  // namespace ofx_importer_test
}  // namespace quintavel
