#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Entities/Record.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/ScopedLocale.h"
#include "Support/TempDirTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace journal_writer_test {

using testing::WaitFor;

// Records and names are ordered by the default locale's collation; the tests fix it.
using ScopedDefaultLocale = testing::ScopedLocale;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// A posting in dollars or, for an empty amount, without one. "[...]" makes it virtual.
Posting P(const char* account, const char* amount = "") {
  Posting posting{.Account = AccountPath(QString::fromUtf8(account))};
  if (*amount != '\0') posting.Amount = Money(D(amount), Commodity("$"));
  return posting;
}

Record R(QDate date, ClearedStatus status, const char* payee, const char* memo,
         std::vector<Posting> postings) {
  Record record;
  record.Date = date;
  record.Status = status;
  record.Payee = QString::fromUtf8(payee);
  record.SetMemo(QString::fromUtf8(memo));
  return record.WithPostings(std::move(postings));
}

// What a first import hands over, in no particular order: two years, every status, payees that
// sort differently by collation than by code point, a tie that keeps its input order, an amount
// left to be inferred, amounts with more than two decimals, a virtual allocation, and an account
// name longer than the account column.
std::vector<Record> ImportedRecords() {
  const ClearedStatus cleared = ClearedStatus::Cleared;
  return {
      R(QDate(2024, 3, 5), cleared, "Coffee Shop", "Latte",
        {P("Expenses:Food:Coffee", "4.50"), P("Assets:Checking", "-4.50")}),
      R(QDate(2023, 12, 30), ClearedStatus::Pending, "Landlord", "",
        {P("Expenses:Rent", "1234.56"), P("Assets:Checking")}),
      R(QDate(2024, 3, 5), ClearedStatus::Uncleared, "", "ATM withdrawal",
        {P("Assets:Cash", "100"), P("Assets:Checking", "-100")}),
      R(QDate(2024, 3, 5), cleared, "bakery", "",
        {P("Expenses:Food:Groceries", "0.125"), P("Expenses:Food:Groceries", "0.125"),
         P("Liabilities:CreditCard:Visa", "-0.25")}),
      R(QDate(2024, 1, 15), cleared, "Employer", "",
        {P("Assets:Checking", "2500"), P("Income:Salary", "-2500")}),
      R(QDate(2024, 1, 1), cleared, "Budget allocation", "",
        {P("[Budget:Food:Groceries]", "300"), P("[Income:Ready to Assign]", "-300")}),
      R(QDate(2023, 6, 1), ClearedStatus::Uncleared, "", "",
        {P("Tracking:House", "250000"), P("Equity:Opening Balances", "-250000")}),
      R(QDate(2024, 2, 10), cleared, "Furniture Store", "",
        {P("Expenses:Home:Furniture and Appliances From The Big Store", "1899.99"),
         P("Liabilities:CreditCard:Visa", "-1899.99")}),
      R(QDate(2024, 3, 5), cleared, "Coffee Shop", "Muffin",
        {P("Expenses:Food:Coffee", "3.25"), P("Assets:Checking", "-3.25")}),
  };
}

const QStringList kAccountNames{"Assets:Checking",     "Liabilities:Loan",
                                "Assets:Cash",         "Tracking:House",
                                "Assets:bank Savings", "Liabilities:CreditCard:Visa",
                                "Equity:Other"};
const QStringList kCategoryNames{"Expenses:Rent",
                                 "Income:Salary",
                                 "Expenses:Food:Groceries",
                                 "Budget:Food:Groceries",
                                 "Expenses:Home:Furniture and Appliances From The Big Store",
                                 "Expenses:Food:Coffee",
                                 "Other:Thing"};

QString Today() { return QDate::currentDate().toString("yyyy-MM-dd"); }

class JournalWriterTest : public testing::TempDirTest {
 protected:
  Result<Unit> Write(const std::vector<Record>& records, const QString& folder = "journal",
                     const QStringList& accounts = kAccountNames,
                     const QStringList& categories = kCategoryNames) {
    return WaitFor(JournalWriter::WriteToJournalFolderAsync(files_, Path(folder), records, accounts,
                                                            categories, "Test Bank", "$"));
  }

  // Every file under `folder`, by relative path, with its bytes.
  QMap<QString, QByteArray> Snapshot(const QString& folder) const {
    QMap<QString, QByteArray> files;
    const QDir root(Path(folder));
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      file.open(QIODevice::ReadOnly);
      files.insert(root.relativeFilePath(path), file.readAll());
    }
    return files;
  }

  // The lines of one written year file.
  QStringList YearLines(int year, const QString& folder = "journal") const {
    return QString::fromUtf8(ReadFile(folder + "/includes/" + QString::number(year) + ".journal"))
        .split(u'\n');
  }

  ScopedDefaultLocale locale_{QLocale(QLocale::English, QLocale::UnitedStates)};
  std::shared_ptr<IFileSystem> files_ = std::make_shared<DesktopFileSystem>();
};

TEST_F(JournalWriterTest, WritesTheGoldenFolder) {
  const QString before = Today();
  ASSERT_TRUE(Write(ImportedRecords()).IsOk());
  const QString after = Today();

  const QStringList golden{"main.journal", "accounts.journal", "includes/2023.journal",
                           "includes/2024.journal"};
  EXPECT_EQ(Snapshot("journal").keys(), (QStringList{"accounts.journal", "includes/2023.journal",
                                                     "includes/2024.journal", "main.journal"}));
  for (const QString& name : golden) {
    SCOPED_TRACE(name.toStdString());
    QFile file(testing::TestDataPath("Infrastructure/Import/Fixtures/JournalWriter/" + name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString expected = QString::fromUtf8(file.readAll());
    const QString written = QString::fromUtf8(ReadFile("journal/" + name));
    // The files carry the date they were written; the golden files hold a marker instead.
    QString expected_today = expected;
    expected_today.replace("@TODAY@", after);
    if (written != expected_today) {
      EXPECT_EQ(written, QString(expected).replace("@TODAY@", before));
    }
  }
}

// hledger reads the folder without complaint, finds every account and the commodity declared,
// and its balances are the totals of the imported records (the inferred amount included).
TEST_F(JournalWriterTest, HledgerAcceptsTheFolderAndAgreesOnTotals) {
  const std::vector<Record> records = ImportedRecords();
  ASSERT_TRUE(Write(records).IsOk());
  const QString main = Path("journal/main.journal");

  const testing::HledgerRun check =
      testing::RunHledger({"-f", main, "check", "accounts", "commodities", "ordereddates"});
  EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();

  // Amounts as normalised text, so that a difference prints readably.
  std::map<QString, Decimal> expected;
  for (const Record& record : records) {
    const Record inferred = record.WithInferredAmounts();
    for (const Posting& posting : *inferred.Postings) {
      expected[posting.Account.Segments().join(u':')] += posting.Amount->Amount;
    }
  }
  std::map<QString, QString> expected_text;
  for (const auto& [account, total] : expected) {
    if (!total.IsZero()) expected_text[account] = total.Normalize().ToString();
  }

  const testing::HledgerRun balance =
      testing::RunHledger({"-f", main, "balance", "--flat", "--no-total", "-O", "csv"});
  ASSERT_EQ(balance.ExitCode, 0) << balance.Errors.toStdString();
  std::map<QString, QString> totals;
  for (const QStringList& row : testing::CsvRows(balance.Output)) {
    ASSERT_EQ(row.size(), 2);
    const std::optional<Money> amount = Money::TryParse(row[1]);
    ASSERT_TRUE(amount) << row[1].toStdString();
    EXPECT_EQ(amount->Commodity.Symbol, "$");
    totals[row[0]] = amount->Amount.Normalize().ToString();
  }
  EXPECT_EQ(totals, expected_text);
}

TEST_F(JournalWriterTest, WithoutRecordsWritesNoYearFile) {
  ASSERT_TRUE(Write({}).IsOk());

  EXPECT_FALSE(Exists("journal/includes"));
  const QString main = QString::fromUtf8(ReadFile("journal/main.journal"));
  EXPECT_TRUE(main.endsWith("\n\ninclude accounts.journal\n\n")) << main.toStdString();
  const testing::HledgerRun check =
      testing::RunHledger({"-f", Path("journal/main.journal"), "check"});
  EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();
}

TEST_F(JournalWriterTest, HeaderLineShowsStatusAndDescription) {
  struct Case {
    ClearedStatus status;
    const char* payee;
    const char* memo;
    const char* header;
  };
  const Case cases[] = {
      {ClearedStatus::Cleared, "Coffee Shop", "Latte", "2024-03-05 * Coffee Shop | Latte"},
      {ClearedStatus::Pending, "Coffee Shop", "", "2024-03-05 ! Coffee Shop"},
      {ClearedStatus::Uncleared, "", "Latte", "2024-03-05 Latte"},
      {ClearedStatus::Uncleared, "", "", "2024-03-05 "},
      {ClearedStatus::Cleared, "", "", "2024-03-05 * "},
      // A line break would split the header and make the rest a line of its own.
      {ClearedStatus::Cleared, "Corner\r\nShop", "two\nlines",
       "2024-03-05 * Corner Shop | two lines"},
      // Texts that would read back as something else take the form that reads back as saved.
      {ClearedStatus::Cleared, "A  ; B", "", "2024-03-05 * A  , B"},
      {ClearedStatus::Uncleared, "* Star", "", "2024-03-05 Star"},
      {ClearedStatus::Cleared, "Trail |", "x ; y", "2024-03-05 * Trail / | x , y"},
      {ClearedStatus::Cleared, "  Spaced  ", " memo ", "2024-03-05 * Spaced | memo"},
      {ClearedStatus::Uncleared, "", "! alone | here", "2024-03-05 alone / here"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const QString folder = "case" + QString::number(n++);
    ASSERT_TRUE(Write({R(QDate(2024, 3, 5), c.status, c.payee, c.memo,
                         {P("Expenses:Food", "1"), P("Assets:Checking", "-1")})},
                      folder)
                    .IsOk());
    const QStringList lines = YearLines(2024, folder);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[3], c.header);
    EXPECT_EQ(lines[4], "    Expenses:Food" + QString(50 - 13, u' ') + " " +
                            QString("$1.00").rightJustified(15));
  }
}

TEST_F(JournalWriterTest, PostingLinesAlignTheirAmounts) {
  struct Case {
    const char* account;
    const char* amount;
    const char* line;
  };
  const QString long_account = "Expenses:" + QString(45, u'x');  // 54 characters
  const Case cases[] = {
      {"Assets:Checking", "-12.34",
       "    Assets:Checking                                            $-12.34"},
      {"[Budget:Food]", "1234567.8",
       "    [Budget:Food]                                        $1,234,567.80"},
      {"Assets:Checking", "", "    Assets:Checking"},
      {"Assets:Crypto", "0.12345678",
       "    Assets:Crypto                                          $0.12345678"},
      {"Assets:Big", "-123456789012.5",
       "    Assets:Big                                         $-123,456,789,012.50"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const QString folder = "case" + QString::number(n++);
    ASSERT_TRUE(
        Write({R(QDate(2024, 3, 5), ClearedStatus::Cleared, "x", "", {P(c.account, c.amount)})},
              folder)
            .IsOk());
    EXPECT_EQ(YearLines(2024, folder)[4], c.line);
  }

  // A name beyond the account column pushes the amount right instead of being cut.
  Posting posting{.Account = AccountPath(long_account), .Amount = Money(D("5"), Commodity("$"))};
  ASSERT_TRUE(
      Write({R(QDate(2024, 3, 5), ClearedStatus::Cleared, "x", "", {posting})}, "long").IsOk());
  EXPECT_EQ(YearLines(2024, "long")[4],
            "    " + long_account + " " + QString("$5.00").rightJustified(15));
}

TEST_F(JournalWriterTest, AmountsAreWrittenInThePassedSymbol) {
  Posting euros{.Account = AccountPath("Assets:Bank"), .Amount = Money(D("-7.5"), Commodity("€"))};
  ASSERT_TRUE(WaitFor(JournalWriter::WriteToJournalFolderAsync(
                          files_, Path("journal"),
                          {R(QDate(2024, 3, 5), ClearedStatus::Cleared, "x", "",
                             {euros, P("Expenses:Food")})},
                          {"Assets:Bank"}, {"Expenses:Food"}, "Bank", "EUR"))
                  .IsOk());
  EXPECT_EQ(YearLines(2024)[4], "    Assets:Bank" + QString(50 - 11, u' ') + " " +
                                    QString("EUR-7.50").rightJustified(15));
  EXPECT_TRUE(ReadFile("journal/accounts.journal").contains("\ncommodity EUR1,000.00\n"));
  const testing::HledgerRun check =
      testing::RunHledger({"-f", Path("journal/main.journal"), "check", "commodities"});
  EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();
}

// An hledger journal brought into a new one may hold other currencies and shares: they keep their
// commodity, and only the journal's own currency, by any of its names, takes the passed symbol.
TEST_F(JournalWriterTest, AmountsInOtherCommoditiesKeepTheirCommodity) {
  struct Case {
    const char* commodity;
    QString written;
  };
  const std::vector<Case> cases = {{"$", "$-7.50"},      {"USD", "$-7.50"},
                                   {"usd", "$-7.50"},    {"", "$-7.50"},
                                   {"EUR", "-7.50 EUR"}, {"€", "€-7.50"},
                                   {"ABC", "-7.50 ABC"}, {"S&P 500", "-7.50 \"S&P 500\""}};
  std::vector<Record> records;
  for (const Case& c : cases) {
    Posting posting{.Account = AccountPath("Assets:Bank"),
                    .Amount = Money(D("-7.5"), Commodity(QString::fromUtf8(c.commodity)))};
    records.push_back(
        R(QDate(2024, 3, 5), ClearedStatus::Cleared, "x", "", {posting, P("Expenses:Food")}));
  }
  ASSERT_TRUE(Write(records).IsOk());

  const QStringList lines = YearLines(2024);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].commodity);
    EXPECT_EQ(
        lines[4 + 4 * static_cast<qsizetype>(i)],
        "    Assets:Bank" + QString(50 - 11, u' ') + " " + cases[i].written.rightJustified(15));
  }
  const testing::HledgerRun balance = testing::RunHledger(
      {"-f", Path("journal/main.journal"), "balance", "Assets:Bank", "--no-total", "-O", "csv"});
  ASSERT_EQ(balance.ExitCode, 0) << balance.Errors.toStdString();
  for (const char* total : {"$-30.00", "-7.50 EUR", "€-7.50", "-7.50 ABC"}) {
    EXPECT_TRUE(balance.Output.contains(QString::fromUtf8(total))) << balance.Output.toStdString();
  }
}

// A journal brought in from hledger keeps every price, cost and posting comment: the new
// journal's totals at cost are the source's, and the comments are where they were.
TEST_F(JournalWriterTest, PricesCostsAndPostingCommentsOfAnHledgerJournalAreKept) {
  const QByteArray source =
      "2024-01-05 Broker\n"
      "    Assets:Broker  10 ABC {$150.00} @ $155.00  ; first lot\n"
      "    Assets:Checking  $-1550.00\n"
      "\n"
      "2024-02-01 Exchange\n"
      "    Assets:Euro  100 EUR @@ $110.00\n"
      "    Assets:Checking  ; wire, import:ab12\n"
      "\n"
      "2024-03-01 Sale\n"
      "    Assets:Broker  -5 ABC {{$750.00}} @ $160.00\n"
      "    Assets:Checking  $800.00\n";
  WriteFile("source.journal", source);
  std::vector<Record> records;
  for (ParseResult& result : JournalParser::ParseAll(source, Path("source.journal"))) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) records.push_back(record->Record);
  }
  ASSERT_EQ(records.size(), 3u);
  ASSERT_TRUE(Write(records).IsOk());

  const QString written = QString::fromUtf8(ReadFile("journal/includes/2024.journal"));
  for (const char* part :
       {"10.00 ABC {$150.00} @ $155.00  ; first lot", "100.00 EUR @@ $110.00",
        "Assets:Checking  ; wire, import:ab12", "-5.00 ABC {{$750.00}} @ $160.00"}) {
    EXPECT_TRUE(written.contains(QString::fromUtf8(part))) << part << "\n" << written.toStdString();
  }
  const auto at_cost = [](const QString& file) {
    const testing::HledgerRun run =
        testing::RunHledger({"-f", file, "balance", "--flat", "--no-total", "-B", "-O", "csv"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The accounts in the order the journal declares them differ: compared as a set.
    QStringList lines = run.Output.split(u'\n');
    lines.sort();
    return lines;
  };
  EXPECT_EQ(at_cost(Path("journal/main.journal")), at_cost(Path("source.journal")));
  const testing::HledgerRun check =
      testing::RunHledger({"-f", Path("journal/main.journal"), "check"});
  EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();
}

// A folder that already holds a journal is never written into: the user picked the wrong folder,
// or an earlier import lives there.
TEST_F(JournalWriterTest, RefusesAFolderThatHoldsAJournal) {
  const char* const existing[] = {"main.journal", "accounts.journal", "Budget.HLEDGER",
                                  "old.ledger",   "rates.prices",     "includes/2024.journal"};
  int n = 0;
  for (const char* name : existing) {
    SCOPED_TRACE(name);
    const QString folder = "taken" + QString::number(n++);
    WriteFile(folder + "/" + name, "2020-01-01 Precious\n    a  $1\n    b\n");
    WriteFile(folder + "/notes.txt", "keep me");
    const QMap<QString, QByteArray> before = Snapshot(folder);

    const Result<Unit> result = Write(ImportedRecords(), folder);

    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.Error().Code, ErrorCode::JournalWriter);
    EXPECT_TRUE(result.Error().Message.startsWith("Failed to write journal: "));
    EXPECT_TRUE(result.Error().Message.contains(QString::fromUtf8(name)))
        << result.Error().Message.toStdString();
    EXPECT_EQ(Snapshot(folder), before);
  }
}

TEST_F(JournalWriterTest, WritesBesideFilesThatAreNoJournal) {
  WriteFile("journal/notes.txt", "keep me");
  // A year the import does not write.
  WriteFile("journal/includes/2019.journal", "; old\n");
  WriteFile("journal/archive/main.journal", "; elsewhere\n");

  ASSERT_TRUE(Write(ImportedRecords()).IsOk());

  EXPECT_EQ(ReadFile("journal/notes.txt"), "keep me");
  EXPECT_EQ(ReadFile("journal/includes/2019.journal"), "; old\n");
  EXPECT_TRUE(Exists("journal/main.journal"));
}

TEST_F(JournalWriterTest, AFailedWriteEndsTheWritingAndKeepsWhatWasWritten) {
  auto recording = std::make_shared<testing::RecordingFileSystem>();
  recording->FailWritesTo(QDir(Path("journal")).filePath("accounts.journal"));

  const Result<Unit> result = WaitFor(
      JournalWriter::WriteToJournalFolderAsync(recording, Path("journal"), ImportedRecords(),
                                               kAccountNames, kCategoryNames, "Test Bank", "$"));

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::FileSystem::WriteAllText);
  EXPECT_TRUE(Exists("journal/includes/2023.journal"));
  EXPECT_TRUE(Exists("journal/includes/2024.journal"));
  EXPECT_FALSE(Exists("journal/main.journal"));
}

TEST_F(JournalWriterTest, AnExceptionBecomesAJournalWriterFailure) {
  const Result<Unit> without_files = WaitFor(JournalWriter::WriteToJournalFolderAsync(
      nullptr, Path("journal"), ImportedRecords(), kAccountNames, kCategoryNames, "x", "$"));
  ASSERT_FALSE(without_files.IsOk());
  EXPECT_EQ(without_files.Error().Code, ErrorCode::JournalWriter);
  EXPECT_TRUE(without_files.Error().Message.startsWith("Failed to write journal: "));

  CancellationTokenSource source;
  source.Cancel();
  const Result<Unit> cancelled = WaitFor(JournalWriter::WriteToJournalFolderAsync(
      files_, Path("journal"), ImportedRecords(), kAccountNames, kCategoryNames, "x", "$",
      source.Token()));
  ASSERT_FALSE(cancelled.IsOk());
  EXPECT_EQ(cancelled.Error().Code, ErrorCode::JournalWriter);
  EXPECT_FALSE(Exists("journal"));
}

TEST(JournalWriterAccountNamesTest, CreditCardsAreToldByTheLastSegment) {
  struct Case {
    const char* name;
    bool card;
  };
  const Case cases[] = {
      {"Chase Visa", true},
      {"Assets:Cards:MasterCard Gold", true},
      {"AMEX", true},
      {"American Express Platinum", true},
      {"Discover Savings", true},
      {"My Credit Card", true},
      {"Chase Credit", true},
      {"Checking", false},
      {"Assets:Visa Cash:Checking", false},
      // "Credit" in the name of a credit union or a bank is no card.
      {"Credit Union Checking", false},
      {"Navy Federal Credit Union", false},
      {"First Credit Bank Savings", false},
      {"Credit Union Visa", true},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JournalWriter::IsCreditCardAccount(QString::fromUtf8(c.name)), c.card) << c.name;
  }
}

TEST(JournalWriterAccountNamesTest, AccountPathsFollowBudgetAndCardKind) {
  EXPECT_EQ(JournalWriter::BuildAccountPath("Chase Visa", "Chase Visa", true),
            "Liabilities:CreditCard:Chase Visa");
  EXPECT_EQ(JournalWriter::BuildAccountPath("Chase Visa", "Chase Visa", false),
            "Tracking:Chase Visa");
  EXPECT_EQ(
      JournalWriter::BuildAccountPath("Credit Union: Checking", "Credit Union- Checking", true),
      "Assets:Credit Union- Checking");
  EXPECT_EQ(JournalWriter::BuildAccountPath("House", "House", false), "Tracking:House");
}

}  // namespace journal_writer_test
}  // namespace quintavel
