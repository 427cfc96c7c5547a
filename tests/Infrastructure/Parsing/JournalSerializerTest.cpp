/*
 * Pins down the exact text JournalSerializer writes for records, postings, budget allocations and
 * account directives, by comparing whole strings, padding included. Input is built with a few
 * short helpers and goes either to the fixture's serializer, which asks the shared formatter where
 * the symbol belongs, or to the static SerializePosting, which is handed width and symbol position
 * and writes no indent. A full record indents its postings by four spaces, so amount column 56
 * there matches width 52 in a direct call. Expected gaps are often spelled out as column minus
 * indent, account and amount, as in 56 - 4 - 13 - 6.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Decimal.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel {
namespace journal_serializer_test {

// The amount is handed to Decimal as text, so a value such as "1.1" never passes through a double
// on its way in.
Money M(const char* amount, const char* commodity = "$") {
  return Money(Decimal::Parse(QString::fromLatin1(amount)), Commodity(commodity));
}

// Without an amount the optional stays empty, which is how these tests state a posting whose
// amount is left out of the journal.
Posting P(const QString& account, std::optional<Money> amount = std::nullopt) {
  return Posting{.Account = AccountPath(account), .Amount = std::move(amount)};
}

// The column counts from the start of the line, indent included: with 40, "$5.00" takes columns 36
// to 40. A record given no source is written with column 56 and a blank line after it.
SourceLocation Source(int amount_column, bool followed_by_blank_line) {
  return SourceLocation{.File = "main.journal",
                        .AmountColumn = amount_column,
                        .FollowedByBlankLine = followed_by_blank_line};
}

// With the defaults the header reads "2024-01-05 * Shop". The null memo keeps the " | " separator
// out of it, and a test that wants a memo sets one afterwards.
Record MakeRecord(std::vector<Posting> postings, QString payee = "Shop") {
  Record record;
  record.Date = QDate(2024, 1, 5);
  record.Status = ClearedStatus::Cleared;
  record.Payee = std::move(payee);
  record.SetMemo(QString());
  return record.WithPostings(std::move(postings));
}

QString Spaces(int count) { return QString(count, u' '); }

class JournalSerializerTest : public ::testing::Test {
 protected:
  // Declared before serializer_ because members are initialised in declaration order and the
  // serializer is built from this pointer. Both hold the same object, so SetConfig in a test
  // changes what the serializer writes next. GoogleTest builds a new fixture for each test, so
  // such a change does not leak into the next one.
  std::shared_ptr<CurrencyFormatter> formatter_ =
      std::make_shared<CurrencyFormatter>(CurrencyConfig{"$", SymbolPosition::Before});
  JournalSerializer serializer_{formatter_};
};

TEST_F(JournalSerializerTest, AllocationIsACleanVirtualPairEndingInColumn56) {
  // The month becomes its first day, and the amount is written twice: once for the envelope and
  // once negated for the income side, so the record balances. Both lines fill 56 columns: 4 + 23 +
  // 22 + 7 and 4 + 24 + 20 + 8.
  const QString text = serializer_.SerializeAllocation(
      YearMonth{2024, 8}, AccountPath("Expenses:Food:Groceries"), M("100.00"));
  EXPECT_EQ(text,
            "2024-08-01 * Budget allocation\n"
            "    [Budget:Food:Groceries]" +
                Spaces(22) +
                "$100.00\n"
                "    [Income:Ready to Assign]" +
                Spaces(20) + "$-100.00\n\n");
}

TEST_F(JournalSerializerTest, AllocationWritesTheCommodityAfterTheNumberWhenConfigured) {
  formatter_->SetConfig({"EUR", SymbolPosition::After});
  // "1234.5" is padded to two decimals and grouped, which makes "1,234.50 EUR" 12 characters long
  // and leaves a gap of 26. The negated amount has its sign before the number and takes 13,
  // leaving 15.
  const QString text = serializer_.SerializeAllocation(YearMonth{2025, 12}, AccountPath("Gifts"),
                                                       M("1234.5", "EUR"));
  EXPECT_EQ(text,
            "2025-12-01 * Budget allocation\n"
            "    [Budget:Gifts]" +
                Spaces(56 - 4 - 14 - 12) +
                "1,234.50 EUR\n"
                "    [Income:Ready to Assign]" +
                Spaces(56 - 4 - 24 - 13) + "-1,234.50 EUR\n\n");
}

TEST(JournalSerializerBudgetPathTest, DropsALeadingExpensesSegmentInAnyCase) {
  // The prefix is dropped only as a whole first segment with something after it. "ExpensesX:Food"
  // merely starts with the same letters and keeps its segment, and a lone "Expenses" is kept too,
  // since dropping it would leave nothing below "Budget".
  const std::vector<std::pair<QString, QString>> cases{
      {"Expenses:Food:Groceries", "Budget:Food:Groceries"},
      {"expenses:Rent", "Budget:Rent"},
      {"EXPENSES:Travel:Hotel", "Budget:Travel:Hotel"},
      {"Income:Salary", "Budget:Income:Salary"},
      {"Expenses", "Budget:Expenses"},
      {"ExpensesX:Food", "Budget:ExpensesX:Food"},
      {"Gifts", "Budget:Gifts"},
  };
  for (const auto& [category, expected] : cases) {
    EXPECT_EQ(JournalSerializer::GetBudgetPath(AccountPath(category)), expected)
        << category.toStdString();
  }
}

TEST_F(JournalSerializerTest, HeaderLeavesOutWhatIsEmpty) {
  // The memo is optional so that both a missing and an empty one are covered: either way no " | "
  // may be written. That separator needs payee and memo together; a memo without a payee stands in
  // the payee's place.
  struct Case {
    ClearedStatus status;
    QString payee;
    std::optional<QString> memo;
    QString header;
  };
  const std::vector<Case> cases{
      {ClearedStatus::Cleared, "Shop", "weekly", "2024-01-05 * Shop | weekly"},
      {ClearedStatus::Pending, "Shop", std::nullopt, "2024-01-05 ! Shop"},
      {ClearedStatus::Uncleared, "Shop", "", "2024-01-05 Shop"},
      {ClearedStatus::Uncleared, "", "weekly", "2024-01-05 weekly"},
      {ClearedStatus::Cleared, "", std::nullopt, "2024-01-05 *"},
      {ClearedStatus::Uncleared, "", "", "2024-01-05"},
  };
  for (const Case& c : cases) {
    // With no postings the output is the header alone. The first newline ends the header, and the
    // second is the blank line that follows the record.
    Record record = MakeRecord({});
    record.Status = c.status;
    record.Payee = c.payee;
    record.SetMemo(c.memo);
    EXPECT_EQ(serializer_.Serialize(record), c.header + "\n\n") << c.header.toStdString();
  }
}

TEST_F(JournalSerializerTest, HeaderCommentIsTextThenTagsThenAttachments) {
  // The comment is trimmed, so "  dinner " becomes "dinner". Attachments are written as file: tags
  // after the other tags, and the order must hold because the whole line is compared.
  Record record = MakeRecord({})
                      .WithComment(QString("  dinner "))
                      .WithOtherTags({Tag{"category", "food"}, Tag{"trip", "rome"}})
                      .WithAttachments({Attachment{"ab12cd.jpg"}, Attachment{"r.pdf"}});
  EXPECT_EQ(
      serializer_.Serialize(record),
      "2024-01-05 * Shop  ; dinner, category:food, trip:rome, file:ab12cd.jpg, file:r.pdf\n\n");

  // With attachments alone the list must start directly after "  ; ", with no ", " left over from
  // the missing text and tags.
  record = MakeRecord({}).WithAttachments({Attachment{"a.jpg"}});
  EXPECT_EQ(serializer_.Serialize(record), "2024-01-05 * Shop  ; file:a.jpg\n\n");

  // A blank comment with no tags writes no comment at all.
  record = MakeRecord({}).WithComment(QString("   "));
  EXPECT_EQ(serializer_.Serialize(record), "2024-01-05 * Shop\n\n");
}

TEST_F(JournalSerializerTest, PostingCommentJoinsTextAndImportTag) {
  struct Case {
    std::optional<QString> comment;
    std::optional<QString> import_tag;
    QString ending;
  };
  // An empty string must act like a missing value in both fields. Otherwise the line would get a
  // stray ", " or an import: tag without a value.
  const std::vector<Case> cases{
      {"lunch", "a1b2", "  ; lunch, import:a1b2"},
      {std::nullopt, "a1b2", "  ; import:a1b2"},
      {"", "a1b2", "  ; import:a1b2"},
      {"lunch", std::nullopt, "  ; lunch"},
      {"lunch", "", "  ; lunch"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    Posting posting = P("Assets:Cash");
    posting.SetComment(c.comment);
    posting.SetImportTag(c.import_tag);
    // These postings have no amount, so nothing is padded to the width of 52 and the comment
    // follows the account after two spaces.
    EXPECT_EQ(JournalSerializer::SerializePosting(posting, 52, SymbolPosition::Before),
              "Assets:Cash" + c.ending)
        << c.ending.toStdString();
  }
}

TEST_F(JournalSerializerTest, AmountsEndInTheRecordsAmountColumn) {
  Record record = MakeRecord({P("Expenses:Food", M("5")), P("Assets:Cash", M("-5"))});
  // The record's own column replaces 56. The gaps are 18 and 19, because "$-5.00" is one character
  // longer while the account before it is two shorter.
  record.Source = Source(40, true);
  EXPECT_EQ(serializer_.Serialize(record),
            "2024-01-05 * Shop\n"
            "    Expenses:Food" +
                Spaces(40 - 4 - 13 - 5) +
                "$5.00\n"
                "    Assets:Cash" +
                Spaces(40 - 4 - 11 - 6) + "$-5.00\n\n");
}

TEST_F(JournalSerializerTest, AccountThatLeavesNoRoomGetsExactlyTwoSpaces) {
  // The account is 9 + 50 = 59 characters long, already past the width of 52. Two spaces must
  // still be written, since journal account names may hold single spaces and only a wider gap ends
  // them.
  const QString account = "Expenses:" + QString(50, u'x');
  EXPECT_EQ(JournalSerializer::SerializePosting(P(account, M("5")), 52, SymbolPosition::Before),
            account + "  $5.00");
  // A gap of exactly two or less is two as well: 15 + 5 + 2 = 22.
  EXPECT_EQ(
      JournalSerializer::SerializePosting(P("Expenses:Food:X", M("5")), 22, SymbolPosition::Before),
      "Expenses:Food:X  $5.00");
  // One more column gives the first real padding: 23 - 15 - 5 = 3 spaces.
  EXPECT_EQ(
      JournalSerializer::SerializePosting(P("Expenses:Food:X", M("5")), 23, SymbolPosition::Before),
      "Expenses:Food:X   $5.00");
}

TEST_F(JournalSerializerTest, SmallAmountColumnWritesAmountsRightAfterTheAccount) {
  // Less the indent of four, columns 1 and 6 leave widths of -3 and 2, which must not turn into a
  // negative or missing gap. The posting without an amount ends right after its account, with no
  // trailing spaces.
  for (int column : {1, 6}) {
    Record record = MakeRecord({P("A", M("5")), P("B")});
    record.Source = Source(column, true);
    EXPECT_EQ(serializer_.Serialize(record), "2024-01-05 * Shop\n    A  $5.00\n    B\n\n")
        << column;
  }
  // Column 7 leaves a width of 3, still too narrow for any gap above two.
  Record record = MakeRecord({P("A", M("5"))});
  record.Source = Source(7, true);
  EXPECT_EQ(serializer_.Serialize(record), "2024-01-05 * Shop\n    A  $5.00\n\n");
}

TEST_F(JournalSerializerTest, WidthsCountUtf16UnitsNotBytes) {
  formatter_->SetConfig({"€", SymbolPosition::After});
  // "é" is one UTF-16 unit but two bytes in UTF-8, and "€" is one unit but three bytes. Counting
  // bytes would give a gap of 56 - 4 - 14 - 8 = 30 instead of 33 and end the line at 53
  // characters.
  Record record = MakeRecord({P("Ausgaben:Café", M("5", "€"))}, "Bäckerei");
  const QString text = serializer_.Serialize(record);
  const QString line = text.split(u'\n')[1];
  EXPECT_EQ(line, "    Ausgaben:Café" + Spaces(56 - 4 - 13 - 6) + "5.00 €");
  EXPECT_EQ(line.size(), 56);
}

TEST_F(JournalSerializerTest, RecordReadWithoutBlankLineIsWrittenWithoutOne) {
  Record record = MakeRecord({P("Assets:Cash")});
  // Only the blank line depends on this flag. The last posting still ends in a newline, so a
  // record written after it starts on a line of its own.
  record.Source = Source(56, false);
  EXPECT_EQ(serializer_.Serialize(record), "2024-01-05 * Shop\n    Assets:Cash\n");
  record.Source = Source(56, true);
  EXPECT_EQ(serializer_.Serialize(record), "2024-01-05 * Shop\n    Assets:Cash\n\n");
}

TEST_F(JournalSerializerTest, InferredAmountIsNotWrittenNorItsCostAndPrice) {
  Posting posting = P("Assets:Cash", M("-5"));
  // The amount is present but marked as inferred, so it must not reach the file. Cost and price
  // qualify an amount and go with it, while the comment belongs to the posting and stays.
  posting.SetInferred(true);
  posting.SetPrice(PostingPrice{M("1.1", "EUR"), false});
  posting.SetCost(CostBasis{M("2"), true, QDate(2024, 1, 1)});
  posting.SetComment("change");
  EXPECT_EQ(JournalSerializer::SerializePosting(posting, 52, SymbolPosition::Before),
            "Assets:Cash  ; change");
}

TEST_F(JournalSerializerTest, CostAndPriceFollowTheAmount) {
  struct Case {
    std::optional<CostBasis> cost;
    std::optional<PostingPrice> price;
    QString suffix;
  };
  // A flag set to true marks a figure for the whole amount rather than per unit, and doubles the
  // braces or the @ sign. A lot date goes inside the braces after the cost. Values are padded to
  // two decimals but not cut, so 155.125 keeps three.
  const std::vector<Case> cases{
      {CostBasis{M("150")}, std::nullopt, " {$150.00}"},
      {CostBasis{M("1500"), false, QDate(2024, 1, 15)}, std::nullopt, " {$1,500.00, 2024-01-15}"},
      {CostBasis{M("1500"), true}, std::nullopt, " {{$1,500.00}}"},
      {CostBasis{M("1500"), true, QDate(2023, 12, 31)}, std::nullopt, " {{$1,500.00, 2023-12-31}}"},
      {std::nullopt, PostingPrice{M("155")}, " @ $155.00"},
      {std::nullopt, PostingPrice{M("2.2"), true}, " @@ $2.20"},
      {CostBasis{M("150"), false, QDate(2024, 1, 15)}, PostingPrice{M("155.125")},
       " {$150.00, 2024-01-15} @ $155.125"},
  };
  for (const Case& c : cases) {
    // Written before the number, even a lettered symbol gets no space: "ABC10.00" is 8 characters,
    // so the gap is 30 - 13 - 8 = 9 whatever suffix follows.
    Posting posting = P("Assets:Broker", M("10", "ABC"));
    posting.SetCost(c.cost);
    posting.SetPrice(c.price);
    // The amount alone ends in the column; cost and price come after it.
    EXPECT_EQ(JournalSerializer::SerializePosting(posting, 30, SymbolPosition::Before),
              "Assets:Broker" + Spaces(30 - 13 - 8) + "ABC10.00" + c.suffix)
        << c.suffix.toStdString();
  }
}

TEST_F(JournalSerializerTest, BalanceAssertionIsWrittenBackAfterAmountCostAndPrice) {
  // "Assets:Cash" and "EUR2.00" take 11 + 7 of the 20 columns, leaving the minimum gap of two. The
  // order after that is fixed: price, assertion, then comment.
  Posting posting = P("Assets:Cash", M("2", "EUR"));
  posting.SetPrice(PostingPrice{M("2.2"), true});
  posting.SetBalanceAssertion("= EUR40.00");
  posting.SetComment("atm");
  EXPECT_EQ(JournalSerializer::SerializePosting(posting, 20, SymbolPosition::Before),
            "Assets:Cash  EUR2.00 @@ $2.20 = EUR40.00  ; atm");

  // With no amount written the assertion is a balance assignment in the amount's place, also when
  // the amount was only inferred.
  Posting assignment = P("Assets:Cash");
  assignment.SetBalanceAssertion("=* $10.00");
  EXPECT_EQ(JournalSerializer::SerializePosting(assignment, 52, SymbolPosition::Before),
            "Assets:Cash  =* $10.00");
  assignment.Amount = M("3");
  assignment.SetInferred(true);
  assignment.SetImportTag("x9");
  EXPECT_EQ(JournalSerializer::SerializePosting(assignment, 52, SymbolPosition::Before),
            "Assets:Cash  =* $10.00  ; import:x9");

  // An empty assertion is no assertion.
  Posting plain = P("Assets:Cash", M("1"));
  // Width 18 leaves 18 - 11 - 5 = 2 spaces before "$1.00". The line must end there, without a
  // separator for the empty assertion.
  plain.SetBalanceAssertion("");
  EXPECT_EQ(JournalSerializer::SerializePosting(plain, 18, SymbolPosition::Before),
            "Assets:Cash  $1.00");
}

// A posting's own status mark goes back before its account, inside the amount column.
TEST_F(JournalSerializerTest, APostingsStatusMarkIsWrittenBeforeItsAccount) {
  // The mark and its space count towards the width: "* Expenses:Fun" is 14 characters, so 24 - 14
  // - 6 = 4 spaces remain.
  Posting fun = P("Expenses:Fun", M("12.50"));
  fun.SetStatusMark(QString("*"));
  EXPECT_EQ(JournalSerializer::SerializePosting(fun, 24, SymbolPosition::Before),
            "* Expenses:Fun    $12.50");
  Posting cash = P("Assets:Cash");
  cash.SetStatusMark(QString("!"));
  EXPECT_EQ(JournalSerializer::SerializePosting(cash, 24, SymbolPosition::Before), "! Assets:Cash");
  // Reads a marked posting and writes it back, so the parser must have split the mark from the
  // account and kept it. The indent is in the input only, because SerializePosting returns the
  // line without it.
  const auto read = JournalParser::ParsePostingWithColumn(u"    ! Assets:Cash  $-1.00");
  ASSERT_TRUE(read.Posting);
  EXPECT_EQ(JournalSerializer::SerializePosting(*read.Posting, 21, SymbolPosition::Before),
            "! Assets:Cash  $-1.00");
}

TEST_F(JournalSerializerTest, CommentLinesFollowTheHeaderAndTheirPosting) {
  Posting food = P("Expenses:Food", M("5"));
  // Comment lines carry their own indent and go out as they are, so the tab survives. The record's
  // lines come before the first posting, and a posting's lines come straight after it, ahead of
  // the next posting.
  food.SetCommentLines({"    ; receipt lost", "\t; second"});
  Record record = MakeRecord({food, P("Assets:Cash")});
  record.SetCommentLines({"    ; about the whole record"});
  record.Source = Source(24, false);
  EXPECT_EQ(serializer_.Serialize(record),
            "2024-01-05 * Shop\n"
            "    ; about the whole record\n"
            "    Expenses:Food  $5.00\n"
            "    ; receipt lost\n"
            "\t; second\n"
            "    Assets:Cash\n");
}

// A line break inside a text field would split the record and make the file unreadable: each
// is written as one space.
TEST_F(JournalSerializerTest, LineBreaksInTextFieldsAreWrittenAsOneSpace) {
  Posting food = P("Expenses:Food", M("5.00"));
  food.SetComment("two\r\nlines");
  food.SetCommentLines({"    ; note\nmore"});
  Record record = MakeRecord({food, P("Assets:Cash")}, "Corner\nShop");
  // A lone carriage return counts as a line break too.
  record.SetMemo("weekly\rrun");
  // "\r\n" is one break and the "\n" after it another, so the comment becomes "paid  cash" with
  // two spaces.
  record =
      record.WithComment(QString("paid\r\n\ncash")).WithOtherTags({Tag{"trip", "Rome\nParis"}});
  const QString text = serializer_.Serialize(record);
  // Splitting at newlines gives four written lines, the blank line after the record, and an empty
  // piece behind the final newline.
  EXPECT_EQ(text.split(u'\n'),
            (QStringList{"2024-01-05 * Corner Shop | weekly run  ; paid  cash, trip:Rome Paris",
                         "    Expenses:Food" + Spaces(34) + "$5.00  ; two lines", "    ; note more",
                         "    Assets:Cash", "", ""}));
  EXPECT_FALSE(text.contains(u'\r'));
}

// A posting read from a file and left as it was keeps its amount text byte for byte, however
// the program would write that amount itself; once the amount changes it is written anew, in the
// form the journal declares for its commodity.
TEST_F(JournalSerializerTest, AnUnchangedAmountKeepsItsTextAndAChangedOneIsWrittenAnew) {
  // Each line passed in must be a readable posting, because the optional result is dereferenced
  // directly.
  const auto read = [](const char* line) {
    return *JournalParser::ParsePostingWithColumn(QString::fromUtf8(line)).Posting;
  };
  const Posting euro = read("    Expenses:Food  1.234,56 EUR");
  const Posting unread = read("    Expenses:Fees  (5 * 2) EUR");
  const Posting quoted = read("    Assets:Broker  10 \"S&P 500\" @ $5.00 = 10 \"S&P 500\"");
  Posting changed = euro;
  changed.Amount = M("2000.5", "EUR");
  // Filling in an inferred amount does not count as changing it. The text read from the file is
  // still written, unlike an inferred amount that never had any text, which is left out.
  Posting inferred = unread;
  inferred.Amount = M("-10", "EUR");
  inferred.SetInferred(true);
  // Used for amounts written anew. With a comma as the EUR decimal mark the dot becomes the group
  // separator, so 2000.5 is written as "2.000,50 EUR".
  const JournalSerializer::DecimalMarks marks{{"EUR", u','}};
  const int width = 36;
  const auto line = [&](const Posting& posting) {
    return JournalSerializer::SerializePosting(posting, width, SymbolPosition::After, marks);
  };
  EXPECT_EQ(line(euro), "Expenses:Food" + Spaces(11) + "1.234,56 EUR");
  EXPECT_EQ(line(unread), "Expenses:Fees" + Spaces(12) + "(5 * 2) EUR");
  EXPECT_EQ(line(inferred), "Expenses:Fees" + Spaces(12) + "(5 * 2) EUR");
  // Only the amount is aligned: 36 - 13 - 12 = 11, with price and assertion behind the column.
  // "$5.00" keeps its leading symbol although the position asked for is After, because the text is
  // copied.
  EXPECT_EQ(line(quoted), "Assets:Broker" + Spaces(11) + "10 \"S&P 500\" @ $5.00 = 10 \"S&P 500\"");
  EXPECT_EQ(line(changed), "Expenses:Food" + Spaces(11) + "2.000,50 EUR");
  // Changing the account leaves the amount text alone but moves the gap: 36 - 16 - 12 = 8.
  Posting renamed = quoted;
  renamed.Account = AccountPath("Assets:Brokerage");
  EXPECT_EQ(line(renamed),
            "Assets:Brokerage" + Spaces(8) + "10 \"S&P 500\" @ $5.00 = 10 \"S&P 500\"");
}

TEST_F(JournalSerializerTest, VirtualAccountsKeepTheirBrackets) {
  // The second argument makes the path virtual, and the brackets are written from that. Width 2 is
  // smaller than the account itself, so the minimum gap applies.
  Posting posting{.Account = AccountPath("Budget:Food", true), .Amount = M("5")};
  EXPECT_EQ(JournalSerializer::SerializePosting(posting, 2, SymbolPosition::Before),
            "[Budget:Food]  $5.00");
}

TEST_F(JournalSerializerTest, ReadsTheSymbolPositionAtEveryCall) {
  // One unchanged record is written three times, and only the formatter's setting differs between
  // the calls. A position remembered at construction would give the same line each time. None
  // writes an amount that has a symbol just as After does.
  const Record record = MakeRecord({P("A", M("-1234.5678", "EUR"))});
  const QString before = serializer_.Serialize(record);
  formatter_->SetConfig({"EUR", SymbolPosition::After});
  const QString after = serializer_.Serialize(record);
  formatter_->SetConfig({"", SymbolPosition::None});
  const QString none = serializer_.Serialize(record);
  EXPECT_EQ(before, "2024-01-05 * Shop\n    A" + Spaces(56 - 4 - 1 - 14) + "EUR-1,234.5678\n\n");
  EXPECT_EQ(after, "2024-01-05 * Shop\n    A" + Spaces(56 - 4 - 1 - 15) + "-1,234.5678 EUR\n\n");
  EXPECT_EQ(none, after);
}

TEST_F(JournalSerializerTest, AccountIsTheDirectiveAndPathOnly) {
  // Type and description are set here to show that neither is written. The result also has no
  // newline at its end, unlike a serialized record.
  Account account{.Path = AccountPath("Liabilities:Visa"),
                  .DeclaredType = AccountType::Liability(),
                  .Description = "card"};
  EXPECT_EQ(serializer_.Serialize(account), "account Liabilities:Visa");
  EXPECT_EQ(serializer_.Serialize(Account{.Path = AccountPath("[Budget:Food]")}),
            "account [Budget:Food]");
}

TEST(JournalSerializerStepsTest, JoinNonEmptyAndAppendTokenSkipEmptyItems) {
  EXPECT_EQ(JournalSerializer::JoinNonEmpty(u", ", {"a", "", QString(), "b"}), "a, b");
  EXPECT_EQ(JournalSerializer::JoinNonEmpty(u", ", {"", QString()}), "");
  EXPECT_EQ(JournalSerializer::JoinNonEmpty(u" | ", {}), "");

  // AppendToken changes the string in place. For an empty or null token the separator must be
  // dropped as well, or "x" would gain a trailing space.
  QString text = "x";
  JournalSerializer::AppendToken(text, u" ", u"");
  JournalSerializer::AppendToken(text, u" ", QStringView());
  EXPECT_EQ(text, "x");
  JournalSerializer::AppendToken(text, u"  ; ", u"y");
  EXPECT_EQ(text, "x  ; y");

  EXPECT_EQ(JournalSerializer::StatusMarker(ClearedStatus::Pending), "!");
  EXPECT_EQ(JournalSerializer::StatusMarker(ClearedStatus::Cleared), "*");
  // The empty marker agrees with the header of an uncleared record, "2024-01-05 Shop", which has
  // no mark between date and payee.
  EXPECT_EQ(JournalSerializer::StatusMarker(ClearedStatus::Uncleared), "");
}

}  // namespace journal_serializer_test
}  // namespace quintavel
