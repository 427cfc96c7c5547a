/*
 * Checks that journal text and Record objects convert into each other without loss. Hand-built
 * fixtures are serialized, parsed and compared member by member, alone and concatenated, with the
 * currency symbol on either side. Texts already in the written layout go the other way and must
 * come out byte for byte. A last test hands serialized records to the external hledger program and
 * compares its balances with the amounts written, so that a mistake shared by parser and
 * serializer would still be noticed.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <memory>
#include <span>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Support/TempDirTest.h"

namespace quintavel {
namespace round_trip_test {

JournalSerializer SerializerFor(SymbolPosition position) {
  return JournalSerializer(std::make_shared<CurrencyFormatter>(CurrencyConfig{"$", position}));
}

// The amount is given as text so that a value such as 0.12345678 reaches Decimal without passing
// through a binary double. The commodity is decoded as UTF-8 because symbols such as € are not
// Latin-1.
Money M(const char* amount, const char* commodity = "$") {
  return Money(Decimal::Parse(QString::fromLatin1(amount)),
               Commodity(QString::fromUtf8(commodity)));
}

Posting P(const char* account, std::optional<Money> amount = std::nullopt) {
  return Posting{.Account = AccountPath(QString::fromUtf8(account)), .Amount = std::move(amount)};
}

// The memo is set to a null string here; fixtures that need one set it afterwards.
Record R(QDate date, ClearedStatus status, const char* payee, std::vector<Posting> postings) {
  Record record;
  record.Date = date;
  record.Status = status;
  record.Payee = QString::fromUtf8(payee);
  record.SetMemo(QString());
  return record.WithPostings(std::move(postings));
}

struct Fixture {
  const char* name;
  Record record;
};

// Records whose every member survives writing and reading back.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;

  // The cash posting has no amount and must read back equal to a posting without one, so the
  // missing -5 may not be filled in as if it had been written.
  fixtures.push_back(
      {"plain with an amount left to infer", R(QDate(2024, 1, 5), ClearedStatus::Cleared, "Shop",
                                               {P("Expenses:Food", M("5")), P("Assets:Cash")})});

  Record tagged = R(QDate(2024, 2, 29), ClearedStatus::Pending, "Shop",
                    {P("Expenses:Food", M("12.5")), P("Assets:Cash", M("-12.5"))});
  tagged.SetMemo("weekly");
  // The With calls return the changed record, so the result has to be assigned, while the Set
  // calls change the object in place. The comma in the comment makes the reader see two text
  // pieces, which it joins again with a comma and a space; "dinner,with Ann" would not come back
  // unchanged.
  tagged = tagged.WithComment(QString("dinner, with Ann"))
               .WithOtherTags({Tag{"category", "food"}, Tag{"trip", "rome 2024"}})
               .WithAttachments({Attachment{"ab12cd.jpg"}, Attachment{"receipts/r 1.pdf"}});
  fixtures.push_back({"memo, header comment, tags and attachments", tagged});

  Record attachment_only = R(QDate(2024, 3, 1), ClearedStatus::Uncleared, "Landlord",
                             {P("Expenses:Rent", M("1200")), P("Assets:Checking", M("-1200"))});
  // With no comment text the header comment starts directly with the file tag, and the comment
  // must still read back as absent.
  attachment_only = attachment_only.WithAttachments({Attachment{"lease.pdf"}});
  fixtures.push_back({"attachment without comment text", attachment_only});

  Posting unit_cost = P("Assets:Broker", M("10", "ABC"));
  // The flag in CostBasis and PostingPrice tells a total from a price per unit: false is written
  // with {} or @, true with {{}} or @@. The four broker postings mix both kinds, with and without
  // a lot date.
  unit_cost.SetCost(CostBasis{M("150"), false, QDate(2024, 1, 15)});
  unit_cost.SetPrice(PostingPrice{M("155"), false});
  Posting total_cost = P("Assets:Broker", M("5", "ABC"));
  total_cost.SetCost(CostBasis{M("1500"), true, std::nullopt});
  Posting sold = P("Assets:Broker", M("-2", "ABC"));
  sold.SetCost(CostBasis{M("1500.25"), false, QDate(2023, 12, 31)});
  sold.SetPrice(PostingPrice{M("3100"), true});
  Posting total_cost_dated = P("Assets:Broker", M("1", "ABC"));
  total_cost_dated.SetCost(CostBasis{M("99.999"), true, QDate(2022, 6, 30)});
  fixtures.push_back({"costs with lot dates and prices",
                      R(QDate(2024, 1, 20), ClearedStatus::Cleared, "Broker",
                        {unit_cost, total_cost, sold, total_cost_dated, P("Assets:Cash")})});

  // The second argument of AccountPath marks the account as virtual, which is written in square
  // brackets. The two amounts cancel out, as bracketed postings have to.
  Posting envelope{.Account = AccountPath("Budget:Food:Groceries", true), .Amount = M("100")};
  Posting ready{.Account = AccountPath("Income:Ready to Assign", true), .Amount = M("-100")};
  fixtures.push_back({"virtual postings", R(QDate(2024, 8, 1), ClearedStatus::Cleared,
                                            "Budget allocation", {envelope, ready})});

  Record unicode =
      R(QDate(2024, 12, 24), ClearedStatus::Cleared, "Bäckerei Müller – Frühstück 🥐",
        {P("Ausgaben:Lebensmittel:Brötchen", M("3.5", "€")), P("Aktiva:Bargeld", M("-3.5", "€"))});
  unicode.SetMemo("für Zoë");
  unicode = unicode.WithComment(QString("café, naïve"));
  fixtures.push_back({"non-ASCII payee, memo, accounts and commodity", unicode});

  Posting lunch = P("Expenses:Food", M("12.5"));
  // The import tag shares the posting's comment with this text, as in "; lunch, import:a1b2". The
  // reader has to take the tag out and leave the text whole, although the text contains a comma
  // itself.
  lunch.SetComment("lunch, with Ann");
  lunch.SetImportTag("a1b2");
  // Comment lines are held as whole raw lines, indentation and mark included, so odd spacing has
  // to survive untouched.
  lunch.SetCommentLines({"    ; receipt lost", "      ; second line  with two spaces"});
  Posting imported = P("Assets:Checking", M("-12.5"));
  imported.SetImportTag("c3d4-e5");
  imported.SetCommentLines({"    ;no space after the mark"});
  Record commented = R(QDate(2024, 4, 2), ClearedStatus::Cleared, "Diner", {lunch, imported});
  // Position decides ownership: lines above the first posting belong to the record, lines below a
  // posting belong to that posting.
  commented.SetCommentLines({"    ; about the whole record", "    ; and more"});
  fixtures.push_back({"comment lines, posting comments and import tags", commented});

  Posting asserted = P("Assets:Cash", M("-20"));
  // An assertion is held as text together with its operator, so the serializer's symbol position
  // must not rewrite it.
  asserted.SetBalanceAssertion("= $40.00");
  Posting exchanged = P("Assets:Wallet", M("2", "EUR"));
  exchanged.SetPrice(PostingPrice{M("2.2"), true});
  exchanged.SetBalanceAssertion("== 5.00 EUR");
  exchanged.SetComment("atm");
  // An assertion without an amount is a balance assignment. The parser reports it with an
  // additional skipped result, which ParseRecords accepts. The other postings already cancel out:
  // -20 + 2.2 + 17.8 = 0.
  Posting assigned = P("Assets:Savings");
  assigned.SetBalanceAssertion("=* $10.00");
  fixtures.push_back({"balance assertions and an assignment",
                      R(QDate(2024, 5, 6), ClearedStatus::Uncleared, "Checks",
                        {asserted, exchanged, assigned, P("Expenses:Misc", M("17.8"))})});

  // Eight decimals must not be rounded away, and the group separators put into the large amount
  // must be dropped again on reading.
  fixtures.push_back(
      {"many decimals and large amounts",
       R(QDate(2024, 7, 7), ClearedStatus::Cleared, "Exchange",
         {P("Assets:Crypto", M("0.12345678", "BTC")), P("Assets:Bank", M("-1234567.891"))})});

  Record comment_only = R(QDate(2024, 9, 9), ClearedStatus::Uncleared, "Gift",
                          {P("Expenses:Gifts", M("-0.01")), P("Income:Other", M("0.01"))});
  comment_only = comment_only.WithComment(QString("just text"));
  fixtures.push_back({"comment text only, negative first amount", comment_only});

  return fixtures;
}

// Collects the records in reading order. An unexpected result is reported as a non-fatal failure
// and reading goes on, so one run shows every problem in the text. The skip reason is matched by
// its exact wording, so rewording that message in the parser makes the assignment fixtures fail
// here.
std::vector<Record> ParseRecords(const QString& text) {
  std::vector<Record> records;
  for (ParseResult& result : JournalParser::ParseAll(text.toUtf8(), "main.journal")) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      records.push_back(std::move(record->Record));
    } else if (const auto* skipped = std::get_if<SkippedParseResult>(&result);
               skipped && skipped->Reason == "Balance assignment not evaluated") {
      // Kept and written back, only not evaluated.
    } else {
      ADD_FAILURE() << "unexpected result: " << ToText(result).toStdString();
    }
  }
  return records;
}

// Compares element by element so that a failure names the index and prints both texts. The size
// check comes first because the loop indexes both spans; when it fails, it leaves this helper but
// not the calling test. Callers name T explicitly, since it cannot be deduced from a vector.
template <class T>
void ExpectSameList(std::span<const T> actual, std::span<const T> expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i], expected[i])
        << what << " " << i << ": " << actual[i].ToString().toStdString()
        << " != " << expected[i].ToString().toStdString();
  }
}

// Every member but the id and the source, which only reading gives.
void ExpectSameContent(const Record& actual, const Record& expected) {
  EXPECT_EQ(actual.Date, expected.Date);
  EXPECT_EQ(actual.Status, expected.Status);
  EXPECT_EQ(actual.Payee, expected.Payee);
  // An absent memo and an empty one count as equal here, unlike the comment below, where null and
  // empty differ.
  EXPECT_EQ(actual.Memo().value_or(QString()), expected.Memo().value_or(QString()));
  EXPECT_EQ(actual.Comment(), expected.Comment());
  // The lists are reached by dereferencing, so they must be set even on a record with no tags or
  // attachments.
  ExpectSameList<Tag>(*actual.OtherTags(), *expected.OtherTags(), "tag");
  ExpectSameList<Attachment>(*actual.Attachments(), *expected.Attachments(), "attachment");
  ExpectSameList<Posting>(*actual.Postings, *expected.Postings, "posting");
  EXPECT_EQ(actual.CommentLines(), expected.CommentLines());
}

// The parameter is the side of the amount on which the symbol is written, so each test below runs
// once for either side.
class RoundTripTest : public ::testing::TestWithParam<SymbolPosition> {};

TEST_P(RoundTripTest, ReadingWhatWasWrittenGivesTheRecordBack) {
  const JournalSerializer serializer = SerializerFor(GetParam());
  for (const Fixture& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.name);
    const QString text = serializer.Serialize(fixture.record);
    SCOPED_TRACE(text.toStdString());
    const std::vector<Record> records = ParseRecords(text);
    // Guards records[0]. A wrong count ends the test at this fixture, and the two traces above
    // then show its name and the text that was written.
    ASSERT_EQ(records.size(), 1u);
    ExpectSameContent(records[0], fixture.record);
  }
}

TEST_P(RoundTripTest, RecordsWrittenOneAfterAnotherReadBackInOrderAtTheirOffsets) {
  const JournalSerializer serializer = SerializerFor(GetParam());
  const std::vector<Fixture> fixtures = Fixtures();
  QString text;
  std::vector<QByteArray> blocks;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    // Every other record as if read without a following blank line.
    Record record = fixtures[i].record;
    // Even indexes end with a blank line and odd ones do not, so the reader has to find the start
    // of a record both after a blank line and directly after a posting.
    record.Source = SourceLocation{.AmountColumn = 44, .FollowedByBlankLine = i % 2 == 0};
    blocks.push_back(serializer.Serialize(record).toUtf8());
    text += serializer.Serialize(record);
  }
  // Offsets and lengths count UTF-8 bytes, not QString characters. The fixture with umlauts would
  // shift every later offset if the two were mixed up, hence the slicing of a QByteArray below.
  const QByteArray bytes = text.toUtf8();

  const std::vector<Record> records = ParseRecords(text);
  ASSERT_EQ(records.size(), fixtures.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(fixtures[i].name);
    ExpectSameContent(records[i], fixtures[i].record);
    ASSERT_TRUE(records[i].Source.has_value());
    const SourceLocation& source = *records[i].Source;
    EXPECT_EQ(source.FollowedByBlankLine, i % 2 == 0);
    // The record's bytes are its block without the blank line that ended it.
    QByteArray block = blocks[i];
    // A block that ends in two newlines loses the second one. The record's length thus includes
    // the newline of its own last line but not the blank line after it.
    if (source.FollowedByBlankLine) block.chop(1);
    EXPECT_EQ(bytes.mid(source.StartOffset, source.Length), block);
  }
}

// gtest builds test names from this text, so ToText must give distinct names made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothSymbolPositions, RoundTripTest,
                         ::testing::Values(SymbolPosition::Before, SymbolPosition::After),
                         [](const auto& info) { return ToText(info.param).toStdString(); });

// Text already in the written form: four-space indentation, amounts ending in the record's
// column, header comment ordered text, tags, attachments.
struct WrittenForm {
  const char* name;
  // The symbol side is a setting of the serializer and is not taken from the text read, so each
  // form has to state the side it was written with.
  SymbolPosition position;
  const char* text;
};

// The amount column belongs to the record: in the narrow form the first record's amounts end at
// character 24 and the second's at 30. It is counted in characters, since é and € take several
// bytes. An account too long for the column pushes its own amount out after two spaces, and the
// next posting returns to the column. Costs, prices and assertions follow the amount and do not
// move it.
const WrittenForm kWrittenForms[] = {
    {"default column", SymbolPosition::Before,
     "2024-01-05 * Shop | weekly  ; dinner, category:food, file:ab12cd.jpg\n"
     "    Expenses:Food                                  $5.00\n"
     "    Assets:Cash\n"
     "\n"},
    {"narrow column, no blank line, then another record", SymbolPosition::Before,
     "2024-01-05 Shop\n"
     "    Expenses:Food  $5.00  ; lunch, import:a1b2\n"
     "    Assets:Cash   $-5.00  ; import:x\n"
     "2024-01-06 ! Café Zoë\n"
     "    Ausgaben:Café        €3.50\n"
     "    Aktiva:Bargeld      €-3.50\n"},
    {"symbol after, wide column", SymbolPosition::After,
     "2024-03-01 * Landlord  ; file:lease.pdf\n"
     "    Expenses:Rent                                                   1,200.00 USD\n"
     "    Assets:Checking                                                -1,200.00 USD\n"
     "\n"},
    {"comment lines, costs, prices and assertions after the first amount", SymbolPosition::Before,
     "2024-01-20 * Broker\n"
     "    ; about the whole record\n"
     "    [Budget:Stocks]                        $100.00\n"
     "    Assets:Cash                         $-1,550.00 = $40.00\n"
     "    ; the cash came from the safe\n"
     "    Assets:Broker                         ABC10.00 {$150.00, 2024-01-15} @ $155.00\n"
     "    Assets:Broker                          ABC1.00 {{$1,500.25}} @@ $3,100.00\n"
     "    Assets:Savings  =* $10.00  ; set\n"
     "    Equity\n"
     "\n"},
    {"cost and price on the first amount keep the amounts in their column", SymbolPosition::Before,
     "2024-01-21 * Broker\n"
     "    Assets:Broker                               ABC10.00 {$150.00} @ $155.00\n"
     "    Assets:Cash                               $-1,500.00\n"
     "\n"},
    {"account longer than the column", SymbolPosition::Before,
     "2024-01-05 Shop\n"
     "    Expenses:Food  $5.00\n"
     "    Expenses:A:Very:Long:Account:Name  $1.00\n"
     "    Assets:Cash   $-6.00\n"
     "\n"},
};

TEST(RoundTripWrittenFormTest, TextInTheWrittenFormIsWrittenBackByteForByte) {
  for (const WrittenForm& form : kWrittenForms) {
    SCOPED_TRACE(form.name);
    const QString text = QString::fromUtf8(form.text);
    const JournalSerializer serializer = SerializerFor(form.position);
    QString written;
    // The parsed records go straight to the serializer, because the column and the blank line it
    // has to reproduce are known from reading only.
    for (const Record& record : ParseRecords(text)) written += serializer.Serialize(record);
    EXPECT_EQ(written, text);
  }
}

// hledger reads what we write the same way: it accepts the text (balanced, assertions holding)
// and its balances are the amounts we wrote.
class RoundTripPeerTest : public testing::TempDirTest {
 protected:
  // Needs hledger on the search path. If it cannot be started, the test is marked as failed and
  // exit_code keeps its previous value. Standard error is appended after standard output, so a
  // warning would also appear as extra lines in the CSV.
  static QString RunHledger(const QStringList& arguments, int* exit_code) {
    QProcess process;
    process.start(QStringLiteral("hledger"), arguments);
    // The argument -1 waits without a time limit.
    if (!process.waitForFinished(-1)) {
      ADD_FAILURE() << "hledger did not finish";
      return {};
    }
    *exit_code = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
  }
};

TEST_F(RoundTripPeerTest, HledgerAcceptsWrittenRecordsAndAgreesOnBalances) {
  const JournalSerializer before = SerializerFor(SymbolPosition::Before);
  const JournalSerializer after = SerializerFor(SymbolPosition::After);

  // The cash posting is left open, so hledger has to infer $-1234.50 for it.
  Record dinner = R(QDate(2024, 2, 29), ClearedStatus::Pending, "Café Zoë",
                    {P("Expenses:Food", M("1234.5")), P("Assets:Cash")});
  dinner.SetMemo("weekly");
  dinner = dinner.WithComment(QString("dinner")).WithOtherTags({Tag{"category", "food"}});
  Posting lunch = P("Expenses:Food", M("0.125"));
  lunch.SetComment("lunch");
  lunch.SetImportTag("a1b2");
  lunch.SetCommentLines({"    ; receipt lost"});
  Posting cash = P("Assets:Cash", M("-0.125"));
  // Holds only if the inferred amount above is right: -1234.5 - 0.125 = -1234.625. The exchange
  // also takes from this account but is dated a day later, so it does not count yet.
  cash.SetBalanceAssertion("= $-1,234.625");
  Record snack = R(QDate(2024, 3, 1), ClearedStatus::Cleared, "Kiosk", {lunch, cash});
  snack.SetCommentLines({"    ; paid in coins"});
  Posting euros = P("Assets:Wallet", M("20", "EUR"));
  // This price is a total of 22, while the next one is 10 for each of 3 units. 22 + 30 matches the
  // 52 paid in cash, so hledger would reject the record if the two forms were swapped.
  euros.SetPrice(PostingPrice{M("22"), true});
  Posting bought = P("Assets:Broker", M("3", "ABC"));
  bought.SetPrice(PostingPrice{M("10"), false});
  Record exchange = R(QDate(2024, 3, 2), ClearedStatus::Cleared, "Exchange",
                      {euros, bought, P("Assets:Cash", M("-52"))});
  Posting envelope{.Account = AccountPath("Budget:Food", true), .Amount = M("100")};
  Posting ready{.Account = AccountPath("Income:Ready to Assign", true), .Amount = M("-100")};
  const Record allocation =
      R(QDate(2024, 3, 1), ClearedStatus::Cleared, "Budget allocation", {envelope, ready});

  // One file holds records with the symbol on either side, so hledger has to read both styles
  // together.
  WriteFile("main.journal", (before.Serialize(dinner) + before.Serialize(snack) +
                             after.Serialize(exchange) + before.Serialize(allocation))
                                .toUtf8());
  // Starts at a failing value, so a first run that never happens cannot pass for exit code 0.
  int exit_code = -1;
  const QString check = RunHledger({"-f", Path("main.journal"), "check"}, &exit_code);
  EXPECT_EQ(exit_code, 0) << check.toStdString();

  const QString balances = RunHledger(
      {"-f", Path("main.journal"), "balance", "--flat", "--no-total", "-O", "csv"}, &exit_code);
  EXPECT_EQ(exit_code, 0) << balances.toStdString();
  // hledger shows each commodity with the most decimals it saw and without group separators.
  QStringList lines = balances.split(u'\n', Qt::SkipEmptyParts);
  // Trimming also removes a carriage return left at the end of a line.
  for (QString& line : lines) line = line.trimmed();
  // Worked totals: cash is -1234.5 - 0.125 - 52 = -1286.625 and food is 1234.5 + 0.125 = 1234.625.
  // Wallet and broker show units held, not their cost in dollars.
  EXPECT_EQ(lines, (QStringList{
                       R"("account","balance")",
                       R"("Assets:Broker","3.00 ABC")",
                       R"("Assets:Cash","$-1286.625")",
                       R"("Assets:Wallet","20.00 EUR")",
                       R"("Budget:Food","$100.000")",
                       R"("Expenses:Food","$1234.625")",
                       R"("Income:Ready to Assign","$-100.000")",
                   }))
      << balances.toStdString();
}

}  // namespace round_trip_test
}  // namespace quintavel
