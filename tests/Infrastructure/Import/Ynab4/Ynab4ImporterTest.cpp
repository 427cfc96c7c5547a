/*
 * Tests the YNAB4 importer end to end: each fixture test writes a small Budget.ynab4 folder into a
 * temporary directory, runs the import and compares the records, accounts and categories, or the
 * error text. The folder is a chain: Budget.ymeta names a data folder, the .ydevice files in it
 * name devices, and the chosen device's GUID names the folder holding Budget.yfull. A test
 * therefore writes its files first and imports last. Two static helpers, for scores and account
 * paths, are also tested directly, and two tests hand their result to hledger and ledger.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/Ynab/YnabTestSupport.h"
#include "Infrastructure/Import/Ynab4/Ynab4Importer.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace ynab4_importer_test {

using testing::WaitFor;

// Renders each posting as "account amount symbol", for example "Assets:Savings 100 €", and puts
// "-" in place of an amount left out. Decimals print with their scale, so "2000.00" and "2000" are
// different texts here.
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

// The name goes into the JSON without escaping, so it must not contain quotes or backslashes.
QByteArray OneAccountBudget(const char* name) {
  return QByteArray(R"({"accounts": [{"entityId": "A1", "onBudget": true, "accountName": ")") +
         name +
         R"("}], "transactions": [{"accountId": "A1", "amount": -1, "date": "2026-01-01"}]})";
}

class Ynab4ImporterTest : public testing::TempDirTest {
 protected:
  // Has to match the folder name in WriteMeta's default JSON, or the importer looks for devices in
  // a different place from where WriteDevice puts them.
  static constexpr char kData[] = "data1~4A1B";

  void WriteMeta(const QByteArray& json = R"({"relativeDataFolderName": "data1~4A1B"})") {
    WriteFile("Budget.ynab4/Budget.ymeta", json);
  }
  // The file name may include a subfolder, as in "sub/A.ydevice". All three values are filled in
  // by one arg call, so a percent sign inside one of them is not taken for a placeholder.
  void WriteDevice(const QString& file, const QString& guid, bool full, const QString& knowledge) {
    WriteFile(QStringLiteral("Budget.ynab4/%1/devices/%2").arg(kData, file),
              QStringLiteral(R"({"deviceGUID": "%1", "hasFullKnowledge": %2, "knowledge": "%3",
                                 "friendlyName": "Laptop"})")
                  .arg(guid, full ? QStringLiteral("true") : QStringLiteral("false"), knowledge)
                  .toUtf8());
  }
  void WriteBudget(const QString& guid, const QByteArray& json) {
    WriteFile(QStringLiteral("Budget.ynab4/%1/%2/Budget.yfull").arg(kData, guid), json);
  }
  // A folder with one complete device and the given budget.
  void WriteFolder(const QByteArray& budget) {
    WriteMeta();
    WriteDevice("A.ydevice", "GUID-A", true, "A-1");
    WriteBudget("GUID-A", budget);
  }
  Result<YnabImportResult> Import() {
    return WaitFor(importer_.ImportFromFolderAsync(Path("Budget.ynab4")));
  }
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failure
  // the test continues with a default result.
  YnabImportResult ImportOk() {
    const Result<YnabImportResult> result = Import();
    EXPECT_TRUE(result.IsOk()) << (result.IsOk() ? "" : result.Error().Message.toStdString());
    return result.IsOk() ? result.Value() : YnabImportResult();
  }
  QString FirstAccount() {
    const YnabImportResult result = ImportOk();
    return result.Accounts->isEmpty() ? QString() : result.Accounts->front();
  }

  // Shared with the importer, so a SetConfig call in a test body reaches it as long as it comes
  // before the import. It must stay declared above importer_, whose initializer reads it.
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  Ynab4Importer importer_{std::make_shared<DesktopFileSystem>(), formatter_};
};

// Every device gets its own budget with a different account name, so the first account shows which
// one was read. C and D carry the highest numbers, 500 and 900, and would win if incomplete
// devices or "._" files were considered.
TEST_F(Ynab4ImporterTest, TheCompleteDeviceWithTheHighestScoreIsRead) {
  WriteMeta();
  WriteDevice("B.ydevice", "GUID-B", true, "A-86,B-12");       // 98
  WriteDevice("sub/A.ydevice", "GUID-A", true, "A-100,B-20");  // 120, in a subfolder
  WriteDevice("C.ydevice", "GUID-C", false, "A-500");          // not complete
  WriteDevice("._D.ydevice", "GUID-D", true, "A-900");         // a resource-fork file
  WriteBudget("GUID-A", OneAccountBudget("FromA"));
  WriteBudget("GUID-B", OneAccountBudget("FromB"));
  WriteBudget("GUID-C", OneAccountBudget("FromC"));
  WriteBudget("GUID-D", OneAccountBudget("FromD"));
  EXPECT_EQ(FirstAccount(), u"Assets:FromA");
}

// A score is the sum of the numbers after the last hyphen of each comma-separated part.
// "X-Y-86,ABC-12" gives 86 + 12 = 98. In the last case 5, 7, 3 and 2 count, with spaces and a plus
// sign accepted, while the empty part, "B" without a hyphen and the non-numeric "C-x" add nothing,
// which makes 17.
TEST_F(Ynab4ImporterTest, KnowledgeScores) {
  const struct {
    std::optional<QString> knowledge;
    std::int64_t score;
  } cases[] = {
      {std::nullopt, 0},
      {QString(), 0},
      {QStringLiteral("X-Y-86,ABC-12"), 98},
      {QStringLiteral("A-5,,B,C-x,D- 7 ,E-+3,F--2"), 17},  // "F--2": after the last hyphen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ynab4Importer::ComputeKnowledgeScore(c.knowledge), c.score)
        << c.knowledge.value_or("(none)").toStdString();
  }
}

// Being off budget outranks the type, so an off-budget CreditCard goes under Tracking. On budget,
// either the type or a telling name such as "Chase Visa" leads to Liabilities:CreditCard.
// Parentheses are dropped, and a colon becomes a hyphen because it would otherwise start a new
// account level.
TEST_F(Ynab4ImporterTest, AccountPaths) {
  const struct {
    const char* name;
    const char* type;
    bool on_budget;
    const char* path;
  } cases[] = {
      {"Checking", "Checking", true, "Assets:Checking"},
      {"House (Mortgage)", "CreditCard", false, "Tracking:House Mortgage"},
      {"Gold", "CreditCard", true, "Liabilities:CreditCard:Gold"},
      {"Chase Visa", "Checking", true, "Liabilities:CreditCard:Chase Visa"},
      {"Joint: Savings", "Savings", true, "Assets:Joint- Savings"},
  };
  for (const auto& c : cases) {
    Ynab4Account account;
    account.AccountName = QString::fromUtf8(c.name);
    account.AccountType = QString::fromUtf8(c.type);
    account.OnBudget = c.on_budget;
    EXPECT_EQ(Ynab4Importer::BuildYnab4AccountPath(account), QString::fromUtf8(c.path));
  }
  // Without a name the path still gets a last segment, "Unknown".
  Ynab4Account unnamed;
  unnamed.OnBudget = true;
  EXPECT_EQ(Ynab4Importer::BuildYnab4AccountPath(unnamed), u"Assets:Unknown");
}

// Each case breaks one link of the folder chain or one part of the JSON and pins the message the
// user would see. The cases run roughly in the order the importer reads the files, so each one
// sets up everything before the point it breaks.
TEST_F(Ynab4ImporterTest, FailureTexts) {
  // The expected message holds the cleaned absolute path, which depends on the temporary directory
  // and so is built at run time.
  const QString full_path = QDir::cleanPath(Path("Budget.ynab4/data1~4A1B/GUID-A/Budget.yfull"));
  struct Case {
    std::function<void()> arrange;
    QString message;  // the whole message, or its start when it ends with "..."
  };
  const std::vector<Case> cases = {
      {[] {}, "Budget.ymeta not found in the selected folder"},
      {[this] { WriteMeta("{}"); }, "Budget.ymeta does not contain a valid data folder name"},
      {[this] { WriteMeta("null"); }, "Budget.ymeta does not contain a valid data folder name"},
      {[this] { WriteMeta(R"({"relativeDataFolderName": "../elsewhere"})"); },
       "Budget.ymeta does not contain a valid data folder name"},
      {[this] { WriteMeta("{,}"); }, "Failed to import: Budget.ymeta: ..."},
      {[this] { WriteMeta(); }, "devices folder not found in data directory"},
      {[this] {
         WriteMeta();
         WriteFile("Budget.ynab4/data1~4A1B/devices/readme.txt", "x");
       },
       "devices folder not found in data directory"},
      {[this] {
         WriteMeta();
         WriteDevice("._A.ydevice", "GUID-A", true, "A-1");
       },
       "No device with full knowledge found"},
      {[this] {
         WriteMeta();
         WriteDevice("A.ydevice", "GUID-A", true, "A-1");
         WriteDevice("B.ydevice", "../../elsewhere", true, "A-9");
       },
       "Budget.yfull not found at " + full_path},
      {[this] {
         WriteMeta();
         WriteDevice("A.ydevice", "GUID-A", true, "A-1");
         WriteFile("Budget.ynab4/data1~4A1B/devices/B.ydevice", "{\"deviceGUID\": ");
       },
       "Failed to import: B.ydevice: The text is not valid JSON: ..."},
      {[this] { WriteFolder("null"); }, "Failed to parse Budget.yfull"},
      {[this] { WriteFolder("{\"accounts\": [] // YNAB4 never writes this\n}"); },
       "Failed to import: Budget.yfull: The text is not valid JSON: ..."},
      {[this] { WriteFolder(R"({"accounts": [], })"); },
       "Failed to import: Budget.yfull: The text is not valid JSON: ..."},
      {[this] { WriteFolder(R"({"transactions": [{"amount": null}]})"); },
       "Failed to import: Budget.yfull: The JSON value at $.transactions[0].amount is not a "
       "number."},
      {[this] { WriteFolder(R"({"accounts": [{"entityId": "A1"}, {"entityId": "A1"}]})"); },
       "Failed to import: Two accounts have the id \"A1\""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].message.toStdString());
    // Files from the previous case would otherwise hide the failure being tested. The folder is
    // created again because the first case arranges nothing and expects only the ymeta file to be
    // missing.
    QDir(Path("Budget.ynab4")).removeRecursively();
    QDir().mkpath(Path("Budget.ynab4"));
    cases[i].arrange();
    const Result<YnabImportResult> result = Import();
    // Stops the test here if the import succeeds, since the lines below read the error.
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.Error().Code, ErrorCode::Ynab4Importer);
    // Drops the three dots and compares only the start, because the rest is the JSON parser's own
    // wording.
    if (cases[i].message.endsWith(QStringLiteral("..."))) {
      EXPECT_TRUE(result.Error().Message.startsWith(cases[i].message.chopped(3)))
          << result.Error().Message.toStdString();
    } else {
      EXPECT_EQ(result.Error().Message, cases[i].message);
    }
  }
}

// Twelve transactions give eight records: the two sides of the Checking to Savings transfer become
// one, and the impossible date 2026-13-45, the deleted transaction and the one in deleted account
// A4 are left out. Budget lines add two more, 300 for C1 and -25 for C2. The zero amount, the
// hidden, internal and unknown categories and the month "bad" add none.
constexpr char kBudget[] = R"json({
 "accounts": [
  {"entityId": "A1", "accountName": "Checking", "accountType": "Checking", "onBudget": true},
  {"entityId": "A2", "accountName": "Savings", "accountType": "Savings", "onBudget": true},
  {"entityId": "A3", "accountName": "Card (Gold)", "accountType": "CreditCard", "onBudget": true},
  {"entityId": "A4", "accountName": "Old", "onBudget": true, "isTombstone": true},
  {"entityId": "A5", "accountName": "House", "accountType": "CreditCard", "onBudget": false}
 ],
 "payees": [
  {"entityId": "Payee/Transfer:A2", "name": "Transfer : Savings", "targetAccountId": "A2"},
  {"entityId": "Payee/Transfer:A1", "name": "Transfer : Checking", "targetAccountId": "A1"},
  {"entityId": "Payee/Transfer:A4", "name": "Transfer; Old", "targetAccountId": "A4"},
  {"entityId": "P1", "name": "Cafe; Bar | Grill"},
  {"entityId": "P2", "name": "Employer"}
 ],
 "masterCategories": [
  {"name": "Food", "subCategories": [{"entityId": "C1", "name": "Groceries"},
                                     {"entityId": "C2", "name": "Eating: Out"}]},
  {"name": "Hidden Categories", "subCategories": [{"entityId": "C3", "name": "Old Stuff"}]},
  {"name": "__Internal", "subCategories": [{"entityId": "C4", "name": "Thing"}]},
  {"name": "Gone", "isTombstone": true, "subCategories": [{"entityId": "C5", "name": "X"}]}
 ],
 "transactions": [
  {"accountId": "A1", "payeeId": "P1", "categoryId": "Category/__Split__", "amount": -50,
   "date": "2026-01-03", "cleared": "Reconciled", "memo": "  ",
   "subTransactions": [{"categoryId": "C1", "amount": -30}, {"categoryId": "C5", "amount": -20}]},
  {"accountId": "A1", "payeeId": "Payee/Transfer:A2", "amount": -100, "date": "2026-01-02",
   "cleared": "Cleared"},
  {"accountId": "A2", "payeeId": "Payee/Transfer:A1", "amount": 100, "date": "2026-01-02",
   "cleared": "Cleared"},
  {"accountId": "A1", "payeeId": "P2", "categoryId": "Category/__ImmediateIncome__",
   "amount": "2000.00", "date": "2026-01-01", "cleared": "cleared"},
  {"accountId": "A1", "payeeId": "Payee/Transfer:A4", "amount": -5, "date": "2026-01-04"},
  {"accountId": "A3", "payeeId": "P9", "categoryId": "Category/PreYNABDebt/A3", "amount": -75.5,
   "date": "2026-01-05", "memo": "line1\nline2"},
  {"accountId": "A1", "categoryId": "C3", "amount": -1, "date": "2026-01-06"},
  {"accountId": "A5", "categoryId": "Category/__Split__", "subTransactions": [], "amount": -2,
   "date": "2026-01-07"},
  {"accountId": "A1", "categoryId": "C1", "amount": -9, "date": "2026-13-45"},
  {"accountId": "A1", "categoryId": "C1", "amount": -9, "date": "2026-01-08", "isTombstone": true},
  {"accountId": "A4", "categoryId": "C1", "amount": -9, "date": "2026-01-08"},
  {"accountId": "A1", "categoryId": "Category/PreYNABDebt/ZZ", "amount": -3, "date": "2026-01-09"}
 ],
 "monthlyBudgets": [
  {"month": "2026-01-01", "monthlySubCategoryBudgets": [
    {"categoryId": "C1", "budgeted": 300}, {"categoryId": "C2", "budgeted": 0},
    {"categoryId": "C3", "budgeted": 10}, {"categoryId": "C4", "budgeted": 10},
    {"categoryId": "C2", "budgeted": -25}, {"categoryId": "C99", "budgeted": 5}]},
  {"month": "bad", "monthlySubCategoryBudgets": [{"categoryId": "C1", "budgeted": 1}]}
 ]
})json";

// Transaction records come out by date, not in file order: the split listed first is dated January
// 3 and lands at index 2. Budget records follow after all of them, even though theirs is dated
// January 1.
TEST_F(Ynab4ImporterTest, ConvertsTheBudget) {
  formatter_->SetConfig({QStringLiteral("€"), SymbolPosition::After});
  WriteFolder(kBudget);
  const YnabImportResult result = ImportOk();
  const std::vector<Record>& records = *result.Transactions;
  ASSERT_EQ(records.size(), 10u);

  EXPECT_EQ(records[0].Payee, u"Employer");
  EXPECT_EQ(records[0].Status, ClearedStatus::Uncleared);  // "cleared" in lower case
  // The amount is a JSON string in the input, and its two decimals survive into both postings.
  EXPECT_EQ(Texts(records[0]),
            QStringList({"Assets:Checking 2000.00 €", "Income:Ready to Assign -2000.00 €"}));

  EXPECT_EQ(records[1].Payee, u"Transfer : Savings");
  EXPECT_EQ(records[1].Status, ClearedStatus::Cleared);
  // Savings has its own transaction for this transfer, yet the money is posted once, in the record
  // made from Checking's side.
  EXPECT_EQ(Texts(records[1]), QStringList({"Assets:Checking -100 €", "Assets:Savings 100 €"}));

  // Semicolons and vertical bars are replaced in payee names, since both have a meaning of their
  // own in journal syntax.
  EXPECT_EQ(records[2].Payee, u"Cafe, Bar / Grill");
  EXPECT_EQ(records[2].Status, ClearedStatus::Pending);
  // A memo of spaces only becomes empty.
  EXPECT_EQ(records[2].Memo(), u"");
  // The signs of the parts are turned around so that the record sums to zero: -50 + 30 + 20. C5
  // belongs to a deleted master category, so its 20 goes to Equity:Adjustment.
  EXPECT_EQ(Texts(records[2]), QStringList({"Assets:Checking -50 €", "Expenses:Food:Groceries 30 €",
                                            "Equity:Adjustment 20 €"}));

  EXPECT_EQ(records[3].Payee, u"Transfer, Old");  // a transfer to a deleted account
  EXPECT_EQ(Texts(records[3]), QStringList({"Assets:Checking -5 €", "Equity:Adjustment 5 €"}));

  // P9 is not in the payee list. The line break in the memo becomes a space, as a journal comment
  // ends with its line.
  EXPECT_EQ(records[4].Payee, u"Unknown");
  EXPECT_EQ(records[4].Memo(), u"line1 line2");
  // The id after "Category/PreYNABDebt/" is an account id, and the category takes that account's
  // cleaned name. ZZ matches no account, so records[7] ends in "Unknown".
  EXPECT_EQ(Texts(records[4]), QStringList({"Liabilities:CreditCard:Card Gold -75.5 €",
                                            "Expenses:Pre-YNAB Debt:Card Gold 75.5 €"}));

  EXPECT_EQ(Texts(records[5]).back(), u"Expenses:Hidden Categories:Old Stuff 1 €");
  // A split with no parts still has to balance, so the full amount goes to Equity:Adjustment.
  EXPECT_EQ(Texts(records[6]), QStringList({"Tracking:House -2 €", "Equity:Adjustment 2 €"}));
  EXPECT_EQ(Texts(records[7]).back(), u"Expenses:Pre-YNAB Debt:Unknown 3 €");

  EXPECT_EQ(records[8].Payee, u"Budget allocation");
  EXPECT_EQ(records[8].Date, QDate(2026, 1, 1));
  EXPECT_EQ(records[8].Status, ClearedStatus::Cleared);
  EXPECT_EQ(records[8].Memo(), u"Food:Groceries");
  // Square brackets mark virtual postings that must balance among themselves. The second amount is
  // left out for the reader of the journal to infer, here as -300 €.
  EXPECT_EQ(Texts(records[8]),
            QStringList({"[Budget:Food:Groceries] 300 €", "[Income:Ready to Assign] -"}));
  EXPECT_EQ(Texts(records[9]).front(), u"[Budget:Food:Eating- Out] -25 €");

  // The deleted account "Old" is not listed.
  EXPECT_EQ(*result.Accounts, QStringList({"Assets:Checking", "Assets:Savings",
                                           "Liabilities:CreditCard:Card Gold", "Tracking:House"}));
  // Categories appear in the order the records first use them, without duplicates.
  // Equity:Adjustment is used by several records but is not listed. Eating Out has only a budget
  // entry, so it appears under Budget and not under Expenses.
  EXPECT_EQ(*result.Categories,
            QStringList({"Income:Ready to Assign", "Expenses:Food:Groceries",
                         "Expenses:Pre-YNAB Debt:Card Gold", "Expenses:Hidden Categories:Old Stuff",
                         "Expenses:Pre-YNAB Debt:Unknown", "Budget:Food:Groceries",
                         "Budget:Food:Eating- Out"}));
}

// Split parts that move money to another account: one linked to the other side by transfer ids,
// one known only by its target account, paired with the other side by accounts, date and amount.
constexpr char kSplitTransfers[] = R"json({
 "accounts": [
  {"entityId": "A1", "accountName": "Checking", "accountType": "Checking", "onBudget": true},
  {"entityId": "A2", "accountName": "Savings", "accountType": "Savings", "onBudget": true}
 ],
 "payees": [
  {"entityId": "Payee/Transfer:A2", "name": "Transfer : Savings", "targetAccountId": "A2"},
  {"entityId": "Payee/Transfer:A1", "name": "Transfer : Checking", "targetAccountId": "A1"},
  {"entityId": "P1", "name": "Employer"}
 ],
 "masterCategories": [{"name": "Food", "subCategories": [{"entityId": "C1", "name": "Groceries"}]}],
 "transactions": [
  {"entityId": "T2", "accountId": "A2", "payeeId": "Payee/Transfer:A1", "amount": 200,
   "date": "2026-02-01", "transferTransactionId": "T1/1"},
  {"entityId": "T1", "accountId": "A1", "payeeId": "P1", "categoryId": "Category/__Split__",
   "amount": 800, "date": "2026-02-01", "subTransactions": [
    {"entityId": "T1/0", "categoryId": "Category/__ImmediateIncome__", "amount": 1000},
    {"entityId": "T1/1", "payeeId": "Payee/Transfer:A2", "amount": -200,
     "transferTransactionId": "T2"}]},
  {"entityId": "T3", "accountId": "A1", "payeeId": "P1", "categoryId": "Category/__Split__",
   "amount": -10, "date": "2026-02-03", "subTransactions": [
    {"categoryId": "C1", "amount": -30}, {"targetAccountId": "A2", "amount": "20.00"}]},
  {"entityId": "T4", "accountId": "A2", "payeeId": "Payee/Transfer:A1", "amount": -20,
   "date": "2026-02-03"},
  {"entityId": "T5", "accountId": "A2", "payeeId": "Payee/Transfer:A1", "amount": -5,
   "date": "2026-02-04"}
 ]
})json";

// Counting both the split part and the other account's own transaction would move the money twice.
// T2 is absorbed by part T1/1 through the transfer ids. T4 is absorbed by the part of T3 that
// names A2, because the date agrees and 20.00 and -20 cancel. T5 has no counterpart and stays a
// record of its own.
TEST_F(Ynab4ImporterTest, SplitTransferPartsArePostedToTheirAccountOnce) {
  formatter_->SetConfig({QStringLiteral("€"), SymbolPosition::After});
  WriteFolder(kSplitTransfers);
  const YnabImportResult result = ImportOk();
  const std::vector<Record>& records = *result.Transactions;
  ASSERT_EQ(records.size(), 3u);  // the two splits and the plain transfer T5
  EXPECT_EQ(Texts(records[0]),
            QStringList({"Assets:Checking 800 €", "Income:Ready to Assign -1000 €",
                         "Assets:Savings 200 €"}));
  // The first posting is skipped; the other two sum to 10 and offset the -10 in Checking.
  EXPECT_EQ(Texts(records[1]).mid(1),
            QStringList({"Expenses:Food:Groceries 30 €", "Assets:Savings -20.00 €"}));

  // Summing over all the records catches a transfer that was dropped or posted twice even if each
  // record balances.
  QHash<QString, Decimal> balances;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      // Reading the amount directly relies on every posting having one. That holds here because
      // the input has no monthly budgets, whose records leave one amount out.
      balances[posting.Account.ToString()] += posting.Amount->Amount;
    }
  }
  // Checking is 800 - 10 + 5 = 795 and Savings is 200 - 20 - 5 = 175, where the 5 is T5.
  EXPECT_EQ(balances.value(QStringLiteral("Assets:Checking")), Decimal(795));
  EXPECT_EQ(balances.value(QStringLiteral("Assets:Savings")), Decimal(175));
  // A part whose target account was not recognized would show up here instead of under Savings.
  EXPECT_FALSE(balances.contains(QStringLiteral("Equity:Adjustment")));
  testing::ExpectPeersAccept(result, Path("journal"), QStringLiteral("$"));
}

// With every section missing, the import succeeds with empty lists and not null pointers. The
// ASSERT comes first because the checks after it dereference all three.
TEST_F(Ynab4ImporterTest, AnEmptyBudgetGivesEmptyLists) {
  WriteFolder("{}");
  const YnabImportResult result = ImportOk();
  ASSERT_TRUE(result.Transactions && result.Accounts && result.Categories);
  EXPECT_TRUE(result.Transactions->empty());
  EXPECT_TRUE(result.Accounts->empty());
  EXPECT_TRUE(result.Categories->empty());
}

// Covers what the split test's journal lacks: bracketed budget postings with an amount left out,
// replaced characters in names, and Equity:Adjustment postings.
TEST_F(Ynab4ImporterTest, HledgerAndLedgerAcceptTheJournalWrittenFromTheImport) {
  WriteFolder(kBudget);
  testing::ExpectPeersAccept(ImportOk(), Path("journal"), QStringLiteral("$"));
}

}  // namespace ynab4_importer_test
}  // namespace quintavel
