// hledger and ledger read what the program writes as the program does: journals written by the
// serializer pass `hledger check`, and both peers' per-account balances equal our own sums (from
// the records written, and from reading the file back). The journal-load tool's totals on a
// generated journal equal the peers' too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Decimal.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/YearMonth.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Support/TempDirTest.h"

namespace quintavel {
namespace peer_cross_check_test {

// (account, commodity) -> quantity, zero totals left out: both peers hide them.
using Totals = std::map<std::pair<QString, QString>, Decimal>;

// Writes one tab-separated line per entry for failure messages. The map is ordered, so two dumps
// list their common keys in the same order and can be compared by eye.
std::string Describe(const Totals& totals) {
  std::string text;
  for (const auto& [key, quantity] : totals) {
    text += (key.first + u'\t' + key.second + u'\t' + quantity.ToString() + u'\n').toStdString();
  }
  return text;
}

// Call this once all postings are added: an account that gets $5 and later $-5 only reaches zero
// at the end, and removing entries earlier would not catch it.
Totals WithoutZeros(Totals totals) {
  std::erase_if(totals, [](const auto& entry) { return entry.second.IsZero(); });
  return totals;
}

// As the loaded journal sees a record: amounts inferred, virtual postings under their plain name
// (the peers drop the brackets).
void AddRecord(Totals& totals, const Record& record) {
  // A new record holds the inferred amounts, so the caller's record keeps its gaps and can still
  // be written without them.
  const Record inferred = record.WithInferredAmounts();
  for (const Posting& posting : *inferred.Postings) {
    if (!posting.Amount) continue;
    // Joining the segments gives the name without brackets. Each commodity has its own key, so 45
    // EUR bought for $49.50 is counted as two separate totals and never converted.
    totals[{posting.Account.Segments().join(u':'), posting.Amount->Commodity.Symbol}] +=
        posting.Amount->Amount;
  }
}

// The exit code starts at -1, so a program that failed to start or crashed does not pass a
// comparison with 0.
struct ProcessResult {
  int exit_code = -1;
  QByteArray out;
  QString err;
};

// Peers get their arguments as a list, a UTF-8 locale (hledger refuses non-ASCII text under the
// C locale) and no user configuration.
ProcessResult RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.remove(QStringLiteral("LEDGER_FILE"));
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  ProcessResult result;
  // Waits without a time limit. A false result here therefore usually means that the program could
  // not be started, for example because it is not installed; the message then carries the reason.
  if (!process.waitForFinished(-1)) {
    process.kill();
    process.waitForFinished();
    result.err = program + QStringLiteral(" did not finish: ") + process.errorString();
    return result;
  }
  // The exit code of a crashed process has no meaning, so -1 stands in for it.
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  // Output stays as raw bytes, because the generator tests hash it and parse it exactly as
  // written. Callers that want text decode it themselves.
  result.out = process.readAllStandardOutput();
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

Totals HledgerTotals(const QString& file) {
  // The bare layout gives each commodity a row of its own with three fields: account, commodity
  // and quantity. With --flat the account names are full paths, as in our own keys.
  const ProcessResult run =
      RunTool(QStringLiteral("hledger"),
              {"-f", file, "balance", "--flat", "--no-total", "-O", "csv", "--layout=bare"});
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
  // cannot be used in a function that returns one.
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  Totals totals;
  const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {  // after the header row
    const QStringList fields = testing::SplitCsvLine(lines[i].trimmed());
    const std::optional<Decimal> quantity =
        fields.size() == 3 ? Decimal::TryParse(fields[2]) : std::nullopt;
    // An unexpected row fails the test but does not stop the loop, so the totals reported later
    // still show the rest.
    if (!quantity) {
      ADD_FAILURE() << "unexpected hledger line: " << lines[i].toStdString();
      continue;
    }
    totals[{fields[0], fields[1]}] += *quantity;
  }
  return WithoutZeros(std::move(totals));
}

// ledger's balance report: each amount on its own line, the account name after two spaces on the
// last line of its amounts ("$-1,822.50" then "-5 EUR  Assets:Checking").
Totals LedgerTotals(const QString& file) {
  // --args-only makes ledger ignore its environment variables and init file, so personal settings
  // cannot change the report.
  const ProcessResult run = RunTool(QStringLiteral("ledger"),
                                    {"--args-only", "-f", file, "balance", "--flat", "--no-total"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  // Warnings count as failures too, even when ledger exits with 0.
  EXPECT_EQ(run.err, QString());
  Totals totals;
  // Amounts whose account is not known yet. In the example above "$-1,822.50" waits here until the
  // next line names Assets:Checking, and then both amounts are added to it.
  std::vector<Money> pending;
  for (const QString& line : QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts)) {
    // Trim before looking for the gap: amounts are right-aligned, and their leading spaces would
    // otherwise be taken for it. Single spaces, as in "-5 EUR" or "Opening Balances", do not
    // match.
    const QString trimmed = line.trimmed();
    const qsizetype gap = trimmed.indexOf(QStringLiteral("  "));
    const std::optional<Money> amount =
        Money::TryParse(gap < 0 ? QStringView(trimmed) : QStringView(trimmed).first(gap), u'.');
    if (!amount) {
      ADD_FAILURE() << "unexpected ledger line: " << line.toStdString();
      continue;
    }
    pending.push_back(*amount);
    // No gap means no account on this line, so the amount stays pending.
    if (gap < 0) continue;
    const QString account = trimmed.mid(gap).trimmed();
    for (const Money& money : pending) totals[{account, money.Commodity.Symbol}] += money.Amount;
    pending.clear();
  }
  // Leftover amounts mean the report did not have the expected form, and without this check they
  // would vanish from the totals unnoticed.
  EXPECT_TRUE(pending.empty()) << "amounts without an account in ledger's report";
  return WithoutZeros(std::move(totals));
}

// What the program itself reads back from the file.
Totals ParsedTotals(const QByteArray& text, const QString& file) {
  // Uses the same AddRecord as the expected totals, so a difference between the two comes from
  // writing or reading, not from the way they are summed. Results that are neither records nor
  // errors, such as directives, add nothing.
  Totals totals;
  for (const ParseResult& result : JournalParser::ParseAll(text, file)) {
    if (const auto* record = std::get_if<RecordParseResult>(&result)) {
      AddRecord(totals, record->Record);
    } else if (const auto* error = std::get_if<ErrorParseResult>(&result)) {
      ADD_FAILURE() << "unreadable line " << error->LineNumber << ": "
                    << error->Context.toStdString();
    }
  }
  return WithoutZeros(std::move(totals));
}

Money M(const char* amount, const char* commodity = "$") {
  return Money(Decimal::Parse(QString::fromLatin1(amount)),
               Commodity(QString::fromUtf8(commodity)));
}

// Account names are decoded as UTF-8 because some cases use names such as "Café & Bäckerei".
Posting P(const char* account, std::optional<Money> amount = std::nullopt) {
  return Posting{.Account = AccountPath(QString::fromUtf8(account)), .Amount = std::move(amount)};
}

// All records fall in March 2024 and only the day varies. The allocation case relies on that month
// when it restates what the serializer writes for it.
Record R(int day, const char* payee, std::vector<Posting> postings,
         ClearedStatus status = ClearedStatus::Cleared) {
  Record record;
  record.Date = QDate(2024, 3, day);
  record.Status = status;
  record.Payee = QString::fromUtf8(payee);
  record.SetMemo(QString());
  return record.WithPostings(std::move(postings));
}

struct Case {
  // Also becomes part of the GoogleTest test name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  std::string name;
  SymbolPosition position = SymbolPosition::Before;
  std::vector<Record> records{};
  // Text written in place of the records' own (the records then state what it holds).
  std::function<QString(const JournalSerializer&)> text{};
  // hledger 1.25 rejects a lot date inside a cost ("{$150.00, 2024-01-15}": "excessive trailing
  // digits"), which the program and ledger read; such a journal is checked against ledger only.
  bool hledger_reads = true;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;

  {
    // Only the first posting has an amount. The second is written without one, and all three
    // readers must work out $-12.50 for it.
    Record shop =
        R(1, "Café Müller", {P("Expenses:Food:Café & Bäckerei", M("12.50")), P("Assets:Checking")});
    shop.SetMemo("weekly");
    // A posting is copied, changed and handed back through WithPostings together with its
    // unchanged neighbour.
    Posting food = (*shop.Postings)[0];
    food.SetComment("lunch");
    food.SetImportTag("a1b2c3");
    shop = shop.WithPostings({food, (*shop.Postings)[1]})
               .WithComment(QString("receipt"))
               .WithOtherTags({Tag{"category", "food"}, Tag{"trip", "Zürich"}})
               .WithAttachments({Attachment{"ab12cd.jpg"}});
    cases.push_back({.name = "InferredAmountWithTagsAndAttachment", .records = {shop}});
  }
  {
    Posting from = P("Assets:Checking", M("-1234.56"));
    from.SetCommentLines({"    ; moved for the holidays"});
    cases.push_back({.name = "Transfer",
                     .records = {R(2, "Transfer", {from, P("Assets:Savings", M("1234.56"))},
                                   ClearedStatus::Pending)}});
  }
  {
    // Two amounts share one inferred source: 20.00 + 5.25 makes $-25.25 on the card.
    Record split = R(3, "Žabka",
                     {P("Expenses:Food", M("20.00")), P("Expenses:Household", M("5.25")),
                      P("Liabilities:CreditCard:Visa")},
                     ClearedStatus::Uncleared);
    split.SetCommentLines({"    ; paid by card"});
    cases.push_back({.name = "SplitWithInferredSource", .records = {split}});
  }
  {
    // The unit price has to match the other side, or the peers reject the record: 45 EUR at $1.10
    // is $49.50.
    Posting travel = P("Expenses:Travel", M("45.00", "EUR"));
    travel.SetPrice(PostingPrice{M("1.10"), false});
    cases.push_back({.name = "UnitPrice",
                     .records = {R(4, "Hôtel", {travel, P("Liabilities:Visa", M("-49.50"))})}});
  }
  {
    Posting euros = P("Assets:Wallet", M("20", "EUR"));
    // A total price, so the 20 EUR cost $22.10 together and not each.
    euros.SetPrice(PostingPrice{M("22.10"), true});
    cases.push_back({.name = "TotalPriceWithSymbolsAfter",
                     .position = SymbolPosition::After,
                     .records = {R(5, "Exchange", {euros, P("Assets:Checking", M("-22.10"))})}});
  }
  {
    Posting shares = P("Assets:Broker", M("10", "ABC"));
    // The cost is per unit here, 10 x $150.00 = $1,500.00, while the lot below states $610.00 for
    // all four. The expected holding is 14 ABC, whatever was paid for it.
    shares.SetCost(CostBasis{M("150.00"), false, std::nullopt});
    Posting lot = P("Assets:Broker", M("4", "ABC"));
    lot.SetCost(CostBasis{M("610.00"), true, std::nullopt});
    cases.push_back({.name = "UnitAndTotalCosts",
                     .records = {R(6, "Broker", {shares, P("Assets:Checking", M("-1500.00"))}),
                                 R(7, "Broker", {lot, P("Assets:Checking", M("-610.00"))})}});
  }
  {
    Posting shares = P("Assets:Broker", M("10", "ABC"));
    shares.SetCost(CostBasis{M("150.00"), false, QDate(2024, 1, 15)});
    cases.push_back({.name = "CostWithLotDate",
                     .records = {R(8, "Broker", {shares, P("Assets:Checking", M("-1500.00"))})},
                     .hledger_reads = false});
  }
  {
    // States by hand what the allocation below should contain. The expected totals come from these
    // two postings and the file text from the serializer, so amount, month and category must be
    // kept in step in both places.
    Posting envelope{.Account = AccountPath("Budget:Food:Groceries", true), .Amount = M("100")};
    Posting ready{.Account = AccountPath("Income:Ready to Assign", true), .Amount = M("-100")};
    cases.push_back({.name = "Allocation",
                     .records = {R(1, "Budget allocation", {envelope, ready})},
                     .text = [](const JournalSerializer& serializer) {
                       return serializer.SerializeAllocation(
                           YearMonth{2024, 3}, AccountPath("Expenses:Food:Groceries"), M("100.00"));
                     }});
  }
  {
    // The first posting has no amount, only an assignment to $100.00, which agrees with the
    // $-100.00 opposite it. Spending $20.00 the day after must then leave exactly the asserted
    // $80.00, so both the order of the records and their figures matter.
    Posting assigned = P("Assets:Cash");
    assigned.SetBalanceAssertion("= $100.00");
    Posting spent = P("Assets:Cash", M("-20.00"));
    spent.SetBalanceAssertion("= $80.00");
    cases.push_back(
        {.name = "BalanceAssignmentAndAssertion",
         .records = {R(9, "Opening", {assigned, P("Equity:Opening Balances", M("-100.00"))}),
                     R(10, "Kiosk", {spent, P("Expenses:Food", M("20.00"))})}});
  }
  {
    // Records read without a blank line after them are written back to back.
    SourceLocation tight{.File = "main.journal", .AmountColumn = 40, .FollowedByBlankLine = false};
    cases.push_back(
        {.name = "RecordsWithoutBlankLines",
         .records = {
             R(11, "Bakery", {P("Expenses:Food", M("3.20")), P("Assets:Cash")}).WithSource(tight),
             R(12, "Bakery", {P("Expenses:Food", M("4.10")), P("Assets:Cash")})
                 .WithSource(tight)}});
  }
  {
    // The dollar amount needs both group separators and a third decimal, and the BTC amount needs
    // eight. A writer that rounded to two decimals would show up as different totals.
    cases.push_back(
        {.name = "LargeAmountsAndManyDecimals",
         .records = {
             R(13, "Opening", {P("Assets:Broker", M("1234567.891")), P("Equity:Opening Balances")}),
             R(14, "Coins",
               {P("Assets:Crypto", M("0.12345678", "BTC")),
                P("Equity:Opening Balances", M("-0.12345678", "BTC"))})}});
  }
  return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

// Parameters come through WithParamInterface because the base class is already a GoogleTest
// fixture. TestWithParam would bring in a second Test base.
class PeerCrossCheckTest : public testing::TempDirTest,
                           public ::testing::WithParamInterface<Case> {};

TEST_P(PeerCrossCheckTest, PeersAcceptTheWrittenJournalAndAgreeOnTotals) {
  const Case& test = GetParam();
  const JournalSerializer serializer(
      std::make_shared<CurrencyFormatter>(CurrencyConfig{"$", test.position}));
  QString text;
  Totals expected;
  // A case with its own text function supplies the whole file, and its records then only feed the
  // expected totals.
  if (test.text) text = test.text(serializer);
  for (const Record& record : test.records) {
    if (!test.text) text += serializer.Serialize(record);
    AddRecord(expected, record);
  }
  expected = WithoutZeros(std::move(expected));
  // Empty totals would match a reader that found nothing at all, so the comparisons below would
  // prove nothing.
  ASSERT_FALSE(expected.empty());
  const QByteArray bytes = text.toUtf8();
  WriteFile("main.journal", bytes);
  const QString file = Path("main.journal");
  // Adds the written journal to each failure message from here on.
  SCOPED_TRACE(text.toStdString());

  EXPECT_EQ(ParsedTotals(bytes, file), expected) << Describe(ParsedTotals(bytes, file));
  // Skips only hledger's part of the test. Our own parser and ledger still have to agree on such a
  // journal.
  if (test.hledger_reads) {
    // The check command covers more than totals: it also fails when a transaction does not balance
    // or an assertion does not hold.
    const ProcessResult check = RunTool(QStringLiteral("hledger"), {"-f", file, "check"});
    EXPECT_EQ(check.exit_code, 0) << check.err.toStdString();
    const Totals hledger = HledgerTotals(file);
    EXPECT_EQ(hledger, expected) << Describe(hledger);
  }
  const Totals ledger = LedgerTotals(file);
  EXPECT_EQ(ledger, expected) << Describe(ledger);
}

INSTANTIATE_TEST_SUITE_P(Journals, PeerCrossCheckTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// The assertions written are the ones the peers check: a false one makes both refuse the journal.
using WrittenAssertionTest = testing::TempDirTest;

TEST_F(WrittenAssertionTest, PeersRefuseAFalseAssertion) {
  // The record itself balances, 20.00 against -20.00, so only the assertion is wrong: the cash
  // account stands at $-20.00 and not at $-25.00.
  Posting spent = P("Assets:Cash", M("-20.00"));
  spent.SetBalanceAssertion("= $-25.00");
  const JournalSerializer serializer(
      std::make_shared<CurrencyFormatter>(CurrencyConfig{"$", SymbolPosition::Before}));
  WriteFile("main.journal",
            serializer.Serialize(R(10, "Kiosk", {spent, P("Expenses:Food", M("20.00"))})).toUtf8());
  const QString file = Path("main.journal");

  const ProcessResult hledger = RunTool(QStringLiteral("hledger"), {"-f", file, "check"});
  EXPECT_NE(hledger.exit_code, 0);
  // A nonzero exit code alone would also come from a missing program or a syntax error. The
  // message must name the assertion.
  EXPECT_TRUE(hledger.err.contains(QStringLiteral("assertion"))) << hledger.err.toStdString();
  const ProcessResult ledger =
      RunTool(QStringLiteral("ledger"), {"--args-only", "-f", file, "balance"});
  EXPECT_NE(ledger.exit_code, 0);
  EXPECT_TRUE(ledger.err.contains(QStringLiteral("assertion"), Qt::CaseInsensitive))
      << ledger.err.toStdString();
}

// The tools built beside the test programs.
QString BenchTool(const char* name) {
  // Resolved from the directory of the running test program and not from the working directory, so
  // the tests can be started from anywhere as long as bench lies beside that directory.
  return QDir(QCoreApplication::applicationDirPath())
      .absoluteFilePath(QStringLiteral("../bench/") + QString::fromLatin1(name));
}

// journal-gen's arguments for 300 transactions of each shape, seed 5.
struct GeneratedShape {
  std::string name;
  QStringList arguments;
};

void PrintTo(const GeneratedShape& shape, std::ostream* out) { *out << shape.name; }

class JournalLoadPeerTest : public testing::TempDirTest,
                            public ::testing::WithParamInterface<GeneratedShape> {};

TEST_P(JournalLoadPeerTest, TotalsOfAGeneratedJournalEqualThePeers) {
  const ProcessResult generated = RunTool(BenchTool("journal-gen"), GetParam().arguments);
  // Stops here on failure, because everything below reads the generated text.
  ASSERT_EQ(generated.exit_code, 0) << generated.err.toStdString();
  // The entry file includes the generated journal, so the load follows includes too.
  WriteFile("2015.journal", generated.out);
  // Adds one record of its own with an inferred amount, which makes 301 records with the 300
  // generated ones. A load that ignored the include would find just one.
  WriteFile("main.journal",
            "include 2015.journal\n"
            "\n"
            "2016-06-01 Gift\n"
            "    Expenses:Gifts  $25.00\n"
            "    Assets:Cash\n");
  const QString file = Path("main.journal");

  const ProcessResult check = RunTool(QStringLiteral("hledger"), {"-f", file, "check"});
  EXPECT_EQ(check.exit_code, 0) << check.err.toStdString();

  const ProcessResult loaded = RunTool(BenchTool("journal-load"), {file});
  ASSERT_EQ(loaded.exit_code, 0) << loaded.err.toStdString();
  // The tool reports its record count on the error stream and leaves standard output to the totals
  // alone.
  EXPECT_TRUE(loaded.err.contains(QStringLiteral("records: 301"))) << loaded.err.toStdString();
  Totals ours;
  QStringList keys;
  for (const QString& line : QString::fromUtf8(loaded.out).split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(u'\t');
    const std::optional<Decimal> quantity =
        fields.size() == 3 ? Decimal::TryParse(fields[2]) : std::nullopt;
    // Each line must hold account, commodity and quantity separated by tabs. The test stops at the
    // first one that does not, since the quantity is used right after.
    ASSERT_TRUE(quantity) << line.toStdString();
    ours[{fields[0], fields[1]}] += *quantity;
    keys.append(fields[0] + u'\t' + fields[1]);
  }
  // The tool must print its totals ordered by account and then commodity. The keys are collected
  // in output order and compared with a sorted copy, because the map alone would hide a wrong
  // order.
  QStringList sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);
  ours = WithoutZeros(std::move(ours));
  // Guards against three tools agreeing on a nearly empty result.
  EXPECT_GT(ours.size(), 10u);

  const Totals hledger = HledgerTotals(file);
  EXPECT_EQ(ours, hledger) << Describe(ours) << "hledger:\n" << Describe(hledger);
  const Totals ledger = LedgerTotals(file);
  EXPECT_EQ(ours, ledger) << Describe(ours) << "ledger:\n" << Describe(ledger);
}

// Both shapes use the same count and seed and differ only in the --plain switch.
INSTANTIATE_TEST_SUITE_P(Shapes, JournalLoadPeerTest,
                         ::testing::Values(GeneratedShape{"Default", {"300", "5"}},
                                           GeneratedShape{"Plain", {"--plain", "300", "5"}}),
                         [](const ::testing::TestParamInfo<GeneratedShape>& info) {
                           return info.param.name;
                         });

// A failed run is recorded as a test failure and whatever was printed is still returned, so
// callers go on with possibly empty text.
QByteArray Generate(const QStringList& arguments) {
  const ProcessResult generated = RunTool(BenchTool("journal-gen"), arguments);
  EXPECT_EQ(generated.exit_code, 0) << generated.err.toStdString();
  return generated.out;
}

// Load benchmarks and their recorded figures rely on the default text staying exactly as it is.
TEST(JournalGenTest, DefaultShapeTextIsUnchanged) {
  // Any changed byte gives another digest, line endings included. The failure shows only the two
  // hashes, not where the text differs.
  EXPECT_EQ(QCryptographicHash::hash(Generate({"300", "5"}), QCryptographicHash::Sha256).toHex(),
            "194e35f61620421accef52917f1c3da3237819a3bea52f5230b5d630c6fcd9b8");
}

TEST(JournalGenTest, PlainShapeIsTheSameForASeedAndDiffersAcrossSeeds) {
  // The same arguments must give the same bytes. A new seed must change the text, and so must
  // leaving out --plain, which shows that the switch has an effect.
  const QByteArray first = Generate({"--plain", "200", "7"});
  EXPECT_EQ(Generate({"--plain", "200", "7"}), first);
  EXPECT_NE(Generate({"--plain", "200", "8"}), first);
  EXPECT_NE(Generate({"200", "7"}), first);
  // Zero transactions give no output at all, not even a header or a blank line.
  EXPECT_EQ(Generate({"--plain", "0", "7"}), QByteArray());
}

// Every record: a date, a payee, two postings in dollars that balance, the second amount written
// or left to be inferred, and nothing else (no directives, statuses, prices, costs, virtual
// postings, tags or comments).
TEST(JournalGenTest, PlainShapeHoldsOnlyPlainBalancedRecords) {
  const QByteArray text = Generate({"--plain", "500", "3"});
  for (const QByteArray& line : text.split('\n')) {
    // What remains after this are unindented lines, and each of those must be a record header.
    if (line.isEmpty() || line.startsWith("    ")) continue;
    // Ten characters of ISO date, one space, then the payee without a status mark before it. The
    // length is tested before positions 10 and 11 are read, so the order of the conditions
    // matters.
    EXPECT_TRUE(QDate::fromString(QString::fromLatin1(line.left(10)), Qt::ISODate).isValid() &&
                line.size() > 11 && line[10] == ' ' && line[11] != '*' && line[11] != '!')
        << "not a plain header: " << line.toStdString();
  }
  // Each of these characters would introduce a feature the plain shape leaves out, such as ';' for
  // a comment or '@' for a price. Payees and account names must avoid them too.
  for (const char forbidden : {';', '@', '{', '[', '(', '=', '|'}) {
    EXPECT_FALSE(text.contains(forbidden)) << "found '" << forbidden << "'";
  }

  int records = 0;
  int inferred = 0;
  // Starts as a null date, which sorts before any valid one, so the first record passes the order
  // check below.
  QDate previous;
  for (const ParseResult& result : JournalParser::ParseAll(text, QStringLiteral("plain.journal"))) {
    if (const auto* error = std::get_if<ErrorParseResult>(&result)) {
      ADD_FAILURE() << "unreadable line " << error->LineNumber << ": "
                    << error->Context.toStdString();
      continue;
    }
    const auto* parsed = std::get_if<RecordParseResult>(&result);
    ASSERT_NE(parsed, nullptr) << "something other than a record";
    const Record& record = parsed->Record;
    ++records;
    EXPECT_FALSE(record.Payee.isEmpty());
    // Records come in date order; several on the same day are allowed.
    EXPECT_GE(record.Date, previous);
    previous = record.Date;
    ASSERT_EQ(record.Postings->size(), 2u);
    const Posting& first = (*record.Postings)[0];
    const Posting& second = (*record.Postings)[1];
    // The first amount is always written, so at most one amount per record is left to infer. It
    // must not be zero either.
    ASSERT_TRUE(first.Amount);
    EXPECT_EQ(first.Amount->Commodity.Symbol, QStringLiteral("$"));
    EXPECT_FALSE(first.Amount->Amount.IsZero());
    if (!second.Amount) {
      ++inferred;
    } else {
      EXPECT_EQ(second.Amount->Commodity.Symbol, QStringLiteral("$"));
      // Decimal sums are compared with zero exactly, without a tolerance.
      EXPECT_TRUE((first.Amount->Amount + second.Amount->Amount).IsZero())
          << record.Payee.toStdString() << " on " << record.Date.toString().toStdString();
    }
  }
  EXPECT_EQ(records, 500);
  // Both forms people write occur.
  EXPECT_GT(inferred, 100);
  EXPECT_LT(inferred, 400);
}

}  // namespace peer_cross_check_test
}  // namespace quintavel
