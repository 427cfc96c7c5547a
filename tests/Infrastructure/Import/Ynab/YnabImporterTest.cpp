/*
 * Runs the importer on small zip archives built in the test and checks the records, accounts and
 * categories that come out. Helper functions turn plain structs into register and plan CSV text,
 * the fixture packs that text into export.zip and imports it, and Texts() flattens a record's
 * postings into strings that are easy to compare. The tests cover finding files in the archive,
 * transfers, account paths, plan months, local number and date formats, failures with their
 * messages, and text that would disturb a journal. The last one hands an import to outside
 * accounting tools.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/Ynab/YnabImporter.h"
#include "Infrastructure/Import/Ynab/YnabTestSupport.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace ynab_importer_test {

using testing::WaitFor;

const QByteArray kRegisterHeader =
    "\"Account\",\"Flag\",\"Date\",\"Payee\",\"Category Group/Category\",\"Category Group\","
    "\"Category\",\"Memo\",\"Outflow\",\"Inflow\",\"Cleared\"\r\n";
const QByteArray kPlanHeader =
    "\"Month\",\"Category Group/Category\",\"Category Group\",\"Category\",\"Assigned\","
    "\"Activity\",\"Available\"\r\n";

// One register line without the Flag column, which Register() leaves empty. The order of the
// members matters, because the tests fill them by position.
struct Row {
  QString Account;
  QString Date;
  QString Payee;
  QString Group;
  QString Category;
  QString Memo;
  QString Outflow;
  QString Inflow;
  // Rows that give only eight values get this status.
  QString Cleared = QStringLiteral("Uncleared");
};

QByteArray Quote(const QString& text) {
  // Quotes inside a cell are doubled, so say "hi" is written as "say ""hi""". The copy is needed
  // because replace() changes the string it is called on.
  return '"' + QString(text).replace(u'"', QStringLiteral("\"\"")).toUtf8() + '"';
}

QByteArray Register(const std::vector<Row>& rows) {
  QByteArray text = kRegisterHeader;
  for (const Row& row : rows) {
    // The export repeats group and category in a joined cell such as "Food: Groceries". Without a
    // group it stays empty, as on transfer lines.
    const QString group_category =
        row.Group.isEmpty() ? QString() : row.Group + QStringLiteral(": ") + row.Category;
    // The cells have to follow the order of kRegisterHeader; the fixed empty pair is the Flag.
    text += Quote(row.Account) + ",\"\"," + Quote(row.Date) + ',' + Quote(row.Payee) + ',' +
            Quote(group_category) + ',' + Quote(row.Group) + ',' + Quote(row.Category) + ',' +
            Quote(row.Memo) + ',' + Quote(row.Outflow) + ',' + Quote(row.Inflow) + ',' +
            Quote(row.Cleared) + "\r\n";
  }
  return text;
}

struct PlanLine {
  QString Month;
  QString Group;
  QString Category;
  QString Assigned;
};

QByteArray Plan(const std::vector<PlanLine>& lines) {
  QByteArray text = kPlanHeader;
  for (const PlanLine& line : lines) {
    // Activity and Available are fixed dollar texts even when a test assigns euros, so those tests
    // pass only while these two columns have no say in the choice of the decimal mark.
    text += Quote(line.Month) + ',' + Quote(line.Group + QStringLiteral(": ") + line.Category) +
            ',' + Quote(line.Group) + ',' + Quote(line.Category) + ',' + Quote(line.Assigned) +
            ",\"$0.00\",\"$0.00\"\r\n";
  }
  return text;
}

// Gives one string for each posting, such as "Assets:Checking -1234.56 $". The symbol is put last
// whatever the formatter is set to, a virtual account shows its brackets, and a posting without an
// amount ends in "-".
QStringList Texts(const Record& record) {
  QStringList texts;
  for (const Posting& posting : *record.Postings) {
    texts.append(posting.Account.ToString() + u' ' +
                 (posting.Amount
                      ? posting.Amount->Amount.ToString() + u' ' + posting.Amount->Commodity.Symbol
                      : QStringLiteral("-")));
  }
  return texts;
}

class YnabImporterTest : public testing::TempDirTest {
 protected:
  Result<YnabImportResult> Import(const std::vector<std::pair<QString, QByteArray>>& entries) {
    // Each call replaces the archive of the call before it, so a test can import several times.
    WriteFile("export.zip", testing::MakeZip(entries));
    return WaitFor(importer_.ImportFromZipAsync(Path("export.zip")));
  }
  // The plan is optional and is left out of the archive when empty. A failed import is noted
  // without leaving the test and gives an empty result, which is why callers assert the number of
  // records before they use at().
  YnabImportResult ImportOk(const QByteArray& register_text, const QByteArray& plan = {}) {
    std::vector<std::pair<QString, QByteArray>> entries{
        {QStringLiteral("My Budget - Register.csv"), register_text}};
    if (!plan.isEmpty()) entries.emplace_back(QStringLiteral("My Budget - Plan.csv"), plan);
    const Result<YnabImportResult> result = Import(entries);
    EXPECT_TRUE(result.IsOk()) << (result.IsOk() ? "" : result.Error().Message.toStdString());
    return result.IsOk() ? result.Value() : YnabImportResult();
  }

  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  // The importer shares formatter_, so a test that wants another currency changes the config on
  // that object before it imports.
  YnabImporter importer_{std::make_shared<DesktopFileSystem>(), formatter_};
};

TEST_F(YnabImporterTest, FindsTheRegisterAndPlanInsideAFolderInAnyLetterCase) {
  // The archive has an unrelated file, a folder in front of the names and upper-case extensions;
  // none of these may keep the two CSV files from being found.
  const Result<YnabImportResult> result = Import(
      {{"My Budget/notes.txt", "hello"},
       {"My Budget/My Budget - Register.CSV",
        Register({{"Checking", "01/15/2026", "Grocer", "Food", "Groceries", "", "$1,234.56", "",
                   "Cleared"}})},
       {"My Budget/My Budget - Plan.CSV", Plan({{"Jan 2026", "Food", "Groceries", "$300.00"}})}});
  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  const YnabImportResult& budget = result.Value();
  ASSERT_EQ(budget.Transactions->size(), 2u);
  const Record& grocer = budget.Transactions->at(0);
  EXPECT_EQ(grocer.Date, QDate(2026, 1, 15));
  EXPECT_EQ(grocer.Status, ClearedStatus::Cleared);
  EXPECT_EQ(grocer.Payee, u"Grocer");
  // An imported record carries no source.
  EXPECT_FALSE(grocer.Source.has_value());
  // An outflow leaves the account, so it is negative there and positive on the expense category.
  EXPECT_EQ(Texts(grocer),
            QStringList({"Assets:Checking -1234.56 $", "Expenses:Food:Groceries 1234.56 $"}));
  const Record& allocation = budget.Transactions->at(1);
  EXPECT_EQ(allocation.Payee, u"Budget allocation");
  // A plan line names only a month, and its allocation is dated on the first day.
  EXPECT_EQ(allocation.Date, QDate(2026, 1, 1));
  // The balancing posting carries no amount; the envelope's 300.00 determines it.
  EXPECT_EQ(Texts(allocation),
            QStringList({"[Budget:Food:Groceries] 300.00 $", "[Income:Ready to Assign] -"}));
  EXPECT_EQ(*budget.Accounts, QStringList({"Assets:Checking"}));
  // The same category is listed twice under different roots, once from the register line and once
  // as the plan's envelope.
  EXPECT_EQ(*budget.Categories, QStringList({"Expenses:Food:Groceries", "Budget:Food:Groceries"}));
  EXPECT_NE(grocer.Id, allocation.Id);
}

TEST_F(YnabImporterTest, ArchiveFailures) {
  // A plan alone is not enough, whereas a register alone is.
  Result<YnabImportResult> plan_only = Import({{"Budget - Plan.csv", Plan({})}});
  ASSERT_FALSE(plan_only.IsOk());
  EXPECT_EQ(plan_only.Error(),
            (Error{ErrorCode::YnabImporter, QStringLiteral("Register.csv not found in zip file")}));

  const Result<YnabImportResult> missing =
      WaitFor(importer_.ImportFromZipAsync(Path("nowhere.zip")));
  ASSERT_FALSE(missing.IsOk());
  // A file that does not exist has an error of its own, without the "Failed to import" prefix the
  // other failures carry.
  EXPECT_EQ(missing.Error(), Error::NotFound("Zip file not found: " + Path("nowhere.zip")));

  WriteFile("broken.zip", "this is not an archive");
  const Result<YnabImportResult> broken = WaitFor(importer_.ImportFromZipAsync(Path("broken.zip")));
  ASSERT_FALSE(broken.IsOk());
  EXPECT_EQ(broken.Error().Code, ErrorCode::YnabImporter);
  // Only the prefix is compared, as the rest describes what went wrong while opening the archive.
  EXPECT_TRUE(broken.Error().Message.startsWith(QStringLiteral("Failed to import: ")));
}

// An entry that inflates past the limit is refused with a message once the limit is reached,
// whatever size the archive states for it; the memory taken stays near the limit.
TEST_F(YnabImporterTest, AnEntryThatInflatesPastTheLimitIsRefused) {
  // The third argument is the limit in bytes for one unpacked entry, here 65536 in place of the
  // default.
  YnabImporter small(std::make_shared<DesktopFileSystem>(), formatter_, 64 * 1024);
  QByteArray huge = kRegisterHeader;
  // 1 << 20 is 1048576 bytes, sixteen times the limit.
  huge += QByteArray(1 << 20, ' ');  // one megabyte of blanks packs into a few kilobytes
  WriteFile("export.zip", testing::MakeZip({{QStringLiteral("My Budget - Register.csv"), huge}}));

  const Result<YnabImportResult> refused = WaitFor(small.ImportFromZipAsync(Path("export.zip")));

  ASSERT_FALSE(refused.IsOk());
  EXPECT_EQ(refused.Error().Code, ErrorCode::YnabImporter);
  // The message names the entry and the limit, not the size of the entry, since unpacking stops
  // before that is known.
  EXPECT_EQ(refused.Error().Message,
            "Failed to import: My Budget - Register.csv is larger than 65536 bytes when unpacked, "
            "more than any budget export holds; the archive was not read");
  // Below the limit the same importer reads it.
  WriteFile("export.zip", testing::MakeZip({{QStringLiteral("My Budget - Register.csv"),
                                             QByteArray(kRegisterHeader)}}));
  EXPECT_TRUE(WaitFor(small.ImportFromZipAsync(Path("export.zip"))).IsOk());
}

TEST_F(YnabImporterTest, AHeaderOnlyRegisterGivesNothing) {
  // No plan and no data lines: this is a successful import with empty lists, not an error.
  const YnabImportResult budget = ImportOk(kRegisterHeader);
  EXPECT_TRUE(budget.Transactions->empty());
  EXPECT_TRUE(budget.Accounts->empty());
  EXPECT_TRUE(budget.Categories->empty());
}

TEST_F(YnabImporterTest, AMarkedTransferIsOneRecordClearedByEitherSide) {
  // Both accounts report the same movement, so the export has two lines for it. Taken over one by
  // one they would move 100.00 twice.
  const YnabImportResult budget = ImportOk(Register({
      {"Checking", "03/22/2026", "Transfer : Savings", "", "", "", "$100.00", "", "Uncleared"},
      {"Savings", "03/22/2026", "Transfer : Checking", "", "", "", "", "$100.00", "Cleared"},
  }));
  ASSERT_EQ(budget.Transactions->size(), 1u);
  const Record& transfer = budget.Transactions->front();
  EXPECT_EQ(Texts(transfer), QStringList({"Assets:Checking -100.00 $", "Assets:Savings 100.00 $"}));
  // Only the Savings line is cleared, and that is enough for the joined record.
  EXPECT_EQ(transfer.Status, ClearedStatus::Cleared);
  // The payee comes from the line with the outflow.
  EXPECT_EQ(transfer.Payee, u"Transfer : Savings");
  EXPECT_EQ(*budget.Accounts, QStringList({"Assets:Checking", "Assets:Savings"}));
}

TEST_F(YnabImporterTest, AnUnmarkedTransferIsPairedOnDayAndAmount) {
  // Neither of the two "Top up" lines has a transfer mark or a category; an outflow of 25.00 and
  // an inflow of 25.00 on the same day join them. The shop line has the same day but another
  // amount, so it stays a record of its own.
  const YnabImportResult budget = ImportOk(Register({
      {"Cash", "03/22/2026", "Top up", "", "", "", "$25.00", ""},
      {"Wallet", "03/22/2026", "Top up", "", "", "", "", "$25.00"},
      {"Checking", "03/22/2026", "Shop", "Food", "Groceries", "", "$5.00", ""},
  }));
  ASSERT_EQ(budget.Transactions->size(), 2u);
  // With no category and no transfer mark on their lines, both accounts are placed under Tracking.
  EXPECT_EQ(Texts(budget.Transactions->at(0)),
            QStringList({"Tracking:Cash -25.00 $", "Tracking:Wallet 25.00 $"}));
}

TEST_F(YnabImporterTest, AccountPathsStatusesAndCounterAccounts) {
  // The lines are out of date order on purpose of the later checks: 22, 23 and 21 March must come
  // out as 21, 22 and 23.
  const YnabImportResult budget = ImportOk(Register({
      {"Travel (Visa)", "03/22/2026", "Airline", "Travel", "Flights", "", "$400.00", "",
       "Reconciled"},
      {"Joint: Savings", "03/23/2026", "Employer", "Inflow", "Ready to Assign", "", "", "$2,000.00",
       "cleared"},
      {"Brokerage", "03/21/2026", "Starting Balance", "", "", "", "", "$5,000.00", "Cleared"},
  }));
  ASSERT_EQ(budget.Transactions->size(), 3u);
  // Sorted by date: the starting balance first.
  EXPECT_EQ(Texts(budget.Transactions->at(0)),
            QStringList({"Tracking:Brokerage 5000.00 $", "Equity:Adjustment -5000.00 $"}));
  const Record& flight = budget.Transactions->at(1);
  EXPECT_EQ(flight.Status, ClearedStatus::Pending);
  // The brackets are dropped from the name, because a bracketed form has a meaning of its own in a
  // journal.
  EXPECT_EQ(flight.Postings->front().Account.ToString(), u"Liabilities:CreditCard:Travel Visa");
  const Record& salary = budget.Transactions->at(2);
  // The letter case of the status counts: "cleared" is not taken for "Cleared".
  EXPECT_EQ(salary.Status, ClearedStatus::Uncleared);
  // A colon inside a name would open a further account level, so "Joint: Savings" becomes "Joint-
  // Savings".
  EXPECT_EQ(Texts(salary),
            QStringList({"Assets:Joint- Savings 2000.00 $", "Income:Ready to Assign -2000.00 $"}));
  // The accounts are listed as they appear in the sorted records, not in the order of the
  // register.
  EXPECT_EQ(*budget.Accounts,
            QStringList({"Tracking:Brokerage", "Liabilities:CreditCard:Travel Visa",
                         "Assets:Joint- Savings"}));
  // Ready to Assign is listed as a category, while the starting balance adds none.
  EXPECT_EQ(*budget.Categories, QStringList({"Expenses:Travel:Flights", "Income:Ready to Assign"}));
}

TEST_F(YnabImporterTest, PlanMonthsGiveAllocationsAndTheLatestMonthGivesEnvelopes) {
  const YnabImportResult budget =
      ImportOk(Register({}), Plan({{"Jan 2026", "Food", "Groceries", "$300.00"},
                                   {"Jan 2026", "Bills", "Rent", "$900.00"},
                                   {"Feb 2026", "Food", "Groceries", "$50.00"},
                                   {"Feb 2026", "Food", "Groceries", "-$50.00"},
                                   {"February 2026", "Fun (Extra)", "Games: PC", "$20.00"},
                                   {"Feb 2026", "Inflow", "Ready to Assign", "$10.00"}}));
  // Six lines give three allocations. The February lines for Groceries, 50.00 and -50.00, cancel
  // out, and Ready to Assign is the source of the money, not an envelope.
  ASSERT_EQ(budget.Transactions->size(), 3u);
  EXPECT_EQ(Texts(budget.Transactions->at(0)).front(), u"[Budget:Food:Groceries] 300.00 $");
  EXPECT_EQ(Texts(budget.Transactions->at(1)).front(), u"[Budget:Bills:Rent] 900.00 $");
  const Record& games = budget.Transactions->at(2);
  // "February 2026" is read like "Feb 2026".
  EXPECT_EQ(games.Date, QDate(2026, 2, 1));
  EXPECT_EQ(Texts(games).front(), u"[Budget:Fun Extra:Games- PC] 20.00 $");
  // The memo keeps the names as the export wrote them, which the cleaned account path no longer
  // shows.
  EXPECT_EQ(games.Memo(), u"Fun (Extra):Games: PC");
  // Rent appears in January only, so it is not among the envelopes. Groceries is listed although
  // its February sum is zero.
  EXPECT_EQ(*budget.Categories,
            QStringList({"Budget:Food:Groceries", "Budget:Fun Extra:Games- PC"}));
}

TEST_F(YnabImporterTest, EuroAmountsAndDayFirstDatesReadAsTheExportWritesThem) {
  formatter_->SetConfig({QStringLiteral("€"), SymbolPosition::After});
  // 31/03 can only be day first, which settles 01/04 and 02/04 as April days. "€45,20" shows the
  // comma as the decimal mark, and the symbol may stand on either side of the number.
  const YnabImportResult budget = ImportOk(Register({
      {"Girokonto", "31/03/2026", "Bäckerei", "Essen", "Brot", "", "€1.234,56", ""},
      {"Girokonto", "01/04/2026", "Markt", "Essen", "Brot", "", "€45,20", ""},
      {"Girokonto", "02/04/2026", "Erstattung", "Essen", "Brot", "", "", "3,00 €"},
  }));
  ASSERT_EQ(budget.Transactions->size(), 3u);
  EXPECT_EQ(budget.Transactions->at(0).Date, QDate(2026, 3, 31));
  EXPECT_EQ(budget.Transactions->at(1).Date, QDate(2026, 4, 1));
  EXPECT_EQ(Texts(budget.Transactions->at(0)).front(), u"Assets:Girokonto -1234.56 €");
  EXPECT_EQ(Texts(budget.Transactions->at(1)).front(), u"Assets:Girokonto -45.20 €");
  EXPECT_EQ(Texts(budget.Transactions->at(2)).front(), u"Assets:Girokonto 3.00 €");
}

TEST_F(YnabImporterTest, CellsThatCannotBeReadFailTheImportNamingTheLine) {
  struct Case {
    std::vector<Row> rows;
    const char* message;
  };
  const Case cases[] = {
      {{{"Checking", "01/15/2026", "Shop", "Food", "Groceries", "", "twelve", ""}},
       "Failed to import: My Budget - Register.csv line 2 (Outflow): the amount \"twelve\" "
       "cannot be read"},
      {{{"Checking", "01/15/2026", "Shop", "Food", "Groceries", "", "$1.00", ""},
        {"Checking", "", "Shop", "Food", "Groceries", "", "$1.00", ""}},
       "Failed to import: My Budget - Register.csv line 3 (Date): the date \"\" cannot be read"},
      {{{"Checking", "03/04/2026", "Shop", "Food", "Groceries", "", "$1.00", ""}},
       "Failed to import: The dates can be read day first or month first, and no date tells "
       "which: \"03/04/2026\" (My Budget - Register.csv line 2 (Date)) could be either"},
  };
  for (const Case& c : cases) {
    WriteFile("export.zip", testing::MakeZip({{"My Budget - Register.csv", Register(c.rows)}}));
    const Result<YnabImportResult> result =
        WaitFor(importer_.ImportFromZipAsync(Path("export.zip")));
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.Error(), (Error{ErrorCode::YnabImporter, QString::fromUtf8(c.message)}));
  }
}

TEST_F(YnabImporterTest, OutsideTextCannotChangeWhatTheJournalSays) {
  // In a journal "|" parts the payee from a note, ";" starts a comment, a line break ends the
  // entry's line and two blanks end an account name. Each of these occurs in a cell here and must
  // not reach the journal as it is.
  const YnabImportResult budget = ImportOk(Register({
      {"Checking", "01/15/2026", "A | B; C", "Food", "Groceries", "first line\r\nsecond; line",
       "$1.00", ""},
      {"Cash  Box", "01/16/2026", "Shop", "Food", "Groceries", "   ", "$2.00", ""},
  }));
  ASSERT_EQ(budget.Transactions->size(), 2u);
  const Record& first = budget.Transactions->at(0);
  EXPECT_EQ(first.Payee, u"A / B, C");
  // The line break inside the memo turns into one blank, so the memo stays on a single line.
  EXPECT_EQ(first.Memo(), u"first line second, line");
  // A memo of nothing but blanks counts as no memo.
  EXPECT_EQ(budget.Transactions->at(1).Memo(), u"");
  EXPECT_EQ(budget.Transactions->at(1).Postings->front().Account.ToString(), u"Assets:Cash Box");
}

TEST_F(YnabImporterTest, HledgerAndLedgerAcceptTheJournalWrittenFromTheImport) {
  // The symbol goes after the amount, so the tools also have to read journal amounts in that form.
  formatter_->SetConfig({QStringLiteral("€"), SymbolPosition::After});
  const YnabImportResult budget = ImportOk(
      Register({
          {"Checking", "01/22/2026", "Transfer : Savings", "", "", "", "€100,00", "", "Cleared"},
          {"Savings", "01/22/2026", "Transfer : Checking", "", "", "", "", "€100,00"},
          {"Travel (Visa)", "01/23/2026", "Airline; Inc", "Travel", "Flights", "memo | x",
           "€400,10", "", "Reconciled"},
          {"Checking", "01/24/2026", "Employer", "Inflow", "Ready to Assign", "", "", "€2.000,00"},
          {"Brokerage", "01/21/2026", "Starting Balance", "", "", "", "", "€5.000,00"},
      }),
      Plan({{"Jan 2026", "Travel", "Flights", "€400,00"},
            {"Feb 2026", "Travel", "Flights", "-€25,50"}}));
  // The two transfer lines become one record, and three more register lines and two plan months
  // bring the total to six. The February allocation is negative, so money taken back out of an
  // envelope is covered as well.
  ASSERT_EQ(budget.Transactions->size(), 6u);
  testing::ExpectPeersAccept(budget, Path("journal"), QStringLiteral("€"));
}

}  // namespace ynab_importer_test
}  // namespace quintavel
