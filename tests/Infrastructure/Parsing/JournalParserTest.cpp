/*
 * Feeds small journal texts to JournalParser and checks what comes back: records with their byte
 * offsets, lengths and line numbers, postings with their amount text, directives, lines reported
 * as not read, and ids. Most tests go through the helpers Parse, Records and ParseRecords, which
 * collect the results in text order under the file name "main.journal"; others call the parser's
 * line-level functions directly. Expected positions are worked out from the text itself, by hand
 * or with indexOf, so a change to a test text moves the numbers beside it. The last test sets the
 * parsed sums against those of an installed hledger. The tests share no state and may run in any
 * order.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <functional>
#include <map>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Support/TestPaths.h"

namespace quintavel {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints and not in the test's inner namespace. Without it a failed comparison of
// amounts would be much harder to read.
void PrintTo(const Money& money, std::ostream* out) {
  *out << money.Amount.ToString().toStdString() << ' ' << money.Commodity.Symbol.toStdString();
}
// ParseResult is a std::variant, and lookup also searches the namespaces of a variant's
// alternatives, which is how this overload is found from out here. GoogleTest uses it for the
// elements of a vector too, so a failed comparison of whole result lists shows each result as
// text.
void PrintTo(const ParseResult& result, std::ostream* out) { *out << ToText(result).toStdString(); }

namespace journal_parser_test {

using testing::TestDataPath;

// The number goes through Decimal::Parse, so "5.00" and "5" give the same value at different
// scales. The commodity is read as UTF-8 because some tests pass "€"; the number is plain ASCII,
// for which Latin-1 is enough. Leaving the commodity out means dollars.
Money M(const char* amount, const char* commodity = "$") {
  return Money(Decimal::Parse(QString::fromLatin1(amount)),
               Commodity(QString::fromUtf8(commodity)));
}

// The file name ends up in each record's SourceLocation and in each skipped line. Tests that check
// it rely on the default "main.journal", so changing the default breaks them.
std::vector<ParseResult> Parse(const QByteArray& text, const QString& file = "main.journal") {
  return JournalParser::ParseAll(text, file);
}

// Keeps the records in text order and drops every other result, so an index into this list is not
// an index into the results. A test that cares about comments, directives or skipped lines has to
// look at the results themselves.
std::vector<Record> Records(const std::vector<ParseResult>& results) {
  std::vector<Record> records;
  for (const ParseResult& result : results) {
    if (const auto* record = std::get_if<RecordParseResult>(&result)) {
      records.push_back(record->Record);
    }
  }
  return records;
}

// A skipped line leaves no trace here: a text whose only header has a bad date gives an empty
// list. This is why the tests assert the number of records before they index into them.
std::vector<Record> ParseRecords(const QByteArray& text) { return Records(Parse(text)); }

// The case of each result, in order ("Record", "Comment", ...), to check the order of results.
QStringList Kinds(const std::vector<ParseResult>& results) {
  // The names stand in the order of the variant's alternatives, because Kinds uses index() as the
  // subscript. An alternative added or moved in ParseResult needs the same change here; otherwise
  // results get the wrong name, or an index runs past the end of the array.
  static const char* const kNames[] = {"Record", "Account",   "Include", "Comment",
                                       "Price",  "Commodity", "Error",   "Skipped"};
  QStringList kinds;
  for (const ParseResult& result : results) kinds.append(kNames[result.index()]);
  return kinds;
}

// Gives a reference into the record's own posting list, so the record has to outlive its use. Call
// it on a named record, not on one taken from a temporary list.
const Posting& PostingAt(const Record& record, std::size_t index) {
  return record.Postings->at(index);
}

// ---- Offsets, lengths and line breaks ----

TEST(JournalParserTest, OffsetsAndLengthsCountTheBytesOfEveryKindOfLineBreak) {
  // Only the line break varies between the cases. Every expected number below is either
  // independent of it or written in terms of nl.size(), so one set of checks serves all three.
  struct Case {
    const char* name;
    QByteArray newline;
  };
  const Case cases[] = {{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray nl = c.newline;
    const QByteArray text = "2024-01-05 * Shop" + nl + "    Expenses:Food  $5.00" + nl +
                            "    Assets:Cash" + nl + nl + "2024-01-06 Next" + nl +
                            "    Assets:Cash  $1" + nl;
    const auto records = ParseRecords(text);
    ASSERT_EQ(records.size(), 2u);

    const SourceLocation& first = *records[0].Source;
    EXPECT_EQ(first.File, "main.journal");
    EXPECT_EQ(first.StartOffset, 0);
    EXPECT_EQ(first.StartLine, 1);
    // The three numbers are the header (17 bytes), the food line (24) and the cash line (15), each
    // followed by one line break. With "\n" that makes 59 bytes, with "\r\n" 62. The blank line
    // after the record is reported by FollowedByBlankLine and is not part of the length.
    EXPECT_EQ(first.Length, 17 + 24 + 15 + 3 * nl.size());
    // The column where the amount ends: 4 spaces, 13 for the account, 2 spaces and 5 for "$5.00".
    // The line break never counts, so the value is the same in all three cases.
    EXPECT_EQ(first.AmountColumn, 24);
    EXPECT_TRUE(first.FollowedByBlankLine);
    ASSERT_EQ(records[0].Postings->size(), 2u);
    EXPECT_EQ(PostingAt(records[0], 0).Amount, M("5.00"));
    // Reading alone leaves a missing amount absent. Here it is not filled in from the other
    // posting; that takes the InferAmounts option or a later call of WithInferredAmounts.
    EXPECT_EQ(PostingAt(records[0], 1).Amount, std::nullopt);
    EXPECT_EQ(records[0].Status, ClearedStatus::Cleared);

    const SourceLocation& second = *records[1].Source;
    EXPECT_EQ(second.StartOffset, text.indexOf("2024-01-06"));
    EXPECT_EQ(second.StartLine, 5);
    EXPECT_EQ(second.StartOffset + second.Length, text.size());
    // The last line's own break ends that line and does not begin an empty one, so a record at the
    // end of the text has no blank line after it.
    EXPECT_FALSE(second.FollowedByBlankLine);
  }
}

// Lines are looked for in blocks while no "\r" has come; the first one, past the first block,
// switches to the search that also ends lines at "\r\n" and at a lone "\r".
TEST(JournalParserTest, LineBreaksReadAlikeWhenCarriageReturnsBeginPartWay) {
  // The first line is 64 bytes before its break, and the first "\r" comes only in the second
  // record. That record ends its lines with "\r\n" and then with lone "\r", and the third uses
  // lone "\r" throughout, so offsets and line numbers have to carry over each change without a
  // jump.
  const QByteArray text =
      "2024-01-05 * A shop whose name takes more than one block of text\n"
      "    Expenses:Food  $5.00\n    Assets:Cash\n\n"
      "2024-01-06 Next\r\n    Assets:Cash  $1\r\n    Expenses:Food\r\r"
      "2024-01-07 Last\r    Assets:Cash  $2\r    Expenses:Food\r";
  const auto records = ParseRecords(text);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Source->StartLine, 1);
  EXPECT_EQ(records[0].Source->Length, text.indexOf("\n\n") + 1);

  const SourceLocation& second = *records[1].Source;
  EXPECT_EQ(second.StartOffset, text.indexOf("2024-01-06"));
  EXPECT_EQ(second.StartLine, 5);
  EXPECT_EQ(second.Length, 15 + 2 + 19 + 2 + 17 + 1);
  EXPECT_TRUE(second.FollowedByBlankLine);
  EXPECT_EQ(PostingAt(records[1], 0).Amount, M("1"));

  const SourceLocation& third = *records[2].Source;
  EXPECT_EQ(third.StartOffset, text.indexOf("2024-01-07"));
  EXPECT_EQ(third.StartLine, 9);
  EXPECT_EQ(third.StartOffset + third.Length, text.size());
  EXPECT_EQ(PostingAt(records[2], 0).Amount, M("2"));
}

// Offsets are sums of line sizes, so each byte of the text has to belong to exactly one line. Here
// 3 + 3 + 2 + 1 + 1 gives 10, the size of the text.
TEST(JournalParserTest, PhysicalLinesKeepTheirTerminatorBytes) {
  const auto lines = JournalParser::EnumeratePhysicalLines("a\r\nbb\rc\n\nd");
  ASSERT_EQ(lines.size(), 5u);
  const std::pair<const char*, qsizetype> expected[] = {
      {"a", 3}, {"bb", 3}, {"c", 2}, {"", 1}, {"d", 1}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Text leaves the terminator out while ByteCount takes it in: "a" with "\r\n" is one byte of
    // text and three bytes of line. The last line has no terminator, so for "d" both are 1.
    EXPECT_EQ(lines[i].Text, QByteArrayView(expected[i].first));
    EXPECT_EQ(lines[i].ByteCount, expected[i].second);
  }
  // A final line break gives no empty last line; "\r" then "\n" is one break.
  EXPECT_EQ(JournalParser::EnumeratePhysicalLines("x\n").size(), 1u);
  EXPECT_EQ(JournalParser::EnumeratePhysicalLines("x\r\n").size(), 1u);
  // The order matters: "\n" followed by "\r" is two breaks, so an empty second line follows "x".
  // Only "\r" directly before "\n" is joined with it.
  EXPECT_EQ(JournalParser::EnumeratePhysicalLines("x\n\r").size(), 2u);
  EXPECT_TRUE(JournalParser::EnumeratePhysicalLines("").empty());
}

TEST(JournalParserTest, TransactionEndedByTheNextHeaderOrTheEndOfTheText) {
  const QByteArray text =
      "2024-01-05 One\n"
      "    Assets:Cash  $1\n"
      "2024-01-06 Two\n"
      "    Assets:Cash  $2";  // no final line break
  const auto records = ParseRecords(text);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[0].Source->FollowedByBlankLine);
  // The record ends exactly where the next header begins, with no byte between them: 15 bytes for
  // the header line and 20 for the posting line put the second header at offset 35.
  EXPECT_EQ(records[0].Source->Length, text.indexOf("2024-01-06"));
  EXPECT_FALSE(records[1].Source->FollowedByBlankLine);
  // With no final break in the text the length must not count one. A length one too large would
  // reach past the end of the text when the record's block is cut out or replaced.
  EXPECT_EQ(records[1].Source->StartOffset + records[1].Source->Length, text.size());
  EXPECT_EQ(records[1].Source->StartLine, 3);
}

TEST(JournalParserTest, UtfEightByteOrderMarkIsSkippedAndNotCounted) {
  const QByteArray body = "2024-01-05 Shop\n    Assets:Cash  $1\n";
  const auto with_bom = ParseRecords("\xEF\xBB\xBF" + body);
  const auto without = ParseRecords(body);
  ASSERT_EQ(with_bom.size(), 1u);
  // Offsets start after the three bytes of the mark, so they are positions in the text without it.
  // Code that uses them on the raw bytes of a file has to strip or add the mark first.
  EXPECT_EQ(with_bom[0].Source->StartOffset, 0);
  EXPECT_EQ(with_bom[0].Source->Length, body.size());
  EXPECT_EQ(with_bom[0].Source, without[0].Source);
  EXPECT_EQ(with_bom[0].Id, without[0].Id);
  EXPECT_EQ(*with_bom[0].Postings, *without[0].Postings);
}

TEST(JournalParserTest, WideEncodingsWithAByteOrderMarkReadAsTheirUtfEightForm) {
  const QString text = QString::fromUtf8("2024-01-05 Caf\u00e9\n    Assets:Cash  \u20ac1\n");
  const auto expected = ParseRecords(text.toUtf8());
  // The mark of UTF-32LE, FF FE 00 00, begins with the whole mark of UTF-16LE, FF FE. Both are in
  // the list because a reader that asked for the shorter one first would take the 32-bit text for
  // a 16-bit one.
  for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE,
                              QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    // The encoder keeps state and writes its mark only at the start of its output, so each
    // encoding gets a new one. Without WriteBom the bytes would carry nothing that tells their
    // encoding.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encoder(text);
    const auto records = ParseRecords(bytes);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Payee, QString::fromUtf8("Caf\u00e9"));
    // Positions refer to the text converted to UTF-8, not to the wide bytes that were handed in.
    // The expected location therefore comes from parsing text.toUtf8().
    EXPECT_EQ(records[0].Source, expected[0].Source);
    EXPECT_EQ(PostingAt(records[0], 0).Amount, M("1", "\u20ac"));
  }
}

// In the text below, the literal is cut between "\xAC" and "5.00" because a hex escape takes every
// hex digit that follows it; joined, "\xAC5" would be a single escape too large for a char. The
// posting line is 35 bytes long but only 30 UTF-16 units, so a mix-up of the two counts shows.
TEST(JournalParserTest, OffsetsCountUtfEightBytesWhileAmountColumnsCountUtfSixteenUnits) {
  // "é" is 2 bytes and 1 unit; the coin is 4 bytes and 2 units.
  const QByteArray text =
      "2024-01-05 Caf\xC3\xA9\n"
      "    Expenses:\xC3\x89picerie\xF0\x9F\xAA\x99  \xE2\x82\xAC"
      "5.00\n"
      "    Assets:Cash\n"
      "\n"
      "2024-01-06 Next\n";
  const auto records = ParseRecords(text);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Source->Length, text.indexOf("\n\n") + 1);
  EXPECT_EQ(records[1].Source->StartOffset, text.indexOf("2024-01-06"));
  // 4 spaces + "Expenses:Épicerie" (17) + the coin (2) + 2 spaces + "€5.00" (5).
  EXPECT_EQ(records[0].Source->AmountColumn, 30);
  EXPECT_EQ(PostingAt(records[0], 0).Account.ToString(),
            QString::fromUtf8("Expenses:\xC3\x89picerie\xF0\x9F\xAA\x99"));
  EXPECT_EQ(PostingAt(records[0], 0).Amount, M("5.00", "\xE2\x82\xAC"));
}

TEST(JournalParserTest, InvalidUtfEightKeepsLaterOffsetsExactInTheRawBytes) {
  // Broken sequences: a lone continuation byte, a lead byte cut off by the line break, a lead
  // byte cut off by the end of a comment.
  const QByteArray text =
      "; bad \xFF\xFE bytes\n"
      "; cut \xE2\x82\n"
      "2024-01-05 Shop\n"
      "    ; note \xC3\r\n"
      "    Assets:Cash  $1\n"
      "\n"
      "2024-01-06 After \x80 shop\n"
      "    Assets:Cash  $2\n";
  const auto results = Parse(text);
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
  // without them each comma in the list would start a new macro argument. The same holds for the
  // other braced lists in these checks.
  EXPECT_EQ(Kinds(results), (QStringList{"Comment", "Comment", "Record", "Record"}));
  const auto records = Records(results);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Source->StartOffset, text.indexOf("2024-01-05"));
  // The comment line holds a lone \xC3, which is one byte in the text but becomes U+FFFD, three
  // bytes in UTF-8, once decoded. A length measured on the decoded text would be two bytes too
  // large, and every later offset would shift with it.
  EXPECT_EQ(records[0].Source->Length, text.indexOf("\n\n") + 1 - text.indexOf("2024-01-05"));
  EXPECT_EQ(records[0].Source->StartLine, 3);
  EXPECT_EQ(records[1].Source->StartOffset, text.indexOf("2024-01-06"));
  EXPECT_EQ(records[1].Source->StartOffset + records[1].Source->Length, text.size());
  EXPECT_EQ(records[1].Source->StartLine, 7);
  // A byte that cannot be decoded becomes one replacement character in the payee; the record
  // itself is still read. Only the text changes, not its position.
  EXPECT_EQ(records[1].Payee, QString("After \uFFFD shop"));
  EXPECT_EQ(PostingAt(records[1], 0).Amount, M("2"));
  // The first comment ends in ordinary text and the second in a sequence cut off by "\n". If the
  // decoder took that "\n" as part of the broken sequence, the two lines would run together and
  // the numbers after them would be off by one.
  EXPECT_EQ(std::get<CommentParseResult>(results[1]).LineNumber, 2);
}

// ---- Line classification ----

TEST(JournalParserTest, IndentedCommentLinesBelongToTheRecordOrThePostingBeforeThem) {
  const QByteArray text =
      "2024-01-05 Shop\n"
      "    ; about the shop\n"
      "\t; second record line\n"
      "    Expenses:Food  $5.00\n"
      "      ; about the food\n"
      "    Assets:Cash\n"
      "    ;about the cash\n"
      "\n"
      "    ; after the blank line\n";
  const auto results = Parse(text);
  EXPECT_EQ(Kinds(results), (QStringList{"Record", "Comment"}));
  const Record record = Records(results)[0];
  // These lines are kept raw, with their indentation and the ";" in place, so they can be written
  // back unchanged. A comment line before the first posting goes to the record, a later one to the
  // posting just above it, however deep it is indented.
  EXPECT_EQ(record.CommentLines(), (QStringList{"    ; about the shop", "\t; second record line"}));
  EXPECT_EQ(PostingAt(record, 0).CommentLines(), QStringList{"      ; about the food"});
  EXPECT_EQ(PostingAt(record, 1).CommentLines(), QStringList{"    ;about the cash"});
  EXPECT_EQ(record.Source->Length, text.indexOf("\n\n") + 1);
  // The blank line has closed the record, so this indented comment stands alone. Unlike the lines
  // kept in a record, its text comes without the ";" and the white space around it, and it carries
  // its line number.
  EXPECT_EQ(std::get<CommentParseResult>(results[1]),
            (CommentParseResult{"after the blank line", 9}));
}

TEST(JournalParserTest, LeftMarginLinesEndTheOpenTransaction) {
  // Any line starting at the left margin ends a transaction, so the record's text is exactly the
  // block a rewrite replaces: a comment between postings cuts the transaction, and the indented
  // line after it belongs to no record.
  const QByteArray text =
      "2024-01-05 Shop\n"
      "    Expenses:Food  $5.00\n"
      "; left-margin comment\n"
      "    Assets:Cash  $-5.00\n"
      "2024-01-06 Two\n"
      "    Assets:Cash  $1\n"
      "include other.journal\n"
      "2024-01-07 Three\n"
      "    Assets:Cash  $1\n"
      "account Assets:Cash\n"
      "# hash line\n"
      "2024-01-08 Four\n"
      "    Assets:Cash  $1\n"
      "# hash line\n";
  const auto results = Parse(text);
  // Seven results from fourteen lines: besides the postings, the two "# hash line" lines and the
  // indented cash line after the comment give none. A hash line still ends the open transaction,
  // which the length of the last record shows.
  EXPECT_EQ(Kinds(results),
            (QStringList{"Record", "Comment", "Record", "Include", "Record", "Account", "Record"}));
  const auto records = Records(results);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Postings->size(), 1u);
  EXPECT_FALSE(records[0].Source->FollowedByBlankLine);
  EXPECT_EQ(records[0].Source->Length, text.indexOf("; left") - 0);
  EXPECT_EQ(records[1].Source->Length, text.indexOf("include") - text.indexOf("2024-01-06"));
  EXPECT_EQ(records[2].Source->Length, text.indexOf("account") - text.indexOf("2024-01-07"));
  // The hash line occurs twice, and the first one stands before this record. indexOf would find
  // that one and give a negative length, so the last occurrence is looked for.
  EXPECT_EQ(records[3].Source->Length, text.lastIndexOf("# hash") - text.indexOf("2024-01-08"));
  EXPECT_EQ(std::get<CommentParseResult>(results[1]),
            (CommentParseResult{"left-margin comment", 3}));
}

TEST(JournalParserTest, UnknownLinesOutsideATransactionAreSkipped) {
  const QByteArray text =
      "# a hash comment\n"
      "    indented text\n"
      "  ;  indented comment  \n"
      "payee Shop\n";
  // Only the ";" line gives a result, trimmed and with its line number. The hash line, the loose
  // indented text and the "payee" line are passed over without even a Skipped result, unlike the
  // directives in the next test.
  EXPECT_EQ(Parse(text), (std::vector<ParseResult>{CommentParseResult{"indented comment", 3}}));
}

// What looks like journal content but is not read (or read only in part) is reported with its
// line, so a load never drops it silently; a comment block hides even dated lines.
TEST(JournalParserTest, ContentThatIsNotReadIsReportedWithItsLine) {
  const QByteArray text =
      "Y 2024\n"                             // 1
      "alias food=Expenses:Food\n"           // 2
      "~ monthly\n"                          // 3
      "    Expenses:Rent  $500\n"            // 4
      "    Assets:Cash\n"                    // 5
      "= Expenses:Food\n"                    // 6
      "    (Budget:Food)  *-1\n"             // 7
      "1/5 no year\n"                        // 8
      "2024-13-01 no such month\n"           // 9
      "    Expenses:Food  $1\n"              // 10
      "comment\n"                            // 11
      "2024-01-05 inside a comment block\n"  // 12
      "    Expenses:Food  $1\n"              // 13
      "end comment\n"                        // 14
      "2024-01-06 Shop\n"                    // 15
      "    Expenses:Food  5 ZZZ @ junk\n"    // 16
      "    Expenses:Tax  1.5.5 X\n"          // 17
      "    Assets:Cash  = $100\n";           // 18
  std::vector<std::pair<int, QString>> skipped;
  for (const ParseResult& result : Parse(text)) {
    if (const auto* line = std::get_if<SkippedParseResult>(&result)) {
      EXPECT_EQ(line->File, "main.journal");
      // LineNumber counts from 1 and split gives a list from 0, hence the minus one. Splitting at
      // "\n" works because this text has no other line break. The whole line is expected as
      // context, including its indentation.
      EXPECT_EQ(line->Context, QString::fromUtf8(text.split('\n')[line->LineNumber - 1]));
      skipped.emplace_back(line->LineNumber, line->Reason);
    }
  }
  EXPECT_EQ(skipped, (std::vector<std::pair<int, QString>>{
                         {1, "Directive not read"},
                         {2, "Directive not read"},
                         {3, "Periodic transaction not read"},
                         {6, "Automated transaction not read"},
                         {8, "Date not read"},
                         {9, "Date not read"},
                         {16, "Amount not read"},
                         {17, "Amount not read"},
                         {18, "Balance assignment not evaluated"},
                     }));
  const auto records = ParseRecords(text);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Payee, "Shop");
}

// Under a commodity directive, an amount whose number reads only in part in the declared form
// is an unread line, never a shorter amount (hledger refuses it too).
TEST(JournalParserTest, AnAmountThatReadsOnlyInPartInItsDeclaredFormIsNotRead) {
  const QByteArray text =
      "commodity $1,000.00\n"              // 1
      "commodity 1.000,00 EUR\n"           // 2
      "2024-01-06 Shop\n"                  // 3
      "    Expenses:Food  $-9.41,332\n"    // 4
      "    Expenses:Tax  1,5.5 EUR\n"      // 5
      "    Expenses:Fee  $1,234.50\n"      // 6
      "    Expenses:Gift  1.234,50 EUR\n"  // 7
      "    Assets:Cash\n";
  std::vector<std::pair<int, QString>> skipped;
  for (const ParseResult& result : Parse(text)) {
    if (const auto* line = std::get_if<SkippedParseResult>(&result)) {
      skipped.emplace_back(line->LineNumber, line->Reason);
    }
  }
  EXPECT_EQ(skipped,
            (std::vector<std::pair<int, QString>>{{4, "Amount not read"}, {5, "Amount not read"}}));
  const auto records = ParseRecords(text);
  ASSERT_EQ(records.size(), 1u);
  // The posting stays in the record without an amount instead of with a shortened -9.41. Its
  // neighbours keep their places, so the indexes 2 and 3 below still mean the fee and the gift.
  EXPECT_FALSE(records[0].Postings->at(0).Amount);
  EXPECT_EQ(records[0].Postings->at(2).Amount, M("1234.50", "$"));
  EXPECT_EQ(records[0].Postings->at(3).Amount, M("1234.50", "EUR"));
}

TEST(JournalParserTest, PostingsMayBeIndentedWithATabOrOneSpace) {
  // hledger and ledger read these as postings, so they are kept rather than dropped.
  const QByteArray text =
      "2024-01-05 Shop\n"
      "\tExpenses:Food\t$5.00\n"
      " Expenses:Drink  $1.00\n"
      "  Assets:Cash\n";
  const auto records = ParseRecords(text);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].Postings->size(), 3u);
  EXPECT_EQ(PostingAt(records[0], 0).Account, AccountPath("Expenses:Food"));
  EXPECT_EQ(PostingAt(records[0], 0).Amount, M("5.00"));
  EXPECT_EQ(records[0].Source->AmountColumn, 20);  // a tab counts as one unit
  EXPECT_EQ(PostingAt(records[0], 1).Amount, M("1.00"));
}

TEST(JournalParserTest, HeadersGiveDateStatusPayeeMemoAndComment) {
  // One header line and what each of its parts should give. The line is written without a break,
  // since the loop adds the break and a posting. A line needs at least 11 characters, because the
  // check of the secondary date looks at the character at index 10.
  struct Case {
    const char* line;
    QDate date;
    ClearedStatus status;
    const char* payee;
    const char* memo;
    std::optional<QString> comment;
    const char* secondary_date = "";
  };
  const QDate day(2024, 1, 5);
  const Case cases[] = {
      {"2024-01-05 Shop", day, ClearedStatus::Uncleared, "Shop", "", std::nullopt},
      {"2024/01/05 * Shop", day, ClearedStatus::Cleared, "Shop", "", std::nullopt},
      {"2024-01/05!Shop", day, ClearedStatus::Pending, "Shop", "", std::nullopt},
      {"2024-01-05 Shop | weekly  ; receipt", day, ClearedStatus::Uncleared, "Shop", "weekly",
       QString("receipt")},
      // The white space before ";" belongs to the pattern, so no "  ;" is left to find.
      {"2024-01-05  ; note", day, ClearedStatus::Uncleared, "; note", "", std::nullopt},
      {"2024-01-05 * ", day, ClearedStatus::Cleared, "", "", std::nullopt},
      {"2024-01-05 A|B | C ;x  ;  y ", day, ClearedStatus::Uncleared, "A|B", "C ;x", QString("y")},
      // Months and days of one digit, and "." between the parts, as hledger reads them.
      {"2010/1/1 Opening", QDate(2010, 1, 1), ClearedStatus::Uncleared, "Opening", "",
       std::nullopt},
      {"2024-3-5 * Shop", QDate(2024, 3, 5), ClearedStatus::Cleared, "Shop", "", std::nullopt},
      {"2024.12.1 Shop", QDate(2024, 12, 1), ClearedStatus::Uncleared, "Shop", "", std::nullopt},
      // hledger's secondary date, with or without its year, before the status mark.
      {"2024-01-05=2024-01-09 ! Shop", day, ClearedStatus::Pending, "Shop", "", std::nullopt,
       "2024-01-09"},
      {"2024-01-05=01-09 Shop", day, ClearedStatus::Uncleared, "Shop", "", std::nullopt, "01-09"},
      // An "=" that no date follows stays in the payee.
      {"2024-01-05 =Shop", day, ClearedStatus::Uncleared, "=Shop", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto records = ParseRecords(QByteArray(c.line) + "\n    Assets:Cash  $1\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Date, c.date);
    EXPECT_EQ(records[0].Status, c.status);
    EXPECT_EQ(records[0].Payee, c.payee);
    // A header without a memo gives an empty string, not an absent one, while a missing comment is
    // absent. The two are therefore expected in different ways: "" here and std::nullopt in the
    // next check.
    EXPECT_EQ(records[0].Memo(), std::optional<QString>(c.memo));
    EXPECT_EQ(records[0].Comment(), c.comment);
    const QString line(c.line);
    // A full date takes the characters 0 to 9 and "=" the one at 10, so the second date starts at
    // 11 and ends before the first space. For "2024-01-05=01-09 Shop" the space is at 16, which
    // gives the five characters "01-09". Where the character at 10 is not "=", this value is not
    // used and no second date is expected.
    const QString date2 = line.mid(11, line.indexOf(u' ') - 11);
    EXPECT_EQ(records[0].SecondaryDate().value_or(QString()), line[10] == u'=' ? date2 : QString());
  }
}

TEST(JournalParserTest, HeaderCommentGivesTagsAndAttachments) {
  const auto records =
      ParseRecords("2024-01-05 Shop  ; dinner, category:food, file:ab12cd.jpg\n  Assets:Cash\n");
  ASSERT_EQ(records.size(), 1u);
  // The text after ";" is taken apart three ways: "category:food" becomes a tag, "file:ab12cd.jpg"
  // becomes an attachment and not a tag, and what is left is the comment. The commas that
  // separated the parts go with them.
  EXPECT_EQ(records[0].Comment(), std::optional<QString>("dinner"));
  EXPECT_EQ(*records[0].OtherTags(), (std::vector<Tag>{{"category", "food"}}));
  EXPECT_EQ(*records[0].Attachments(), (std::vector<Attachment>{{"ab12cd.jpg"}}));
}

// Records whose headers go on alike after the payee share what was read from there, and a change
// to one of them (a comment line read, a new tag list) leaves the others as they were read.
TEST(JournalParserTest, RecordsWithOneHeaderTailShareItsTagsAndStayApart) {
  // The day of each record tells the loop below what to expect: all but days 9 and 11 have the
  // food tag, days 6, 10 and 11 have the memo, and days 5, 6, 7 and 10 have the comment "dinner".
  // A record added here needs those conditions checked again.
  auto records = ParseRecords(
      "2024-01-05 Shop  ; dinner, category:food\n  Assets:Cash\n"
      "2024-01-06 Shop | weekly  ; dinner, category:food\n  Assets:Cash\n"
      "2024-01-07 Shop  ; dinner, category:food\n  ; kept receipt\n  Assets:Cash\n"
      "2024-01-08 Shop  ; category:food\n  Assets:Cash\n"
      "2024-01-09 Shop\n  Assets:Cash\n"
      "2024-01-10 Market | weekly  ; dinner, category:food\n  Assets:Cash\n"
      "2024-01-11 Shop | weekly\n  Assets:Cash\n");
  ASSERT_EQ(records.size(), 7u);
  const std::vector<Tag> food{{"category", "food"}};
  for (const Record& record : records) {
    SCOPED_TRACE(qPrintable(record.Date.toString(Qt::ISODate)));
    const int day = record.Date.day();
    EXPECT_EQ(*record.OtherTags(), day == 9 || day == 11 ? std::vector<Tag>{} : food);
    EXPECT_EQ(record.Memo(), std::optional<QString>(day == 6 || day >= 10 ? "weekly" : ""));
    EXPECT_EQ(record.Comment(),
              day <= 7 || day == 10 ? std::optional<QString>("dinner") : std::nullopt);
    EXPECT_EQ(record.CommentLines(), day == 7 ? QStringList{"  ; kept receipt"} : QStringList());
  }
  // Compared without "*", so this is about the handles and not only about equal lists: records
  // with the same header tail hold the same tags. Days 5 and 7 match although one has a comment
  // line of its own; days 6 and 10 match although their payees differ.
  EXPECT_EQ(records[0].OtherTags(), records[2].OtherTags());
  EXPECT_EQ(records[1].OtherTags(), records[5].OtherTags());
  EXPECT_EQ(records[5].Payee, "Market");

  // Each edit below is made on a record whose tail is shared with another: records[0] shares with
  // records[2], and records[1] with records[5]. If a setter wrote into the shared part instead of
  // giving the record its own, the partner would change as well and the last checks would fail.
  records[0].SetOtherTags(std::make_shared<const std::vector<Tag>>(std::vector<Tag>{{"a", "b"}}));
  records[0].SetComment(QString("lunch"));
  records[1].SetMemo(QString("daily"));
  EXPECT_EQ(*records[2].OtherTags(), food);
  EXPECT_EQ(records[2].Comment(), std::optional<QString>("dinner"));
  EXPECT_EQ(records[5].Memo(), std::optional<QString>("weekly"));
}

// The records of one read keep their postings in memory they share (copying one touches one
// count for all), in chunks: a long list takes one of its own. A record kept after every other
// is dropped still holds what it read, and the memory goes with the last of them.
TEST(JournalParserTest, TheRecordsOfOneReadShareTheMemoryOfTheirPostings) {
  QByteArray text;
  for (int i = 0; i < 800; ++i) {
    text +=
        QStringLiteral("2024-01-01 Shop %1\n  Expenses:Food  $%1\n  Assets:Cash\n").arg(i).toUtf8();
    // The two odd records come in the middle, so ordinary ones are read before and after them.
    // Records 0 to 400 precede them, "Header only" is record 401 and "Split" is record 402, the
    // index used further down; 800 + 2 gives the 802 records expected.
    if (i == 400) {
      text += "2024-01-02 Header only\n";
      text += "2024-01-03 Split\n";
      for (int k = 0; k < 600; ++k)
        text += QStringLiteral("  Expenses:Part%1  $1\n").arg(k).toUtf8();
      text += "  Assets:Cash\n";
    }
  }
  std::vector<Record> records = ParseRecords(text);
  ASSERT_EQ(records.size(), 802U);
  const PostingListOwner* owner = records.front().Postings.Owner();
  ASSERT_NE(owner, nullptr);
  for (const Record& record : records) {
    SCOPED_TRACE(record.Payee.toStdString());
    if (record.Payee == "Header only") {
      // A record without postings equals a default PostingList. It also holds no share in the
      // owner, which is why the count below is one less than the number of records.
      EXPECT_EQ(record.Postings, PostingList());
    } else {
      // This also covers the "Split" record with its 601 postings: a list with a chunk of its own
      // still belongs to the same owner as the short ones.
      EXPECT_EQ(record.Postings.Owner(), owner);
    }
  }
  // Only the records hold it once the read is over.
  EXPECT_EQ(owner->RefCount(), records.size() - 1);

  // The two copies are made before clear(), and each adds one to the owner's count. After the
  // clear they are the only holders, hence 2, and the checks that follow read postings through
  // memory that no other record holds any more.
  const Record split = records[402];
  const Record last = records.back();
  records.clear();
  EXPECT_EQ(owner->RefCount(), 2U);
  ASSERT_EQ(split.Postings->size(), 601U);
  EXPECT_EQ(split.Postings->at(599).Account.Text(), "Expenses:Part599");
  EXPECT_EQ(split.Postings->back().Account.Text(), "Assets:Cash");
  EXPECT_EQ(last.Payee, "Shop 799");
  EXPECT_EQ(PostingAt(last, 0).Amount, M("799"));
}

TEST(JournalParserTest, InvalidDateOpensNoTransactionAndItsPostingsVanish) {
  const QByteArray text =
      "2024-01-04 Before\n"
      "    Assets:Cash  $1\n"
      "2024-02-30 Shop\n"
      "    Expenses:Food  $5.00\n"
      "    Assets:Cash\n"
      "\n"
      "2024-01-06 After\n";
  const auto results = Parse(text);
  // The line with 30 February is reported, and its two postings go with it. They must not attach
  // to "Before", the last record opened; the length check below makes sure that record ends where
  // the bad line begins.
  ASSERT_EQ(Kinds(results), (QStringList{"Record", "Skipped", "Record"}));
  const auto records = Records(results);
  EXPECT_EQ(records[0].Payee, "Before");
  EXPECT_EQ(records[0].Source->Length, text.indexOf("2024-02-30"));
  EXPECT_EQ(records[1].Payee, "After");
}

// ---- Posting lines ----

// The amount text is kept as written beside what was read from it, so a rewrite can put back
// what it does not change; text that does not read is marked, and the amount stays absent.
TEST(JournalParserTest, PostingsKeepTheirAmountTextAsWritten) {
  // The two flags are independent. "5 ZZZ @ junk" has both: the amount reads, the price does not.
  // "==* 0" has neither: it is an assertion without an amount, which is not counted as unread
  // text. "(5 * 2)" does not read at all, so only unread is set.
  struct Case {
    const char* line;
    const char* text;
    bool read;
    bool unread;
  };
  const Case cases[] = {
      {"    Expenses:Food  5.00€  ; lunch", "5.00€", true, false},
      {"    Expenses:Food  £5.00", "£5.00", true, false},
      {"    Expenses:Food  10 \"S&P 500\" @ $5.00", "10 \"S&P 500\" @ $5.00", true, false},
      {"    Assets:Cash  $1,000 = $1,500", "$1,000 = $1,500", true, false},
      {"    Assets:Cash  ==* 0", "==* 0", false, false},
      {"    Expenses:Food  5 ZZZ @ junk", "5 ZZZ @ junk", true, true},
      {"    Expenses:Food  (5 * 2)", "(5 * 2)", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = JournalParser::ParsePostingWithColumn(QString::fromUtf8(c.line));
    ASSERT_TRUE(parsed.Posting);
    // Written is set as soon as there is text in the amount's place, whether or not it reads. The
    // check after the loop is the other side: a line with only an account has nothing to keep.
    ASSERT_TRUE(parsed.Posting->Written);
    EXPECT_EQ(parsed.Posting->WrittenText(), QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.Posting->Amount.has_value(), c.read);
    EXPECT_EQ(parsed.Posting->HasUnreadAmount(), c.unread);
    EXPECT_TRUE(parsed.Posting->KeepsWrittenAmount());
  }
  EXPECT_FALSE(JournalParser::ParsePostingWithColumn(u"    Assets:Cash").Posting->Written);
}

// The written text is put back only while every part read from it is unchanged: an equal value
// keeps it, a change to any of amount, price, cost or assertion drops it.
TEST(JournalParserTest, WrittenAmountTextIsKeptOnlyWhileWhatWasReadIsUnchanged) {
  // The line carries all four parts that can be changed later: amount, cost with a date, price and
  // assertion. The assertion below makes sure each one was read, since otherwise a case that
  // removes a part would change nothing.
  const auto parsed = JournalParser::ParsePostingWithColumn(
      u"    Assets:Stock  10 ABC {$5.00, 2024-01-02} @ $5.50 = 20 ABC");
  ASSERT_TRUE(parsed.Posting);
  const Posting read = *parsed.Posting;
  ASSERT_TRUE(read.Price() && read.Cost() && read.BalanceAssertion());
  EXPECT_TRUE(read.KeepsWrittenAmount());

  struct Case {
    const char* name;
    std::function<void(Posting&)> edit;
    bool keeps;
  };
  // Each edit works on a fresh copy, so the cases do not build on each other. Values are compared,
  // not their spelling: 10.000 equals 10 and 5.5 equals 5.50. A comment is not part of the amount
  // text, so adding one keeps it.
  const Case cases[] = {
      {"same amount at another scale", [](Posting& p) { p.Amount = M("10.000", "ABC"); }, true},
      {"equal price built anew",
       [](Posting& p) {
         p.SetPrice(PostingPrice{M("5.5"), false});
       },
       true},
      {"comment added", [](Posting& p) { p.SetComment(QString("note")); }, true},
      {"amount", [](Posting& p) { p.Amount = M("11", "ABC"); }, false},
      {"amount's commodity", [](Posting& p) { p.Amount = M("10", "XYZ"); }, false},
      {"amount removed", [](Posting& p) { p.Amount.reset(); }, false},
      {"inferred in place of written", [](Posting& p) { p.SetInferred(true); }, false},
      {"price",
       [](Posting& p) {
         p.SetPrice(PostingPrice{M("5.51"), false});
       },
       false},
      {"price made total",
       [](Posting& p) {
         p.SetPrice(PostingPrice{M("5.50"), true});
       },
       false},
      {"price removed", [](Posting& p) { p.SetPrice(std::nullopt); }, false},
      {"cost",
       [](Posting& p) {
         p.SetCost(CostBasis{M("5.01"), false, QDate(2024, 1, 2)});
       },
       false},
      {"cost's date",
       [](Posting& p) {
         p.SetCost(CostBasis{M("5.00"), false, QDate(2024, 1, 3)});
       },
       false},
      {"assertion", [](Posting& p) { p.SetBalanceAssertion(QString("= 21 ABC")); }, false},
      {"assertion removed", [](Posting& p) { p.SetBalanceAssertion(std::nullopt); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Posting edited = read;
    c.edit(edited);
    EXPECT_EQ(edited.KeepsWrittenAmount(), c.keeps);
  }
}

// An amount in the form the program writes keeps no copy of its text: the text is spelled again
// from the amount, and must come out as it was read. Any other form is kept as written.
TEST(JournalParserTest, AmountsInTheWrittenFormAreSpelledAgainAndOthersKeptAsWritten) {
  struct Case {
    const char* text;
    bool spelled;
    bool decimal_comma = false;
  };
  const Case cases[] = {
      {"$1,234.50", true},
      {"$-4,547.71", true},
      {"12.00 EUR", true},
      {"-0.12345 BTC", true},
      {"1.234,50 EUR", true, true},
      {"10.00 \"S&P 500\"", true},
      {"$0.00", true},
      {"1.234,50 EUR", false},      // a decimal comma the journal does not declare
      {"$1234.50", false},          // no digit groups
      {"-$5.00", false},            // sign before the symbol
      {"$5", false},                // fewer than two decimals
      {"$30.520", false},           // a trailing zero beyond two decimals
      {"$-0.00", false},            // a negative zero
      {"12.00EUR", false},          // no blank before the code
      {"EUR 12.00", false},         // a code before the number
      {"$5.00 @ 1.10 EUR", false},  // a price
      {"$5.00 = $10.00", false},    // a balance assertion
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    // The table is new for each case and is keyed by commodity symbol. That makes "1.234,50 EUR"
    // spelled when EUR is declared with a comma and kept as written when it is not, though the
    // amount reads in both cases.
    JournalParser::DecimalMarks marks;
    if (c.decimal_comma) marks.insert(QStringLiteral("EUR"), u',');
    const auto parsed =
        JournalParser::ParsePostingWithColumn(QStringLiteral("    Assets:Cash  ") + text, marks);
    ASSERT_TRUE(parsed.Posting && parsed.Posting->Amount);
    const Posting& posting = *parsed.Posting;
    EXPECT_EQ(posting.Written.IsSpelled(), c.spelled);
    EXPECT_TRUE(posting.KeepsWrittenAmount());
    EXPECT_EQ(posting.WrittenText(), text);
    // What is written out must be the text as read, for spelled and kept amounts alike. The
    // position argument does not move the sign of "$1,234.50" either: the dollar sign stays in
    // front. With 0 as the column, two spaces separate the account from the amount.
    EXPECT_EQ(JournalSerializer::SerializePosting(posting, 0, SymbolPosition::After, {}),
              QStringLiteral("Assets:Cash  ") + text);
    // A copy and a copy's copy share the text and keep it after the original is gone.
    std::optional<Posting> first = posting;
    const Posting second = *first;
    first.reset();
    EXPECT_EQ(second.WrittenText(), text);
  }
}

// A spelled text stands for what was read just as a kept one does: an equal amount at another
// scale keeps it, any other amount or commodity drops it.
TEST(JournalParserTest, ASpelledAmountIsKeptOnlyWhileTheAmountReadIsUnchanged) {
  const Posting read =
      *JournalParser::ParsePostingWithColumn(u"    Assets:Cash  $1,234.50").Posting;
  ASSERT_TRUE(read.Written.IsSpelled());
  struct Case {
    const char* name;
    std::optional<Money> amount;
    bool inferred;
    bool keeps;
  };
  // "$1,234.50" is not stored here, so whether it still holds is judged from the amount. 1234.500
  // is the same value and keeps it. "USD" is another commodity than "$", and an amount marked as
  // inferred was not written by anyone, so the text is dropped even though the value is equal.
  const Case cases[] = {
      {"same amount at another scale", M("1234.500"), false, true},
      {"amount", M("1234.51"), false, false},
      {"sign", M("-1234.50"), false, false},
      {"commodity", M("1234.50", "USD"), false, false},
      {"amount removed", std::nullopt, false, false},
      {"inferred in place of written", M("1234.50"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Posting edited = read;
    edited.Amount = c.amount;
    edited.SetInferred(c.inferred);
    EXPECT_EQ(edited.KeepsWrittenAmount(), c.keeps);
    // The text is asked for only where it still stands for the amount. It must come out with two
    // decimals and the digit group as read, although the edited amount has three decimals.
    if (c.keeps) {
      EXPECT_EQ(edited.WrittenText(), QStringLiteral("$1,234.50"));
    }
  }
}

TEST(JournalParserTest, PostingLinesGiveAccountAmountCommentAndColumn) {
  // One posting line and its parts. The column is where the amount ends, counted from the start of
  // the line, and 0 means that no amount was read. For "    * Expenses:Fun  $12.50" it is 4 + 2 +
  // 12 + 2 + 6 = 26, so the status mark counts. The last two fields default to absent, so shorter
  // rows stay valid.
  struct Case {
    const char* line;
    const char* account;
    std::optional<Money> amount;
    std::optional<QString> comment;
    int column;
    std::optional<QString> assertion = std::nullopt;
    std::optional<QString> mark = std::nullopt;
  };
  const Case cases[] = {
      {"    Expenses:Food  $5.00", "Expenses:Food", M("5.00"), std::nullopt, 24},
      {"    Expenses:Food                       $5.00", "Expenses:Food", M("5.00"), std::nullopt,
       45},
      {"    Expenses:Food  -5 EUR  ; lunch", "Expenses:Food", M("-5", "EUR"), QString("lunch"), 25},
      // One space before ";" is enough to start a comment.
      {"    Expenses:Food  $12.50 ; lunch", "Expenses:Food", M("12.50"), QString("lunch"), 25},
      // Two spaces inside a comment no longer cut it: the whole text after ";" is kept.
      {"    Expenses:Food  $5.00  ; lunch  with Ann", "Expenses:Food", M("5.00"),
       QString("lunch  with Ann"), 24},
      {"    Expenses:Food  ; no amount", "Expenses:Food", std::nullopt, QString("no amount"), 0},
      {"    Expenses:Food;not a comment  $1", "Expenses:Food;not a comment", M("1"), std::nullopt,
       35},
      // Without two spaces or a tab the text stays in the account name, as hledger reads it.
      {"    Expenses:Food ; lunch", "Expenses:Food ; lunch", std::nullopt, std::nullopt, 0},
      {"\tExpenses:Food\t$5.00\t; tabbed", "Expenses:Food", M("5.00"), QString("tabbed"), 20},
      {"    Expenses:Food  five dollars", "Expenses:Food", std::nullopt, std::nullopt, 0},
      // The first column that reads is the amount; text after it is ignored.
      {"    Expenses:Food  $5.00  extra", "Expenses:Food", M("5.00"), std::nullopt, 24},
      {"    Expenses:Food  $1,234.50", "Expenses:Food", M("1234.50"), std::nullopt, 28},
      {"    Expenses:Food  ;", "Expenses:Food", std::nullopt, std::nullopt, 0},
      // The column is where the amount itself ends: assertions, costs and prices written after it
      // do not count, so a rewrite keeps the amount where it was.
      {"    Assets:Cash  $5.00 = $40.00", "Assets:Cash", M("5.00"), std::nullopt, 22,
       QString("= $40.00")},
      {"    Assets:Cash  $5.00  == 5 EUR  ; checked", "Assets:Cash", M("5.00"), QString("checked"),
       22, QString("== 5 EUR")},
      {"    Assets:Stock  10 ABC =* 10 ABC", "Assets:Stock", M("10", "ABC"), std::nullopt, 24,
       QString("=* 10 ABC")},
      {"    Assets:Cash  = $40.00", "Assets:Cash", std::nullopt, std::nullopt, 0,
       QString("= $40.00")},
      {"    Assets:Cash\t==* $0", "Assets:Cash", std::nullopt, std::nullopt, 0, QString("==* $0")},
      // A posting's own status mark stands before its account, with or without space after it.
      {"    * Expenses:Fun  $12.50", "Expenses:Fun", M("12.50"), std::nullopt, 26, std::nullopt,
       QString("*")},
      {"    !\tAssets:Cash  $-1", "Assets:Cash", M("-1"), std::nullopt, 22, std::nullopt,
       QString("!")},
      {"    *Expenses:Fun  $1", "Expenses:Fun", M("1"), std::nullopt, 21, std::nullopt,
       QString("*")},
      {"    Expenses:Fun*  $1", "Expenses:Fun*", M("1"), std::nullopt, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = JournalParser::ParsePostingWithColumn(QString::fromUtf8(c.line));
    ASSERT_TRUE(parsed.Posting.has_value());
    const Posting& posting = *parsed.Posting;
    EXPECT_EQ(posting.Account, AccountPath(c.account));
    EXPECT_EQ(posting.Amount, c.amount);
    EXPECT_EQ(posting.Comment(), c.comment);
    EXPECT_EQ(parsed.Column, c.column);
    EXPECT_EQ(posting.BalanceAssertion(), c.assertion);
    EXPECT_EQ(posting.StatusMark(), c.mark);
    // Holds for the lines without an amount too: one line alone says nothing about the rest of its
    // record, so here the amount is just absent and never marked as worked out.
    EXPECT_FALSE(posting.IsInferred());
  }
}

// A line of nothing but white space gives an empty Posting and no error, so a caller has to test
// it before use.
TEST(JournalParserTest, PostingWithoutAccountTextIsNoPosting) {
  EXPECT_FALSE(JournalParser::ParsePostingWithColumn(u"").Posting.has_value());
  EXPECT_FALSE(JournalParser::ParsePostingWithColumn(u"  \t ").Posting.has_value());
}

TEST(JournalParserTest, VirtualAccountsAndImportTags) {
  const auto virtual_posting =
      JournalParser::ParsePostingWithColumn(u"    [Budget:Food]  $5  ; weekly, import:a1b2");
  ASSERT_TRUE(virtual_posting.Posting);
  EXPECT_TRUE(virtual_posting.Posting->Account.IsVirtual());
  // The brackets mark the account as virtual and come back in its text form. The comment is left
  // with "weekly" alone, because the import tag is moved out of it together with its comma.
  EXPECT_EQ(virtual_posting.Posting->Account.ToString(), "[Budget:Food]");
  EXPECT_EQ(virtual_posting.Posting->Comment(), std::optional<QString>("weekly"));
  EXPECT_EQ(virtual_posting.Posting->ImportTag(), std::optional<QString>("a1b2"));
}

TEST(JournalParserTest, AmountsWithCostsAndPrices) {
  struct Case {
    const char* text;
    Money amount;
    std::optional<PostingPrice> price;
    std::optional<CostBasis> cost;
  };
  // In a price, the flag is true for "@@", a total, and false for "@", a price per unit; in a cost
  // it is true for double braces. Parts inside the braces may come in any order, and with two
  // dates the last one counts: {2024-01-01, $10, 2024-02-01} gives 1 February. Empty braces give
  // no cost.
  const Case cases[] = {
      {"10 ABC {$150.00, 2024-01-15} @ $155.00", M("10", "ABC"), PostingPrice{M("155.00"), false},
       CostBasis{M("150.00"), false, QDate(2024, 1, 15)}},
      {"2 EUR @@ $2.20", M("2", "EUR"), PostingPrice{M("2.20"), true}, std::nullopt},
      {"5 ABC {{$1,500.00, 2024/01/15}}", M("5", "ABC"), std::nullopt,
       CostBasis{M("1500.00"), true, QDate(2024, 1, 15)}},
      {"5 ABC {=$10}", M("5", "ABC"), std::nullopt, CostBasis{M("10"), false, std::nullopt}},
      {"5 ABC {2024-01-01, $10, 2024-02-01}", M("5", "ABC"), std::nullopt,
       CostBasis{M("10"), false, QDate(2024, 2, 1)}},
      // A cost or price that does not read is dropped with its text.
      {"5 ABC {junk} @ nothing", M("5", "ABC"), std::nullopt, std::nullopt},
      {"5 ABC {}", M("5", "ABC"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parts = JournalParser::TryParseAmount(QString::fromUtf8(c.text));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->Amount, c.amount);
    EXPECT_EQ(parts->Price, c.price);
    EXPECT_EQ(parts->Cost, c.cost);
  }
  // The function takes the amount's text alone. A trailing comment makes the whole text unreadable
  // rather than being ignored, so the caller has to cut it off first.
  EXPECT_FALSE(JournalParser::TryParseAmount(u"$12.50 ; lunch").has_value());
}

TEST(JournalParserTest, BalanceAssertionIsCutAtTheFirstEqualsSignAfterWhiteSpace) {
  struct Case {
    const char* text;
    const char* remaining;
    std::optional<QString> assertion;
  };
  // White space or the start of the text must come before the sign, so "$5=$5" is left whole. A
  // sign inside braces belongs to the cost even with a space before it: "5 ABC { =$10 } = 5 ABC"
  // is cut at the second one. The white space before the cut is dropped from what remains, and a
  // lone "=" still counts as an assertion.
  const Case cases[] = {
      {"2 EUR @@ $2.20 = $40.00", "2 EUR @@ $2.20", QString("= $40.00")},
      {"$5 == $5", "$5", QString("== $5")},
      {"$5 ==* $5", "$5", QString("==* $5")},
      {"$5 =", "$5", QString("=")},
      {"= $40", "", QString("= $40")},
      {"5 ABC {=$10}", "5 ABC {=$10}", std::nullopt},
      {"5 ABC { =$10 } = 5 ABC", "5 ABC { =$10 }", QString("= 5 ABC")},
      {"$5=$5", "$5=$5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The split views the text: it lives as long as the split is read.
    const QString text = QString::fromUtf8(c.text);
    const auto split = JournalParser::StripBalanceAssertion(text);
    EXPECT_EQ(split.Remaining.toString(), c.remaining);
    EXPECT_EQ(split.Assertion, c.assertion);
  }
}

TEST(JournalParserTest, ImportTagIsTakenOutOfThePostingComment) {
  struct Case {
    const char* comment;
    std::optional<QString> rest;
    std::optional<QString> tag;
  };
  // Only the tag's own text is removed: in the middle this leaves "a, , b", while a separator left
  // at either end is trimmed. The name must be a whole lower-case word with its value right after
  // the colon, so "reimport:x", "Import:x" and "import: x" stay in the comment. If nothing is
  // left, the comment is absent, not empty.
  const Case cases[] = {
      {"weekly, import:a1b2", QString("weekly"), QString("a1b2")},
      {"import:a1b2", std::nullopt, QString("a1b2")},
      {"import:a1b2, weekly", QString("weekly"), QString("a1b2")},
      {"a, import:x, b", QString("a, , b"), QString("x")},
      {"reimport:x", QString("reimport:x"), std::nullopt},
      {"Import:x", QString("Import:x"), std::nullopt},
      {"import: x", QString("import: x"), std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const auto split = JournalParser::ExtractPostingId(QString::fromUtf8(c.comment));
    EXPECT_EQ(split.Comment, c.rest);
    EXPECT_EQ(split.ImportTag, c.tag);
  }
}

// ---- Directives ----

TEST(JournalParserTest, TypeTagsNameAccountTypes) {
  struct Case {
    const char* comment;
    std::optional<AccountType> type;
  };
  // Case and spaces around the colon do not matter, but the value must match a whole known word:
  // "type:A2" is not "A", and "assets" is refused while "expenses" and "Revenues" are accepted. A
  // tag with an unknown value does not end the search, so "type:A2, type:L" gives a liability.
  const Case cases[] = {
      {"type:A", AccountType::Asset()},
      {"type: asset", AccountType::Asset()},
      {"TYPE : L", AccountType::Liability()},
      {"type:liability", AccountType::Liability()},
      {"type:E", AccountType::Equity()},
      {"note, type:equity", AccountType::Equity()},
      {"type:R", AccountType::Income()},
      {"type:Revenues", AccountType::Income()},
      {"type:income", AccountType::Income()},
      {"type:X", AccountType::Expense()},
      {"type:expenses", AccountType::Expense()},
      {"type:assets", std::nullopt},
      {"type:liabilities", std::nullopt},
      {"type:budget", std::nullopt},
      {"subtype:A", std::nullopt},
      {"type:A2", std::nullopt},
      {"type:A2, type:L", AccountType::Liability()},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(JournalParser::ParseTypeTag(QString::fromUtf8(c.comment)), c.type);
  }
}

TEST(JournalParserTest, DirectivesGiveAccountsIncludesPricesAndCommodities) {
  const QByteArray text =
      "account Assets:Checking  ; type:L\n"
      "ACCOUNT Expenses:Food\n"
      "account [Budget:Food]\n"
      "include   2024.journal  \n"
      "P 2024-01-05 EUR 1.10 USD\n"
      "P 2024/01/06 EUR $1.11\n"
      "P 2024-01-05 EUR 1.10\n"
      "P 2024-13-05 EUR 1.10 USD\n"
      "commodity USD\n"
      "commodity $1,000.00\n"
      "Commodity 1.000,00 EUR\n"
      "includes.journal\n";
  Account checking{AccountPath("Assets:Checking"), AccountType::Liability()};
  Account food{AccountPath("Expenses:Food")};
  Account budget{AccountPath("Budget:Food", true)};
  // Nine results from twelve lines. The price without a second commodity, the one dated in month
  // 13 and "includes.journal", which only begins like a directive, give nothing. Directive names
  // are read in any case. "commodity USD" has no sample number, so it gives 0 decimals and no
  // decimal mark.
  const std::vector<ParseResult> expected = {
      AccountParseResult{checking},
      AccountParseResult{food},
      AccountParseResult{budget},
      IncludeParseResult{"2024.journal"},
      PriceParseResult{Price{QDate(2024, 1, 5), "EUR", "USD", Decimal::Parse(u"1.10")}},
      PriceParseResult{Price{QDate(2024, 1, 6), "EUR", "$", Decimal::Parse(u"1.11")}},
      CommodityParseResult{"USD", 0},
      CommodityParseResult{"$", 2, QChar(u'.')},
      CommodityParseResult{"EUR", 2, QChar(u',')},
  };
  EXPECT_EQ(Parse(text), expected);
}

TEST(JournalParserTest, CommodityDirectiveWithDecimalCommaSetsHowThatCommodityReads) {
  const QByteArray postings =
      "2024-01-05 Shop\n"
      "    Expenses:Food  1.234,56 EUR @ $1,10\n"
      "    Expenses:Fees  EUR 2,50\n"
      "    Expenses:Other  $1,234.50\n"
      "    Assets:Cash\n"
      "P 2024-01-06 USD 0,91 EUR\n";
  // The directive comes first because it applies to the lines after it. The same postings are read
  // again further down without it, so the two readings can be compared.
  const auto declared = Parse("commodity 1.000,00 EUR\n" + postings);
  const auto records = Records(declared);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(PostingAt(records[0], 0).Amount, M("1234.56", "EUR"));
  // The price is in dollars, which have no directive: Money's own rules.
  EXPECT_EQ(PostingAt(records[0], 0).Price(), (PostingPrice{M("1.10"), false}));
  EXPECT_EQ(PostingAt(records[0], 1).Amount, M("2.50", "EUR"));
  EXPECT_EQ(PostingAt(records[0], 2).Amount, M("1234.50"));
  // The mark that counts is that of the commodity the rate is given in: "0,91 EUR" follows the EUR
  // directive although the line prices USD. The price line is the last of the text, so its result
  // is the last one.
  EXPECT_EQ(std::get<PriceParseResult>(declared.back()).Price.Rate, Decimal::Parse(u"0.91"));

  // Without the directive the last of "." and "," is the decimal mark, as hledger reads it.
  const auto undeclared = Records(Parse(postings));
  EXPECT_EQ(PostingAt(undeclared[0], 0).Amount, M("1234.56", "EUR"));

  // A number needing the declared form to read at all.
  const auto big = Records(
      Parse("commodity 1.000,00 EUR\n2024-01-05 Shop\n    Expenses:Food  1.234.567,89 EUR\n"));
  // With two "." signs and one ",", the dots can only be digit groups and the comma the decimal
  // mark, as EUR was declared. The two groups make the number 1234567.89.
  EXPECT_EQ(PostingAt(big[0], 0).Amount, M("1234567.89", "EUR"));
}

TEST(JournalParserTest, CountDecimalsCountsDigitsAfterTheFirstDot) {
  // It looks for the first "." whatever that sign means: in "1.000,00 EUR" it counts the three
  // digits of the group. The directive test expects 2 decimals for that same text, so a number
  // with a decimal comma needs more than this count. Counting stops at the first character that is
  // not a digit.
  const std::pair<const char*, int> cases[] = {
      {"$1,000.00", 2}, {"1.000,00 EUR", 3}, {"USD", 0}, {"1. EUR", 0}, {"0.12345 BTC", 5}};
  for (const auto& [text, count] : cases) {
    EXPECT_EQ(JournalParser::CountDecimals(QString::fromUtf8(text)), count) << text;
  }
}

// ---- Content keys and ids ----

TEST(JournalParserTest, ContentKeyHoldsDateTextAndEachPostingsAccountAndAmount) {
  // The postings are handed over beside the record, whose own list stays empty here; the key is
  // built from those passed in.
  Record record;
  record.Date = QDate(2024, 1, 5);
  record.Payee = "Shop";
  record.SetMemo(QString("weekly"));
  std::vector<Posting> postings = {
      Posting{.Account = AccountPath("Expenses:Food"), .Amount = M("5.00")},
      Posting{.Account = AccountPath("Assets:Cash"), .Amount = M("-1234567.5", "EUR")},
      Posting{.Account = AccountPath("[Budget:Food]"), .Amount = M("1.123456785", "BTC")},
      Posting{.Account = AccountPath("Assets:X"), .Amount = M("-0.000000005", "")},
      Posting{.Account = AccountPath("Assets:Cash")},
  };
  // Numbers lose trailing zeros (5.00 becomes 5) and are rounded to 8 decimals, halves away from
  // zero: 1.123456785 ends in 79 and -0.000000005 becomes -0.00000001. An empty symbol still
  // leaves its space, and a posting without an amount ends at the colon. Ids are made from this
  // text, so any change to its form changes the ids of existing records.
  EXPECT_EQ(JournalParser::BuildContentKey(record, postings),
            "2024-01-05|Shop|weekly|Expenses:Food:5 $|Assets:Cash:-1234567.5 EUR"
            "|[Budget:Food]:1.12345679 BTC|Assets:X:-0.00000001 |Assets:Cash:");
}

TEST(JournalParserTest, IdenticalTransactionsGetOccurrenceIdsPerFile) {
  const QByteArray block =
      "2024-01-05 * Shop  ; note\n"
      "    Expenses:Food  $5.00\n"
      "    Assets:Cash\n"
      "\n";
  const QByteArray different_status =
      "2024-01-05 Shop\n"
      "    Expenses:Food  $5.000  ; another comment\n"
      "    Assets:Cash\n";
  const auto records = ParseRecords(block + block + different_status);
  ASSERT_EQ(records.size(), 3u);
  const QString key = "2024-01-05|Shop||Expenses:Food:5 $|Assets:Cash:";
  // The second argument counts earlier records with the same key, starting at 0. The third record
  // also falls under this key: its status and comments differ, but its 5.000 is written as 5 in
  // the key.
  EXPECT_EQ(records[0].Id, RecordId::FromContent(key, 0));
  EXPECT_EQ(records[1].Id, RecordId::FromContent(key, 1));
  // Status, comments and the number's form are not part of the content.
  EXPECT_EQ(records[2].Id, RecordId::FromContent(key, 2));

  // Each file counts its own occurrences.
  const auto other = Records(Parse(block, "other.journal"));
  // The file name is not part of the id, so equal records in two files get the same id. An id is
  // unique only within its file, and telling such records apart takes the file as well.
  EXPECT_EQ(other[0].Id, records[0].Id);
  EXPECT_EQ(other[0].Source->File, "other.journal");
}

// Records of many lengths (a memo far longer than the rest, an amount left to infer, a repeat),
// with comments and directives between them: each record has the id of its own content as
// written and of its occurrence, and every result keeps its place in the text.
TEST(JournalParserTest, ManyRecordsEachGetTheIdOfTheirOwnContentInTheOrderOfTheText) {
  QByteArray text;
  QStringList expected_kinds;
  // The account name grows with i, so the keys differ in length as well as in content. Record 28
  // has the same date and payee as record 0, since 28 % 28 and 28 % 7 are both 0, and only its
  // postings set it apart. Every fifth record leaves its cash amount out.
  for (int i = 0; i < 30; ++i) {
    const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
    const QByteArray memo = i == 11 ? QByteArray(400, 'm') : QByteArray(i, 'n');
    text += "2024-02-" + day + " Payee " + QByteArray::number(i % 7) + "  ; " + memo + "\n";
    text += "    Expenses:Food" + QByteArray(i, 'x') + "  " + QByteArray::number(i) + ".50 EUR\n";
    text += i % 5 == 0 ? "    Assets:Cash\n"
                       : "    Assets:Cash  -" + QByteArray::number(i) + ".50 EUR\n";
    expected_kinds.append("Record");
    // The comment follows records 4, 13 and 22, the price records 6 and 19. The expected kinds are
    // noted in the same order as the text is built, so a result handed on ahead of its place would
    // show in the comparison.
    if (i % 9 == 4) {
      text += "; between\n";
      expected_kinds.append("Comment");
    }
    if (i % 13 == 6) {
      text += "P 2024-02-01 EUR 1.1 USD\n";
      expected_kinds.append("Price");
    }
  }
  // The same content as the first record: its second occurrence.
  text += "2024-02-01 Payee 0  ; \n    Expenses:Food  0.50 EUR\n    Assets:Cash\n";
  expected_kinds.append("Record");

  const std::vector<ParseResult> results = Parse(text);
  EXPECT_EQ(Kinds(results), expected_kinds);
  const std::vector<Record> records = Records(results);
  ASSERT_EQ(records.size(), 31u);
  QHash<QString, int> seen;
  int last_line = 0;
  for (const Record& record : records) {
    // The key is built from the record as written, with a missing amount still missing. A key
    // built after amounts were filled in would give every fifth record another id.
    const QString key = JournalParser::WrittenContentKey(record);
    // seen[key] starts at 0 for a new key and is raised after use, so the first record with a key
    // gets 0 and the next one 1, the same count the parser must keep.
    EXPECT_EQ(record.Id, RecordId::FromContent(key, seen[key]++)) << key.toStdString();
    EXPECT_GT(record.Source->StartLine, last_line);
    last_line = record.Source->StartLine;
  }
  EXPECT_EQ(records[30].Id, RecordId::FromContent(JournalParser::WrittenContentKey(records[0]), 1));

  // A sink that stops takes nothing after it said so.
  int taken = 0;
  JournalParser::Parse(text, "main.journal", [&taken](ParseResult&& result) {
    if (std::holds_alternative<RecordParseResult>(result)) ++taken;
    // Comments and prices come through the sink too but do not raise the count, so it goes on
    // returning true for them until the third record. If the parser called again after the false,
    // a further record would make the count 4.
    return taken < 3;
  });
  EXPECT_EQ(taken, 3);
}

// ---- The sink ----

TEST(JournalParserTest, SinkReturningFalseStopsTheParse) {
  const QByteArray text = "; one\n; two\n2024-01-05 Shop\n    Assets:Cash  $1\n";
  std::vector<ParseResult> seen;
  JournalParser::Parse(text, "main.journal", [&seen](ParseResult&& result) {
    seen.push_back(std::move(result));
    // The result for which the sink returns false has already been taken: the second comment is in
    // the list and the record after it is not. The test goes on the size after the push, so "less
    // than 2" stops at two results.
    return seen.size() < 2;
  });
  EXPECT_EQ(Kinds(seen), (QStringList{"Comment", "Comment"}));
}

// ---- Peers ----

std::map<QString, Decimal> SumsByAccount(const std::vector<Record>& records) {
  // Adds up the amounts per account and commodity, under keys such as "Assets:Cash $". Amounts
  // left out in the journal are worked out first, as hledger does before it reports balances.
  std::map<QString, Decimal> sums;
  for (const Record& record : records) {
    // Kept in a named variable because the loop below runs over its postings: a temporary would be
    // destroyed before the first pass of the loop. The record passed in stays as it was read.
    const Record inferred = record.WithInferredAmounts();
    for (const Posting& posting : *inferred.Postings) {
      // A posting can still be without an amount here, when none could be worked out for it. It
      // adds nothing and must not be dereferenced.
      if (!posting.Amount) continue;
      sums[posting.Account.ToString() + u' ' + posting.Amount->Commodity.Symbol] +=
          posting.Amount->Amount;
    }
  }
  // Accounts that come to zero are removed here, and zero amounts are left out when hledger's
  // report is read. Both sides have to follow the same rule, or an account with a zero balance
  // would stand in only one of the two maps.
  std::erase_if(sums, [](const auto& entry) { return entry.second.IsZero(); });
  return sums;
}

// What hledger reports per account and commodity, against the sums of the parsed postings.
TEST(JournalParserPeerTest, PostingSumsAgreeWithHledger) {
  const QString fixture = TestDataPath("Infrastructure/Parsing/Fixtures/peer.journal");
  QFile file(fixture);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto records = Records(Parse(file.readAll(), fixture));
  // Guards against a comparison of nothing with nothing: a fixture that gave no records could
  // otherwise agree with an empty report.
  ASSERT_GE(records.size(), 5u);

  QProcess hledger;
  // hledger has to be installed and on the path. --flat gives full account names as the parser has
  // them, and --no-total leaves out the closing row, which would otherwise be read as one more
  // account.
  hledger.start("hledger",
                {"-f", fixture, "balance", "--flat", "--no-total", "--no-elide", "-O", "csv"});
  // -1 waits without a time limit. The call also returns false if the program could not be
  // started, so a machine without hledger fails here and not in the comparison.
  ASSERT_TRUE(hledger.waitForFinished(-1));
  ASSERT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
  std::map<QString, Decimal> reported;
  const QStringList lines = QString::fromUtf8(hledger.readAllStandardOutput()).split(u'\n');
  // The first line of the CSV holds the column names and is passed over. The output ends with a
  // line break, so the last piece of the split is empty; the check below skips it.
  for (const QString& line : lines.mid(1)) {
    if (line.trimmed().isEmpty()) continue;
    // "account","amount" with an amount like "$-5.00" or "10 ABC".
    const QStringList fields = line.split(QStringLiteral("\",\""));
    ASSERT_EQ(fields.size(), 2) << line.toStdString();
    const QString account = fields[0].mid(1);
    // An account with several commodities has them in one field, separated by a comma and a space.
    // A digit group such as "$1,000.00" has no space after its comma and so stays in one piece.
    for (const QString& amount : QString(fields[1]).chopped(1).split(QStringLiteral(", "))) {
      // Reads hledger's own output with Money's general rules and without any directive from the
      // journal. An amount that does not read ends the test with its text instead of being left
      // out of the sum.
      const auto money = Money::TryParse(amount);
      ASSERT_TRUE(money) << amount.toStdString();
      if (!money->IsZero()) reported[account + u' ' + money->Commodity.Symbol] += money->Amount;
    }
  }
  // Comparing the whole maps finds differences both ways: a wrong sum, an account only hledger has
  // and one only the parser has.
  EXPECT_EQ(SumsByAccount(records), reported);
}

}  // namespace journal_parser_test
}  // namespace quintavel
