/*
 * Checks the helpers that turn the raw bytes of a budget export into typed values. Decoding and
 * row splitting are tested on whole texts. Amounts and dates take two steps: a format is first
 * settled over many cells, then single cells are read with it. Cells that contradict each other,
 * or dates that leave the order open, must throw TextFormatError, while one unreadable cell only
 * gives an empty optional.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Common/Exceptions.h"
#include "Infrastructure/Import/Ynab/YnabCsv.h"

namespace quintavel::ynab {
namespace ynab_csv_test {

TEST(YnabCsvTest, QuotedCellsKeepCommasQuotesAndLineBreaks) {
  const std::vector<CsvRow> rows = ReadCsv(
      u"A,B,C\r\n"
      "\"Smith, \"\"Jr\"\"\",x,y\r\n"
      "\"first line\r\nsecond line\",z, w \r\n"
      "   \r\n"
      "last,,\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].Cells, QStringList({"Smith, \"Jr\"", "x", "y"}));
  EXPECT_EQ(rows[1].Line, 2);
  // The CRLF inside the quotes comes back as a single "\n", and the blanks around the unquoted w
  // are kept.
  EXPECT_EQ(rows[2].Cells, QStringList({"first line\nsecond line", "z", " w "}));
  EXPECT_EQ(rows[2].Line, 3);
  // The blank line is left out; the line numbers still count it and the broken cell.
  EXPECT_EQ(rows[3].Cells, QStringList({"last", "", ""}));
  EXPECT_EQ(rows[3].Line, 6);
}

TEST(YnabCsvTest, EmptyTextOrEmptyFirstLineGivesNoRows) {
  EXPECT_TRUE(ReadCsv(u"").empty());
  // An empty first line ends the reading even though rows with data follow it.
  EXPECT_TRUE(ReadCsv(u"\nA,B\n1,2\n").empty());
  // A last line without a line break still counts as a row.
  EXPECT_EQ(ReadCsv(u"A,B").size(), 1u);
}

TEST(YnabCsvTest, ByteOrderMarksAreHonouredAndDropped) {
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and the "Da" of "Date" would be read as part of it.
  EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF"
                                  "Date,\xE2\x82\xAC")),
            u"Date,€");
  // Little-endian UTF-16: after the mark each character gives its low byte first, so "A" is
  // appended as 41 00.
  QByteArray utf16("\xFF\xFE");
  for (const QChar c : QStringLiteral("A,B")) {
    utf16.append(static_cast<char>(c.unicode() & 0xFF));
    utf16.append(static_cast<char>(c.unicode() >> 8));
  }
  EXPECT_EQ(DecodeText(utf16), u"A,B");
}

struct AmountCase {
  const char16_t* cell;
  QChar mark;
  std::optional<const char*> expected;  // nothing: the cell cannot be read
};

TEST(YnabCsvTest, AmountsReadInTheExportsFormat) {
  // The mark given is the decimal one; the other of comma and period only groups digits. Group
  // sizes are not checked, so "12,50" read with a period gives 1250. A minus together with
  // brackets, an unclosed bracket or a missing digit before the mark makes the cell unreadable,
  // while a blank cell is zero.
  const AmountCase cases[] = {
      {u"$1,234.56", u'.', "1234.56"},
      {u"€1.234,56", u',', "1234.56"},
      {u"1.234,56 €", u',', "1234.56"},
      {u"€45,20", u',', "45.20"},
      {u"($12.00)", u'.', "-12.00"},
      {u"-$12.00", u'.', "-12.00"},
      {u"$-12.00", u'.', "-12.00"},
      {u"kr 1 234,50", u',', "1234.50"},
      {u"CHF 1'234.50", u'.', "1234.50"},
      {u"", u'.', "0"},
      {u"  ", u',', "0"},
      {u"$0.00", u'.', "0"},
      {u"abc", u'.', std::nullopt},
      {u"$12.34.56", u'.', std::nullopt},
      {u"(12.00", u'.', std::nullopt},
      {u"-(12.00)", u'.', std::nullopt},
      {u".50", u'.', std::nullopt},
      {u"12,50", u'.', "1250"},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.cell).toStdString());
    const std::optional<Decimal> amount = AmountFormat(c.mark).Parse(QString::fromUtf16(c.cell));
    if (c.expected) {
      ASSERT_TRUE(amount.has_value());
      EXPECT_EQ(*amount, Decimal::Parse(QString::fromLatin1(*c.expected)));
    } else {
      EXPECT_FALSE(amount.has_value());
    }
  }
}

AmountFormat DetectAmounts(std::initializer_list<const char16_t*> texts) {
  std::vector<QString> owned;
  // Every string is stored before the first cell is built and outlives the call to Detect, so the
  // cells stay valid even if they refer to these strings.
  for (const char16_t* text : texts) owned.push_back(QString::fromUtf16(text));
  std::vector<AmountFormat::Cell> cells;
  for (const QString& text : owned) cells.push_back({text, QStringLiteral("here")});
  return AmountFormat::Detect(cells);
}

TEST(YnabCsvTest, TheDecimalMarkIsFoundOverAllAmounts) {
  // "1,234" alone decides nothing; "5,00" shows the comma is the decimal mark.
  EXPECT_EQ(DetectAmounts({u"€1,234", u"", u"€5,00"}).DecimalMark(), u',');
  EXPECT_EQ(DetectAmounts({u"$1,234", u"$5.00"}).DecimalMark(), u'.');
  // A mark that occurs twice in one number can only group digits, which leaves the other as the
  // decimal mark.
  EXPECT_EQ(DetectAmounts({u"1.234.567"}).DecimalMark(), u',');
  EXPECT_EQ(DetectAmounts({u"1,234,567"}).DecimalMark(), u'.');
  // Nothing here settles the question, and the period is the fallback.
  EXPECT_EQ(DetectAmounts({u"¥1,500", u"¥800"}).DecimalMark(), u'.');
  EXPECT_THROW(DetectAmounts({u"$5.00", u"€5,00"}), TextFormatError);
}

QDate DetectAndRead(std::initializer_list<const char16_t*> texts, const char16_t* read) {
  std::vector<QString> owned;
  for (const char16_t* text : texts) owned.push_back(QString::fromUtf16(text));
  std::vector<DateOrder::Cell> cells;
  for (const QString& text : owned) cells.push_back({text, QStringLiteral("here")});
  // A failed read becomes a null QDate, which equals none of the expected dates.
  return DateOrder::Detect(cells).Parse(QString::fromUtf16(read)).value_or(QDate());
}

TEST(YnabCsvTest, TheDateOrderIsFoundOverAllDates) {
  // 31 cannot be a month, so the whole list is day first and 03/04 is 3 April; in the next check
  // 03/31 turns the same text into 4 March.
  EXPECT_EQ(DetectAndRead({u"03/04/2026", u"31/03/2026"}, u"03/04/2026"), QDate(2026, 4, 3));
  EXPECT_EQ(DetectAndRead({u"03/04/2026", u"03/31/2026"}, u"03/04/2026"), QDate(2026, 3, 4));
  EXPECT_EQ(DetectAndRead({u"31.03.2026"}, u"01.02.2026"), QDate(2026, 2, 1));
  EXPECT_EQ(DetectAndRead({u"2026-03-04"}, u"2026-03-04"), QDate(2026, 3, 4));
  // The same day and month read alike either way round: nothing to decide.
  EXPECT_EQ(DetectAndRead({u"05/05/2026"}, u"05/05/2026"), QDate(2026, 5, 5));
}

TEST(YnabCsvTest, DatesThatCannotBeTold) {
  // No number before the year exceeds 12 in either text, so both orders fit and Detect has to
  // throw.
  std::vector<QString> ambiguous{QStringLiteral("03/04/2026"), QStringLiteral("01/02/2026")};
  std::vector<DateOrder::Cell> cells;
  for (const QString& text : ambiguous) cells.push_back({text, QStringLiteral("line 2")});
  try {
    DateOrder::Detect(cells);
    FAIL() << "an ambiguous file was read";
  } catch (const TextFormatError& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("\"03/04/2026\" (line 2)")))
        << error.Message().toStdString();
  }
  std::vector<QString> mixed{QStringLiteral("31/03/2026"), QStringLiteral("03/31/2026")};
  cells.clear();
  for (const QString& text : mixed) cells.push_back({text, QStringLiteral("x")});
  // The first date only fits day first, the second only month first.
  EXPECT_THROW(DateOrder::Detect(cells), TextFormatError);
  // Not a date in either order: February has no 31st and there is no month 31.
  EXPECT_FALSE(DateOrder(true).Parse(u"31/02/2026").has_value());
  EXPECT_FALSE(DateOrder(true).Parse(u"Mar 3rd").has_value());
}

}  // namespace ynab_csv_test
}  // namespace quintavel::ynab
