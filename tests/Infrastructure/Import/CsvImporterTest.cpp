/*
 * Exercises CSV import from single cells up to whole files. Table-driven tests call CsvRowParser
 * directly for line splitting, amounts and dates, while the fixture tests write bytes to a
 * temporary folder and wait for CsvImporter to read them back. Column indexes in a mapping start
 * at 0, and row numbers start at 1 with the first data record. A bad record comes back as a row
 * with its Error set; a failed result is kept for the request as a whole, such as an unusable
 * mapping, a missing file or a cancelled read.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringEncoder>
#include <QTimeZone>
#include <memory>
#include <optional>
#include <vector>

#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/CsvImporter.h"
#include "Infrastructure/Import/CsvRowParser.h"
#include "Infrastructure/Import/ImportTestSupport.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace csv_importer_test {

using testing::TempDirTest;
using testing::WaitFor;

// ---- splitting a line -------------------------------------------------------------------------

struct SplitCase {
  // Becomes the suffix of the test's name, so it must be unique within its table and hold only
  // characters that gtest accepts there.
  const char* name;
  QString line;
  QChar delimiter;
  QStringList fields;
};

class CsvLineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CsvLineSplitTest, SplitsAsQuotedCsv) {
  EXPECT_EQ(CsvRowParser::ParseCsvLine(GetParam().line, GetParam().delimiter), GetParam().fields);
}

// A quote opens quoting even in the middle of a field, so a"b,c" is the single field ab,c, and an
// unclosed quote takes the rest of the line, delimiters included. Spaces are kept here; trimming
// is left to the later steps that read the cells.
INSTANTIATE_TEST_SUITE_P(
    Lines, CsvLineSplitTest,
    ::testing::Values(SplitCase{"Plain", "a,b,c", u',', {"a", "b", "c"}},
                      SplitCase{"QuotedDelimiter", R"("Smith, J.",12)", u',', {"Smith, J.", "12"}},
                      SplitCase{"DoubledQuote", R"("say ""hi""",x)", u',', {R"(say "hi")", "x"}},
                      SplitCase{"QuoteOpensMidField", R"(a"b,c")", u',', {"ab,c"}},
                      SplitCase{"UnclosedQuoteRunsToEnd", R"("open,x)", u',', {"open,x"}},
                      SplitCase{"EmptyLineIsOneEmptyField", "", u',', {""}},
                      SplitCase{"TrailingDelimiter", "a,", u',', {"a", ""}},
                      SplitCase{"NotTrimmed", " a , b ", u',', {" a ", " b "}},
                      SplitCase{"Semicolon", "1,5;x", u';', {"1,5", "x"}},
                      SplitCase{"Tab", "a\tb,c", u'\t', {"a", "b,c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- amounts ----------------------------------------------------------------------------------

struct AmountCase {
  const char* name;
  QString cell;
  std::optional<const char*> amount;  // nothing: unreadable
};

class CsvAmountTest : public ::testing::TestWithParam<AmountCase> {};

// An unreadable cell must give nothing rather than 0, so a caller can tell the two apart.
TEST_P(CsvAmountTest, ReadsBankAmountForms) {
  const auto parsed = CsvRowParser::TryParseAmount(GetParam().cell);
  if (!GetParam().amount) {
    EXPECT_EQ(parsed, std::nullopt);
  } else {
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, Dec(*GetParam().amount)) << parsed->ToString().toStdString();
  }
}

// When both marks occur, the last one is the decimal mark: 1,234.56 and 1.234,56 are the same
// amount. A lone comma groups when three digits follow it, so 1,234 is 1234, but 12,50 is 12.50. A
// repeated period can only group, and no grouping may follow the decimal mark, which refuses
// 1.234,5.6. A blank cell reads as 0 at this level, although the importer refuses a row whose
// amount is blank.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvAmountTest,
    ::testing::Values(
        AmountCase{"Empty", "", "0"}, AmountCase{"Blank", "   ", "0"},
        AmountCase{"Plain", "-3.50", "-3.50"}, AmountCase{"SpacesAround", " 12 ", "12"},
        AmountCase{"Thousands", "1,234.56", "1234.56"},
        AmountCase{"DollarThenSign", "$-12.00", "-12"},
        AmountCase{"SignThenDollar", "-$12.00", "-12"},
        AmountCase{"Parentheses", "(45.10)", "-45.10"},
        AmountCase{"ParenthesesWithSymbol", "($1,045.10)", "-1045.10"},
        AmountCase{"TrailingMinus", "12.50-", "-12.50"},
        AmountCase{"TrailingPlus", "12.50+", "12.50"}, AmountCase{"LeadingPlus", "+5", "5"},
        AmountCase{"EuroWithSpace", "€ 12", "12"}, AmountCase{"Pound", "£1,000,000.00", "1000000"},
        AmountCase{"EuropeanThousands", "1.234,56", "1234.56"},
        AmountCase{"EuropeanNegativeWithSymbol", "-1.234,56 €", "-1234.56"},
        AmountCase{"DecimalComma", "12,50", "12.50"}, AmountCase{"OneDecimalComma", "-0,5", "-0.5"},
        AmountCase{"CommaBeforeThreeDigitsGroups", "1,234", "1234"},
        AmountCase{"SpaceGroupedEuropean", "1 234,56", "1234.56"},
        AmountCase{"NoBreakSpaceGrouped", QStringLiteral("1\u00A0234,56"), "1234.56"},
        AmountCase{"SeveralPeriodsGroup", "1.234.567", "1234567"},
        AmountCase{"Letters", "abc", std::nullopt},
        AmountCase{"OtherCurrency", "CHF 12", std::nullopt},
        AmountCase{"Exponent", "1e5", std::nullopt}, AmountCase{"TwoSigns", "-12-", std::nullopt},
        AmountCase{"SignInside", "5-5", std::nullopt},
        AmountCase{"OnlySeparators", ".,", std::nullopt},
        AmountCase{"DecimalMarkTwice", "1,2,3.4.5", std::nullopt},
        AmountCase{"GroupingAfterDecimalMark", "1.234,5.6", std::nullopt},
        AmountCase{"BeyondDecimalRange", "99999999999999999999999999999999", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- dates ------------------------------------------------------------------------------------

struct DateCase {
  const char* name;
  QString text;
  std::optional<QString> format;
  QDate date;  // invalid: the rule fails
};

class CsvDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(CsvDateTest, ReadsConfiguredBuiltInAndFreeForms) {
  const auto parsed = CsvRowParser::TryParseDate(GetParam().text, GetParam().format);
  if (!GetParam().date.isValid()) {
    // The streamed text is evaluated only when the check fails, which means that parsed holds a
    // date, so dereferencing it here is sound.
    EXPECT_EQ(parsed, std::nullopt) << parsed->toString(Qt::ISODate).toStdString();
  } else {
    EXPECT_EQ(parsed, GetParam().date);
  }
}

// The format most cases configure. A text that does not fit the configured format is still tried
// against the built-in forms, which is why slashed and dotted dates can succeed with it.
const std::optional<QString> kIso = QStringLiteral("yyyy-MM-dd");

// Without a fitting format, day and month are settled only when one reading is possible:
// 25/12/2024 has no month 25, 3/14/2024 no month 14, and 04/04/2024 is the same both ways.
// 03/04/2024 fails unless dd/MM/yyyy makes it 3 April. 02/10/2024 does not fit MM/dd/yy, whose
// year takes two digits, and the fallback then finds it ambiguous. A wrong time or trailing words
// refuse the whole text, even after a good date.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvDateTest,
    ::testing::Values(
        DateCase{"Iso", "2024-01-15", kIso, QDate(2024, 1, 15)},
        DateCase{"AmbiguousAloneIsNoGuess", "03/04/2024", kIso, QDate()},
        DateCase{"DottedAmbiguousIsNoGuess", "08.01.2013", kIso, QDate()},
        DateCase{"DottedDayAboveTwelve", "28.01.2013", kIso, QDate(2013, 1, 28)},
        DateCase{"DayAndMonthAlike", "04/04/2024", kIso, QDate(2024, 4, 4)},
        DateCase{"ConfiguredPatternFirst", "03/04/2024", "dd/MM/yyyy", QDate(2024, 4, 3)},
        DateCase{"DayFirstWhenMonthImpossible", "25/12/2024", kIso, QDate(2024, 12, 25)},
        DateCase{"ShortMonthFirstSettled", "3/14/2024", std::nullopt, QDate(2024, 3, 14)},
        DateCase{"YearFirstSlashes", "2024/01/15", kIso, QDate(2024, 1, 15)},
        DateCase{"DottedConfigured", "15.01.2024", "dd.MM.yyyy", QDate(2024, 1, 15)},
        DateCase{"ShortConfiguredParts", "5.1.2024", "d.M.yyyy", QDate(2024, 1, 5)},
        DateCase{"TwoDigitYearConfigured", "02/10/24", "MM/dd/yy", QDate(2024, 2, 10)},
        DateCase{"TwoDigitYearOfTheLastCentury", "31.12.98", "dd.MM.yy", QDate(1998, 12, 31)},
        DateCase{"TwoDigitYearTakesTwoDigits", "02/10/2024", "MM/dd/yy", QDate()},
        DateCase{"ConfiguredMissFallsBack", "2024-01-15", "dd.MM.yyyy", QDate(2024, 1, 15)},
        DateCase{"IsoDateTime", "2024-01-15T10:30:00", kIso, QDate(2024, 1, 15)},
        DateCase{"MonthNameFirst", "January 15, 2024", kIso, QDate(2024, 1, 15)},
        DateCase{"DayThenShortMonth", "15 Jan 2024", kIso, QDate(2024, 1, 15)},
        DateCase{"DashedMonthName", "15-Jan-2024", kIso, QDate(2024, 1, 15)},
        DateCase{"WithDayName", "Mon, 15 Jan 2024", kIso, QDate(2024, 1, 15)},
        DateCase{"MonthFirstWithTime", "1/15/2024 10:30 AM", kIso, QDate(2024, 1, 15)},
        DateCase{"ThirtiethOfFebruary", "2024-02-30", kIso, QDate()},
        DateCase{"MonthThirteen", "13/13/2024", kIso, QDate()},
        DateCase{"HourTooLarge", "2024-01-15T25:00", kIso, QDate()},
        DateCase{"Words", "yesterday", kIso, QDate()}, DateCase{"Empty", "", kIso, QDate()},
        DateCase{"TrailingText", "2024-01-15 and more", kIso, QDate()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvDateTest, ATimeWithAnOffsetKeepsTheDayWritten) {
  // Read in this machine's zone, each of these would move to another day somewhere.
  EXPECT_EQ(CsvRowParser::TryParseDate(u"2024-01-15T23:30:00Z", std::nullopt), QDate(2024, 1, 15));
  EXPECT_EQ(CsvRowParser::TryParseDate(u"2017-09-29 15:40:00 -0700", std::nullopt),
            QDate(2017, 9, 29));
  // 20:40 at -0700 is 03:40 UTC on 30 September, so converting to UTC before taking the date would
  // give the wrong day.
  EXPECT_EQ(CsvRowParser::TryParseDate(u"2017-09-29 20:40:00 -0700", std::nullopt),
            QDate(2017, 9, 29));
  // The shift in the other direction: 01:00 at +05:00 is still 20:00 UTC on 14 January.
  EXPECT_EQ(CsvRowParser::TryParseDate(u"2024-01-15T01:00:00+05:00", std::nullopt),
            QDate(2024, 1, 15));
}

// One date may be ambiguous alone yet settled by its neighbours, so the order is inferred over all
// lines first and then handed to ParseRow for each line.
TEST(CsvDateTest, TheOrderOfDayAndMonthComesFromTheWholeColumn) {
  using Order = bank_text::DayMonthOrder;
  const CsvColumnMapping mapping{.DateColumn = 0, .DescriptionColumn = 1, .AmountColumn = 2};
  const CsvParseOptions options{.Delimiter = u';'};
  struct Case {
    std::vector<QString> lines;
    Order order;
  };
  // 28 cannot be a month, so the second line settles the first two cases. In the third, both lines
  // read either way. In the fourth, 13.01 asks for day first and 01.13 for month first, and the
  // contradiction leaves the order open. In the last, the ISO date says nothing about the order
  // used by the dotted one.
  const std::vector<Case> cases{
      {{"08.01.2013;a;1", "28.01.2013;b;1"}, Order::DayFirst},
      {{"01/08/2013;a;1", "01/28/2013;b;1"}, Order::MonthFirst},
      {{"08.01.2013;a;1", "09.02.2013;b;1"}, Order::Unknown},
      {{"13.01.2013;a;1", "01.13.2013;b;1"}, Order::Unknown},
      {{"2013-01-08;a;1", "08.01.2013;b;1"}, Order::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvRowParser::InferDateOrder(c.lines, mapping, options), c.order)
        << c.lines[0].toStdString();
  }
  // The settled order reads every cell; an unsettled one reads none of the ambiguous cells and
  // says why.
  EXPECT_EQ(CsvRowParser::ParseRow(u"08.01.2013;a;1", 1, mapping, options, Order::DayFirst).Date,
            QDate(2013, 1, 8));
  // No order is passed, so the date stays open and the error quotes the cell. The message differs
  // from "Invalid date", which is for texts with no reading at all.
  const CsvParsedRow open = CsvRowParser::ParseRow(u"08.01.2013;a;1", 1, mapping, options);
  EXPECT_EQ(open.Error, QStringLiteral("Ambiguous date: 08.01.2013"));
}

// ---- the importer over real files -------------------------------------------------------------

class CsvImporterTest : public TempDirTest {
 protected:
  // Returns the full path of the written file. Calls without a name share bank.csv, so each one
  // replaces the content of the previous call; a test that needs two files at once has to name one
  // of them.
  QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("bank.csv")) {
    WriteFile(name, bytes);
    return Path(name);
  }

  // Waits for the parse and unwraps the rows. A failure is recorded but does not stop the test,
  // which goes on with an empty list.
  std::vector<CsvParsedRow> ParseOk(const QString& path, const CsvColumnMapping& mapping,
                                    const CsvParseOptions& options = {}) {
    auto result = WaitFor(importer_.ParseAllAsync(path, mapping, options));
    EXPECT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
    return result.IsOk() ? std::move(result).Value() : std::vector<CsvParsedRow>{};
  }

  // Parses one data line under a dummy header. The header has a single cell whatever the mapping
  // asks for, since mapped columns are looked up in the data line and not in the header. The line
  // is passed as bytes and written unchanged.
  CsvParsedRow OnlyRow(const QByteArray& data_line, const CsvColumnMapping& mapping) {
    const auto rows = ParseOk(Write("Header\n" + data_line + "\n"), mapping);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? CsvParsedRow{} : rows[0];
  }

  static CsvColumnMapping Mapping(int date, int description, std::optional<int> amount) {
    return CsvColumnMapping{
        .DateColumn = date, .DescriptionColumn = description, .AmountColumn = amount};
  }

  // Works on the real file system, so decoding and chunked reading are covered along with the
  // parsing. gtest builds a new fixture for each test, so no importer state carries over.
  CsvImporter importer_{std::make_shared<DesktopFileSystem>()};
};

TEST_F(CsvImporterTest, ReadsARowThroughTheMapping) {
  const QString path = Write("Date,Description,Amount\n2024-01-15,Coffee,-3.50\n");
  const auto rows = ParseOk(path, Mapping(0, 1, 2));
  ASSERT_EQ(rows.size(), 1u);
  // Compares the whole row, so Category, Memo and Error must be absent as well.
  EXPECT_EQ(
      rows[0],
      (CsvParsedRow{
          .RowNumber = 1, .Date = QDate(2024, 1, 15), .Payee = "Coffee", .Amount = Dec("-3.50")}));
  EXPECT_TRUE(rows[0].IsValid());

  const auto headers = WaitFor(importer_.ReadHeadersAsync(path, {}));
  ASSERT_TRUE(headers.IsOk());
  EXPECT_EQ(*headers.Value().Columns, (QStringList{"Date", "Description", "Amount"}));
  // The header line is not counted.
  EXPECT_EQ(headers.Value().RowCount, 1);
}

TEST_F(CsvImporterTest, WithoutHeaderRowTheFirstLineIsData) {
  const QString path = Write("2024-01-15,Coffee,-3.50\n2024-01-16,Tea,-2\n");
  const CsvParseOptions options{.HasHeaderRow = false};
  const auto rows = ParseOk(path, Mapping(0, 1, 2), options);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].RowNumber, 1);
  EXPECT_EQ(rows[0].Payee, "Coffee");
  EXPECT_EQ(rows[1].RowNumber, 2);
  // With no header, the first line counts as data, so both lines are in RowCount.
  EXPECT_EQ(WaitFor(importer_.ReadHeadersAsync(path, options)).Value().RowCount, 2);
}

// Asking for headers of an empty file is an error, but parsing it is not: that gives a list
// without rows.
TEST_F(CsvImporterTest, EmptyFileHasNoHeadersAndNoRows) {
  const QString path = Write("");
  const auto headers = WaitFor(importer_.ReadHeadersAsync(path, {}));
  ASSERT_FALSE(headers.IsOk());
  EXPECT_EQ(headers.Error(), (Error{ErrorCode::CsvImporter, "CSV file is empty"}));
  EXPECT_TRUE(ParseOk(path, Mapping(0, 1, 2)).empty());
  // A first line of spaces is not empty.
  EXPECT_TRUE(WaitFor(importer_.ReadHeadersAsync(Write("  \n"), {})).IsOk());
}

TEST_F(CsvImporterTest, BlankAndShortLinesBecomeErrorRows) {
  // The lines after the header are a complete row, one with only a date, one without its amount,
  // one with a bad date and a blank one. None is dropped, so row numbers keep matching the file.
  const QString path = Write(
      "Date,Description,Amount\n"
      "2024-01-15,Coffee,-3.50\n"
      "2024-01-16\n"
      "2024-01-17,Tea\n"
      "not a date,Tea,1\n"
      "\n");
  const auto rows = ParseOk(path, Mapping(0, 1, 2));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[0].IsValid());
  EXPECT_EQ(rows[1].Error, "Description column out of range");
  EXPECT_EQ(rows[1].Date, QDate(1, 1, 1));  // this error carries no date
  EXPECT_EQ(rows[2].Error, "Amount column out of range");
  // The amount is looked up after the date and the description, so a row that fails there keeps
  // the two values already read.
  EXPECT_EQ(rows[2].Date, QDate(2024, 1, 17));
  EXPECT_EQ(rows[2].Payee, "Tea");
  EXPECT_EQ(rows[3].Error, "Invalid date: not a date");
  // The blank line splits into one empty field. Column 0 therefore exists, and it is the date text
  // that fails, not the column.
  EXPECT_EQ(rows[4].Error, "Invalid date: ");
  EXPECT_EQ(rows[4].RowNumber, 5);

  // With the date mapped to column 2, the same blank line has no such column and gets the other
  // error.
  const auto date_last = ParseOk(path, Mapping(2, 1, 0));
  EXPECT_EQ(date_last.back().Error, "Date column out of range");
}

// A quoted cell may hold line breaks: the record goes on over the next lines, and the text
// cells come out on one line (they end up in journal lines).
TEST_F(CsvImporterTest, QuotedCellsRunOverLineBreaks) {
  CsvColumnMapping mapping = Mapping(0, 1, 2);
  mapping.MemoColumn = 3;
  // The header record covers two physical lines and the first data record four, yet they count as
  // one record each, so Tea is row 2.
  const QString path = Write(
      "Date,\"Description\nof the row\",Amount,Memo\n"
      "2024-01-15,\"Two\nlines\",-1,\"first\r\n  second \"\"quoted\"\"\n\"\n"
      "2024-01-16,Tea,-2,\n");
  const auto rows = ParseOk(path, mapping);
  ASSERT_EQ(rows.size(), 2u);
  // In text cells each run of line breaks and spaces becomes one space, the ends are trimmed and
  // doubled quotes are undone.
  EXPECT_EQ(rows[0], (CsvParsedRow{.RowNumber = 1,
                                   .Date = QDate(2024, 1, 15),
                                   .Payee = "Two lines",
                                   .Amount = Dec("-1"),
                                   .Memo = "first second \"quoted\""}));
  EXPECT_EQ(rows[1].RowNumber, 2);
  EXPECT_EQ(rows[1].Payee, "Tea");

  const auto headers = WaitFor(importer_.ReadHeadersAsync(path, {}));
  ASSERT_TRUE(headers.IsOk());
  // Header names keep their line break as written, unlike the payee and memo cells of the rows.
  EXPECT_EQ(*headers.Value().Columns,
            (QStringList{"Date", "Description\nof the row", "Amount", "Memo"}));
  EXPECT_EQ(headers.Value().RowCount, 2);
}

// A quote that does not open a field, or never closes, does not swallow the rows after it.
TEST_F(CsvImporterTest, AStrayQuoteStaysOnItsOwnLine) {
  // Neither quote joins the following line to its own. Within its line, the quote still hides the
  // delimiter after it: 5" pipe,-3 becomes the one field 5 pipe,-3, so that row has no amount
  // column. The third line is then read as usual.
  const auto rows = ParseOk(Write("Date,Description,Amount\n"
                                  "2024-01-15,5\" pipe,-3\n"
                                  "2024-01-16,\"Unclosed,-4\n"
                                  "2024-01-17,Tea,-2\n"),
                            Mapping(0, 1, 2));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Error, "Amount column out of range");
  EXPECT_EQ(rows[1].Error, "Amount column out of range");
  EXPECT_EQ(rows[2].RowNumber, 3);
  EXPECT_TRUE(rows[2].IsValid());
  EXPECT_EQ(rows[2].Amount, Dec("-2"));
}

// The message repeats the cell untrimmed, so the user can find it in the file as it stands.
TEST_F(CsvImporterTest, UnreadableOrMissingAmountIsAnErrorWithTheCellAsWritten) {
  EXPECT_EQ(OnlyRow("2024-01-15,Coffee, abc ", Mapping(0, 1, 2)).Error, "Invalid amount:  abc ");
  // No amount is not an amount of 0.
  EXPECT_EQ(OnlyRow("2024-01-15,Coffee,", Mapping(0, 1, 2)).Error, "Invalid amount: ");
  EXPECT_EQ(OnlyRow("2024-01-15,Coffee,  ", Mapping(0, 1, 2)).Error, "Invalid amount:   ");
  // A zero that is written out is a real amount and passes.
  EXPECT_EQ(OnlyRow("2024-01-15,Coffee,0.00", Mapping(0, 1, 2)).Amount, Decimal::Zero);
  const CsvColumnMapping split{
      .DateColumn = 0, .DescriptionColumn = 1, .InflowColumn = 2, .OutflowColumn = 3};
  // The line ends before both split columns, which gives the same message as a missing amount
  // column.
  EXPECT_EQ(OnlyRow("2024-01-15,Coffee", split).Error, "Amount column out of range");
}

// The delimiter has to be a semicolon here because the amount contains a comma: -1.234,56 must
// arrive as one cell before it can be read as -1234.56.
TEST_F(CsvImporterTest, EuropeanAmountsInSemicolonFiles) {
  const auto rows =
      ParseOk(Write("Datum;Text;Betrag\n15.01.2024;Miete;-1.234,56\n"), Mapping(0, 1, 2),
              CsvParseOptions{.Delimiter = u';', .DateFormat = "dd.MM.yyyy"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Amount, Dec("-1234.56"));
  EXPECT_EQ(rows[0].Date, QDate(2024, 1, 15));
}

// The cells are bytes because they are joined straight into the data line that OnlyRow writes.
struct SplitAmountCase {
  const char* name;
  QByteArray inflow;
  QByteArray outflow;
  std::optional<const char*> amount;  // nothing: an error row
  bool invert = false;
};

// Takes only the parameter interface from gtest, because CsvImporterTest already brings the Test
// base class; TestWithParam would add a second one.
class CsvSplitAmountTest : public CsvImporterTest,
                           public ::testing::WithParamInterface<SplitAmountCase> {};

TEST_P(CsvSplitAmountTest, InflowMinusOutflow) {
  const CsvColumnMapping mapping{.DateColumn = 0,
                                 .DescriptionColumn = 1,
                                 .InflowColumn = 2,
                                 .OutflowColumn = 3,
                                 .InvertAmounts = GetParam().invert};
  const CsvParsedRow row =
      OnlyRow("2024-01-15,Shop," + GetParam().inflow + "," + GetParam().outflow, mapping);
  if (GetParam().amount) {
    EXPECT_EQ(row.Error, std::nullopt);
    EXPECT_EQ(row.Amount, Dec(*GetParam().amount));
  } else {
    // When no amount can be formed, the message quotes the inflow cell, even if the outflow cell
    // is readable or blank as well. The payee has been read by then and stays in the row.
    EXPECT_EQ(row.Error, "Invalid amount: " + QString::fromUtf8(GetParam().inflow));
    EXPECT_EQ(row.Payee, "Shop");
  }
}

// The amount is inflow minus the size of the outflow: 100 and 25 give 75. The outflow's own sign
// is ignored, so 25, -25.00 and (25.00) all give -25. Inversion comes last and turns that into 25.
// An unreadable inflow is not treated as 0, which would otherwise let the outflow of 5 pass as -5.
INSTANTIATE_TEST_SUITE_P(
    Columns, CsvSplitAmountTest,
    ::testing::Values(SplitAmountCase{"InflowOnly", "100.00", "", "100"},
                      SplitAmountCase{"OutflowOnly", "", "25", "-25"},
                      SplitAmountCase{"Both", "100", "25", "75"},
                      SplitAmountCase{"Inverted", "", "25", "25", true},
                      // Banks that sign their debits: still money out.
                      SplitAmountCase{"SignedOutflow", "", "-25.00", "-25"},
                      SplitAmountCase{"SignedOutflowInParentheses", "", "(25.00)", "-25"},
                      SplitAmountCase{"SignedOutflowInverted", "", "-25", "25", true},
                      SplitAmountCase{"UnreadableInflowIsAnError", "abc", "5", std::nullopt},
                      SplitAmountCase{"NeitherIsAnError", "", " ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The split columns would give 100 - 1 = 99, so -3.50 shows that they are not consulted when an
// amount column is mapped. Inversion then flips the chosen amount to 3.50.
TEST_F(CsvImporterTest, AmountColumnWinsOverSplitColumnsAndInversionApplies) {
  CsvColumnMapping mapping{.DateColumn = 0,
                           .DescriptionColumn = 1,
                           .AmountColumn = 2,
                           .InflowColumn = 3,
                           .OutflowColumn = 4};
  EXPECT_EQ(OnlyRow("2024-01-15,Shop,-3.50,100,1", mapping).Amount, Dec("-3.50"));
  mapping.InvertAmounts = true;
  EXPECT_EQ(OnlyRow("2024-01-15,Shop,-3.50,100,1", mapping).Amount, Dec("3.50"));
}

TEST_F(CsvImporterTest, CategoryAndMemoAreTrimmedAndAbsentWhenBlankOrOutside) {
  CsvColumnMapping mapping = Mapping(0, 1, 2);
  mapping.CategoryColumn = 3;
  mapping.MemoColumn = 4;
  const CsvParsedRow full = OnlyRow("2024-01-15, Shop ,1, Food , note ", mapping);
  EXPECT_EQ(full.Payee, "Shop");
  EXPECT_EQ(full.Category, "Food");
  EXPECT_EQ(full.Memo, "note");
  // The line has four fields: the category cell is only spaces and the memo column does not exist.
  // Both end up absent, and the row stays valid, whereas a missing amount makes it an error row.
  const CsvParsedRow blank = OnlyRow("2024-01-15,Shop,1,  ", mapping);
  EXPECT_TRUE(blank.IsValid());
  EXPECT_EQ(blank.Category, std::nullopt);
  EXPECT_EQ(blank.Memo, std::nullopt);
}

TEST_F(CsvImporterTest, ByteOrderMarksWinOverTheConfiguredEncoding) {
  const QString text = QStringLiteral("Date,Payee,Amount\n2024-01-15,Café,-3.50\n");
  // This encoder writes no byte order mark by default, so the mark is put in front by hand below.
  QStringEncoder utf16(QStringConverter::Utf16LE);
  const QString utf16_path =
      Write(QByteArray("\xFF\xFE") + QByteArray(utf16(text)), QStringLiteral("utf16.csv"));
  const QString utf8_path =
      Write(QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QStringLiteral("utf8.csv"));
  for (const QString& path : {utf16_path, utf8_path}) {
    // Names an encoding that fits neither file. If it were obeyed, the two UTF-8 bytes of é would
    // turn into two separate characters in the payee.
    const CsvParseOptions options{.Encoding = QStringLiteral("ISO-8859-1")};
    const auto rows = ParseOk(path, Mapping(0, 1, 2), options);
    ASSERT_EQ(rows.size(), 1u) << path.toStdString();
    EXPECT_EQ(rows[0].Payee, QStringLiteral("Café"));
    // The mark must also be removed from the text; left in place, it would be the first character
    // of the first header name and break matching by name.
    EXPECT_EQ(WaitFor(importer_.ReadHeadersAsync(path, options)).Value().Columns->front(), "Date");
  }
}

TEST_F(CsvImporterTest, NamedSingleByteEncodingAndUnknownNames) {
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in ISO-8859-1, so it shows
  // which of the two tables is used.
  const QString latin = Write("Date,Payee,Amount\n2024-01-15,Caf\xE9 \x80,-3.50\n");
  EXPECT_EQ(ParseOk(latin, Mapping(0, 1, 2), {.Encoding = "windows-1252"})[0].Payee,
            QStringLiteral("Café €"));
  const QString utf8 = Write(QStringLiteral("Date,Payee,Amount\n2024-01-15,Café,-3.50\n").toUtf8(),
                             QStringLiteral("utf8.csv"));
  // An unknown encoding name is not an error: the file is read as if none had been configured.
  EXPECT_EQ(ParseOk(utf8, Mapping(0, 1, 2), {.Encoding = "no-such-encoding"})[0].Payee,
            QStringLiteral("Café"));
  EXPECT_EQ(ParseOk(utf8, Mapping(0, 1, 2), {.Encoding = ""})[0].Payee, QStringLiteral("Café"));
}

// Many banks export in their Windows code page without saying so; the accented letters must
// survive, also when the first of them lies chunks into the file.
TEST_F(CsvImporterTest, AFileThatIsNoUtf8IsReadInTheWindowsCodePage) {
  QByteArray late = "Date;Payee;Amount\n";
  // Each line is 29 bytes, so 58,000 bytes of plain ASCII come before the first accented letter.
  // Looking at the start of the file alone would not show that it is no UTF-8.
  for (int i = 0; i < 2000; ++i) late += "2024-01-15;Plain payee;-1,00\n";
  late += "2024-01-16;Caf\xE9 No\xEBl \x80;-3,50\n";
  for (const QByteArray& bytes :
       {QByteArray("Date;Payee;Amount\n2024-01-16;Caf\xE9 No\xEBl \x80;-3,50\n"), late}) {
    const QString path = Write(bytes);
    // No encoding and an unknown name must lead to the same fallback.
    for (const std::optional<QString>& encoding :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("no-such-encoding"))}) {
      const auto rows = ParseOk(path, Mapping(0, 1, 2), {.Delimiter = u';', .Encoding = encoding});
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.back().Payee, QStringLiteral("Café Noël €"));
      EXPECT_EQ(rows.back().Amount, Dec("-3.50"));
      // One line break belongs to the header, so the long file has 2002 breaks and 2001 rows. This
      // catches rows lost or delivered twice when the encoding turns out to be another one late in
      // the file.
      EXPECT_EQ(rows.size(), static_cast<std::size_t>(bytes.count('\n') - 1));
    }
  }
  // Valid UTF-8 stays UTF-8, even where its bytes would also read as Windows-1252.
  const QString utf8 =
      Write(QStringLiteral("Date,Payee,Amount\n2024-01-15,Café €,-3.50\n").toUtf8());
  EXPECT_EQ(ParseOk(utf8, Mapping(0, 1, 2))[0].Payee, QStringLiteral("Café €"));
  // The header reader needs the same fallback, or the column names would differ from what the rows
  // are decoded with.
  EXPECT_EQ(
      WaitFor(importer_.ReadHeadersAsync(Write("Caf\xE9,Amount\n"), {})).Value().Columns->front(),
      QStringLiteral("Café"));
}

TEST_F(CsvImporterTest, EveryLineEndingAcrossChunkBoundaries) {
  // Long enough to span several read chunks, with carriage returns that may end one chunk and
  // line feeds that start the next.
  QByteArray bytes = "Date,Payee,Amount\r\n";
  // The row count is what makes the file long enough for breaks to fall on chunk edges; a much
  // smaller number would still pass but would no longer test them.
  constexpr int kRows = 3000;
  for (int i = 1; i <= kRows; ++i) {
    // Endings rotate: row 1 has CR LF, row 2 LF, row 3 CR alone. A reader that ends a line at a
    // carriage return must remember it into the next chunk, or the line feed there would add a
    // blank row. Row 3000 ends in a lone carriage return, which must not add a row either.
    const char* ending = i % 3 == 0 ? "\r" : (i % 3 == 1 ? "\r\n" : "\n");
    bytes +=
        "2024-01-15,Payee number " + QByteArray::number(i) + ",-" + QByteArray::number(i) + ending;
  }
  const auto rows = ParseOk(Write(bytes), Mapping(0, 1, 2));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
  // Row i holds the amount -(i + 1), so a lost, doubled or cut line shows at its own position. The
  // checks are ASSERTs to stop at the first bad row instead of reporting thousands.
  for (int i = 0; i < kRows; ++i) {
    ASSERT_TRUE(rows[i].IsValid()) << i << rows[i].ToString().toStdString();
    ASSERT_EQ(rows[i].Amount, Decimal(-(i + 1)));
    ASSERT_EQ(rows[i].RowNumber, i + 1);
  }
  EXPECT_EQ(WaitFor(importer_.ReadHeadersAsync(Write(bytes), {})).Value().RowCount, kRows);
}

TEST_F(CsvImporterTest, FailuresCarryTheImportersCode) {
  // The file is missing here too, yet the mapping error is the one reported: the mapping is
  // checked before the file is opened.
  const auto invalid = WaitFor(importer_.ParseAllAsync(Path("missing.csv"), {}, {}));
  EXPECT_EQ(invalid.Error(), (Error{ErrorCode::CsvImporter, "Invalid column mapping"}));

  const auto missing = WaitFor(importer_.ParseAllAsync(Path("missing.csv"), Mapping(0, 1, 2), {}));
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Code, ErrorCode::CsvImporter);
  EXPECT_FALSE(missing.Error().Message.isEmpty());
  const auto missing_headers = WaitFor(importer_.ReadHeadersAsync(Path("missing.csv"), {}));
  // Both calls pass on the same message for a missing file, with no prefix of their own.
  EXPECT_EQ(missing_headers.Error().Message, missing.Error().Message);
}

TEST_F(CsvImporterTest, CancelledReadFailsWithoutRows) {
  const QString path = Write("Date,Payee,Amount\n2024-01-15,Coffee,-3.50\n");
  CancellationTokenSource source;
  // Cancelled before the call, so the outcome does not depend on timing.
  source.Cancel();
  const auto rows = WaitFor(importer_.ParseAllAsync(path, Mapping(0, 1, 2), {}, source.Token()));
  ASSERT_FALSE(rows.IsOk());
  // Cancellation is reported under the importer's own code, with a prefix that tells parsing from
  // reading headers.
  EXPECT_EQ(rows.Error(),
            (Error{ErrorCode::CsvImporter, "Failed to parse CSV: The operation was canceled."}));
  const auto headers = WaitFor(importer_.ReadHeadersAsync(path, {}, source.Token()));
  EXPECT_EQ(headers.Error().Message, "Failed to read CSV: The operation was canceled.");
}

// A mapping needs a date, a description and at least one source for the amount; an outflow column
// alone is enough.
TEST(CsvRecordsTest, MappingValidityAndTextForms) {
  EXPECT_FALSE(CsvColumnMapping{}.IsValid());
  EXPECT_TRUE(
      (CsvColumnMapping{.DateColumn = 0, .DescriptionColumn = 1, .OutflowColumn = 2}).IsValid());
  EXPECT_FALSE((CsvColumnMapping{.DateColumn = 0, .DescriptionColumn = 1}).IsValid());
  // The text form is compared exactly. In "Delimiter = ,," the first comma is the value and the
  // second separates the members, and an encoding that is not set prints as nothing.
  EXPECT_EQ(CsvParseOptions{}.ToString(),
            "CsvParseOptions { Delimiter = ,, HasHeaderRow = True, DateFormat = yyyy-MM-dd, "
            "Encoding =  }");
  EXPECT_TRUE(CsvColumnMapping{}.ToString().endsWith("InvertAmounts = False, IsValid = False }"));
  EXPECT_TRUE(CsvParsedRow{.Error = "x"}.ToString().endsWith("Error = x, IsValid = False }"));
}

}  // namespace csv_importer_test
}  // namespace quintavel
