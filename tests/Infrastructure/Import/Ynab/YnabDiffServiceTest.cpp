/*
 * Checks how an import is compared with the journal and how the accepted part of the outcome is
 * written back. ComputeDiff sorts imported records into matches, modifications, new records and
 * allocation conflicts; ApplyBaseAsync then takes that result together with the set of conflicts
 * the user accepted. The comparison tests work on records built in memory. The write is tested
 * twice: against fakes that can be told to fail, which shows order and error reporting, and
 * against real repositories on a journal file, which shows the exact text left on disk.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Application/Contracts/Roles/YnabRecordPairs.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Import/Ynab/YnabDiffService.h"
#include "Infrastructure/Import/Ynab/YnabTestSupport.h"
#include "Infrastructure/Import/Ynab/YnabText.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordRepoWriter.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace ynab_diff_service_test {

using testing::WaitFor;

// The amount is seen from the checking account and the category gets its negation, so the two
// postings sum to zero: "-12.50" takes 12.50 out of Assets:Checking and puts 12.50 into the
// expense category. The checking posting comes first, which later checks on the front posting rely
// on.
Record Transaction(const QDate& date, const QString& payee, const char* amount,
                   const QString& category = QStringLiteral("Expenses:Food:Groceries"),
                   ClearedStatus status = ClearedStatus::Cleared, const QString& memo = {}) {
  const Decimal value = Decimal::Parse(QString::fromLatin1(amount));
  return ynab::MakeRecord(date, status, payee, memo,
                          {ynab::RealPosting(QStringLiteral("Assets:Checking"), value, "$"),
                           ynab::RealPosting(category, -value, "$")});
}

// The group is fixed to Food, so the month and the category alone decide which envelope a test
// allocation belongs to.
Record Allocation(const QDate& month, const char* amount, const QString& category = "Groceries") {
  return ynab::MakeAllocation(month, QStringLiteral("Food"), category,
                              Decimal::Parse(QString::fromLatin1(amount)), "$",
                              QStringLiteral("Food:") + category);
}

const QDate kDay(2026, 3, 5);
// Allocations are dated on the first of their month, and the comparison depends on that day: see
// the one moved to the 15th further down.
const QDate kMarch(2026, 3, 1);

class YnabDiffServiceTest : public ::testing::Test {
 protected:
  // Arguments left out are empty lists, so a test that passes only records gets no new accounts or
  // categories from this call.
  YnabDiffResult Diff(std::vector<Record> imported, const std::vector<Record>& journal,
                      QStringList import_accounts = {}, QStringList journal_accounts = {},
                      QStringList import_categories = {}, QStringList journal_categories = {}) {
    return service_.ComputeDiff(YnabImportResult(std::move(imported), std::move(import_accounts),
                                                 std::move(import_categories)),
                                journal, journal_accounts, journal_categories);
  }

  // Must stay above service_: members are initialised in the order they are declared, and the
  // initialiser of service_ uses this pointer.
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  YnabDiffService service_{std::make_shared<JournalSerializer>(formatter_)};
};

TEST_F(YnabDiffServiceTest, EverythingMatchingIsSkipped) {
  const std::vector<Record> journal = {Transaction(kDay, "Grocer", "-12.50"),
                                       Transaction(kDay, "Grocer", "-12.50"),
                                       Allocation(kMarch, "100")};
  // Fresh copies, as a re-import reads them: other ids, amounts written with other scales.
  const std::vector<Record> imported = {Transaction(kDay, "Grocer", "-12.5"),
                                        Transaction(kDay, "Grocer", "-12.500"),
                                        Allocation(kMarch, "100.00")};
  const YnabDiffResult diff = Diff(imported, journal);
  // Two transactions and one allocation. The scale of an amount plays no part: -12.50 matches both
  // -12.5 and -12.500, and 100 matches 100.00.
  EXPECT_EQ(diff.SkippedDuplicates(), 3);
  EXPECT_TRUE(diff.NewTransactions->empty());
  EXPECT_TRUE(diff.NewBudgetAllocations->empty());
  EXPECT_TRUE(diff.Modifications->empty());
  EXPECT_TRUE(diff.BudgetConflicts->empty());
  // Two look-alikes take two different journal records.
  EXPECT_EQ(diff.MatchedPairs->at(0).ExistingRecord, journal[0]);
  // If a journal record could be matched twice, both pairs would point at journal[0] and a real
  // second purchase could be taken for a duplicate.
  EXPECT_EQ(diff.MatchedPairs->at(1).ExistingRecord, journal[1]);
}

// Each of the first four imported records differs from its journal partner in a single respect:
// payee, amount, status and memo. The first three must come out as modifications in the order of
// the import, the fourth as a match.
TEST_F(YnabDiffServiceTest, TransactionsThatDiffer) {
  const std::vector<Record> journal = {
      Transaction(kDay, "Grocer", "-12.50"),
      Transaction(kDay, "Landlord", "-900", "Expenses:Bills:Rent"),
      Transaction(kDay.addDays(1), "Cafe", "-4", "Expenses:Food:Dining", ClearedStatus::Cleared),
      Transaction(kDay.addDays(2), "Bakery", "-3", "Expenses:Food:Dining", ClearedStatus::Cleared,
                  "old memo"),
  };
  const std::vector<Record> imported = {
      Transaction(kDay, "Grocery Store", "-12.50"),                  // payee
      Transaction(kDay, "Landlord", "-950", "Expenses:Bills:Rent"),  // amount
      Transaction(kDay.addDays(1), "Cafe", "-4", "Expenses:Food:Dining", ClearedStatus::Pending),
      Transaction(kDay.addDays(2), "Bakery", "-3", "Expenses:Food:Dining", ClearedStatus::Cleared,
                  "new memo"),
      Transaction(kDay, "Grocery Store", "-12.50"),  // a second one: the journal has only one
  };
  const YnabDiffResult diff = Diff(imported, journal);

  ASSERT_EQ(diff.Modifications->size(), 3u);
  const YnabModification& payee = diff.Modifications->at(0);
  EXPECT_EQ(payee.ExistingRecord, journal[0]);
  // Only the field that differs is listed, with the journal's value before the imported one.
  EXPECT_EQ(*payee.ChangedFields, std::vector<FieldDiff>({{"Payee", "Grocer", "Grocery Store"}}));
  // A changed amount is a change of the journal's record, never a second record beside it.
  const YnabModification& amount = diff.Modifications->at(1);
  EXPECT_EQ(amount.ExistingRecord, journal[1]);
  EXPECT_EQ(amount.YnabRecord, imported[1]);
  // Just the presence of a change is checked here, not how the field is named or its amounts are
  // written.
  EXPECT_FALSE(amount.ChangedFields->empty());
  EXPECT_EQ(*diff.Modifications->at(2).ChangedFields,
            std::vector<FieldDiff>({{"Status", "Cleared", "Pending"}}));

  ASSERT_EQ(diff.NewTransactions->size(), 1u);
  // journal[0] was already taken by imported[0], which has the same content, so this second
  // purchase finds no partner left and counts as new.
  EXPECT_EQ(diff.NewTransactions->at(0), imported[4]);
  ASSERT_EQ(diff.MatchedPairs->size(), 1u);  // a memo is not compared
  // The bakery record pairs up although one memo says "old memo" and the other "new memo".
  EXPECT_EQ(diff.MatchedPairs->front().YnabRecord, imported[3]);
}

// An allocation is looked up by its date and envelope, and the amounts then decide: equal is a
// match, different is a conflict, no usable partner makes it new.
TEST_F(YnabDiffServiceTest, AllocationsByMonthAndEnvelope) {
  const std::vector<Record> journal = {
      Allocation(kMarch, "80"),
      Allocation(kMarch, "0", "Snacks"),
      Allocation(kMarch.addDays(14), "50", "Dining"),
  };
  const std::vector<Record> imported = {
      Allocation(kMarch, "100"),
      Allocation(kMarch, "40", "Snacks"),
      Allocation(kMarch, "50", "Dining"),
  };
  const YnabDiffResult diff = Diff(imported, journal);
  ASSERT_EQ(diff.BudgetConflicts->size(), 1u);
  const YnabBudgetConflict& conflict = diff.BudgetConflicts->front();
  // Groceries in March: 80 in the journal against 100 in the import. Both amounts are kept in the
  // conflict, so a caller can show them without digging through the postings.
  EXPECT_EQ(conflict.ExistingAllocation, journal[0]);
  EXPECT_EQ(conflict.ExistingAmount, Money(Decimal(80), "$"));
  EXPECT_EQ(conflict.YnabAmount, Money(Decimal(100), "$"));
  // A zero allocation in the journal is left alone; one dated the 15th matches nothing.
  ASSERT_EQ(diff.NewBudgetAllocations->size(), 2u);
  // Snacks goes in as a new allocation of 40 beside the journal's zero, not as a conflict between
  // 0 and 40.
  EXPECT_EQ(diff.NewBudgetAllocations->at(0), imported[1]);
  // Dining has the same amount of 50 on both sides, yet it is new because the journal's record is
  // dated 15 March and the imported one 1 March.
  EXPECT_EQ(diff.NewBudgetAllocations->at(1), imported[2]);
  EXPECT_TRUE(diff.MatchedPairs->empty());
}

TEST_F(YnabDiffServiceTest, NewAccountsAndCategoriesIgnoreLetterCase) {
  const YnabDiffResult diff =
      Diff({}, {}, {"Assets:Checking", "Assets:Savings", "Tracking:Car"}, {"assets:CHECKING"},
           {"Budget:Food:Groceries", "Expenses:Food:Groceries"}, {"expenses:food:groceries"});
  // Assets:Checking is dropped because the journal holds it as "assets:CHECKING"; the other two
  // keep the order and spelling of the import.
  EXPECT_EQ(*diff.NewAccounts, QStringList({"Assets:Savings", "Tracking:Car"}));
  // Whole paths are compared. The journal's expense category does not cover the Budget envelope of
  // the same name, since the first part of the path differs.
  EXPECT_EQ(*diff.NewCategories, QStringList({"Budget:Food:Groceries"}));
}

TEST_F(YnabDiffServiceTest, AConflictCardShowsTheJournalAsOursAndYnabAsTheirs) {
  const Record journal = Transaction(kDay, "Grocer", "-12.50");
  const YnabDiffResult diff = Diff({Transaction(kDay, "Grocery Store", "-12.50")}, {journal});
  const ConflictHunk hunk = service_.BuildConflictHunk(diff.Modifications->front(), 3);
  // The index is handed in by the caller and passed through unchanged.
  EXPECT_EQ(hunk.Index, 3);
  EXPECT_EQ(hunk.Type, ConflictHunkType::EditEdit);
  // There are only two sides to compare, so no common earlier text exists to show.
  EXPECT_FALSE(hunk.AncestorText.has_value());
  // The card has to show the exact text the serializer gives for the journal record, not a form of
  // its own.
  EXPECT_EQ(hunk.OursText, JournalSerializer(formatter_).Serialize(journal));
  EXPECT_TRUE(hunk.TheirsText->startsWith(QStringLiteral("2026-03-05 * Grocery Store\n")));
  // Both levels are checked before the next lines reach through them; an ASSERT leaves the test,
  // where an EXPECT would go on to dereference nothing.
  ASSERT_TRUE(hunk.TheirsParsed && hunk.TheirsParsed->Transaction);
  // The parsed form holds amounts as text, with the symbol in front of the sign.
  EXPECT_EQ(hunk.TheirsParsed->Transaction->Postings->front(),
            (ParsedPosting{"Assets:Checking", "$-12.50"}));
}

// Two results are equal only when they share the same list objects. The copied account list holds
// the same text but is a different object, so the results differ. Code that builds a result anew
// from equal data must therefore not expect it to compare equal.
TEST(YnabImportResultsTest, ListsAreComparedByIdentity) {
  const auto records = std::make_shared<const std::vector<Record>>();
  const auto accounts = std::make_shared<const QStringList>(QStringList{"Assets:A"});
  const auto categories = std::make_shared<const QStringList>();
  EXPECT_EQ(YnabImportResult(records, accounts, categories),
            YnabImportResult(records, accounts, categories));
  EXPECT_NE(YnabImportResult(records, accounts, categories),
            YnabImportResult(records, std::make_shared<const QStringList>(*accounts), categories));
  EXPECT_TRUE(YnabDiffResult().ToString().endsWith(QStringLiteral(", SkippedDuplicates = 0 }")));
}

// --- the base write, against fakes that can fail ---

class FakeAccounts final : public IAccountRepo {
 public:
  // Paths accepted by AddAsync, in the order of the calls.
  QStringList added;
  // Paths for which AddAsync must fail. A test may change this between two runs on the same fake.
  QStringList refused;

  QCoro::Task<std::shared_ptr<const std::vector<Account>>> GetAllAsync(CancellationToken) override {
    co_return std::make_shared<const std::vector<Account>>();
  }
  QCoro::Task<std::vector<Account>> GetByTypeAsync(AccountType, CancellationToken) override {
    co_return {};
  }
  QCoro::Task<std::vector<Account>> GetExpenseCategoriesAsync(CancellationToken) override {
    co_return {};
  }
  QCoro::Task<Result<Account>> AddAsync(Account account, CancellationToken) override {
    const QString path = account.Path.ToString();
    // The refusal comes before the path is recorded, so added holds successes only. The text "disk
    // full" turns up again in the message the service reports.
    if (refused.contains(path)) co_return Error{ErrorCode::AccountRepo::Add, "disk full"};
    EXPECT_TRUE(account.IsActive);
    // Accounts are declared with their plain path. This matters for envelopes, whose postings use
    // the virtual, bracketed form of the same name.
    EXPECT_FALSE(account.Path.IsVirtual());
    added.append(path);
    co_return account;
  }
  QCoro::Task<Result<Unit>> EnsureAccountDeclaredAsync(AccountPath, bool,
                                                       CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> EnsureAccountsDeclaredAsync(const JournalWriteTurn&,
                                                        std::vector<AccountPath>,
                                                        CancellationToken) override {
    co_return Error{ErrorCode::Exception, "unused"};
  }
  QCoro::Task<Result<Account>> RenameAccountAsync(AccountPath, AccountPath, std::optional<QString>,
                                                  CancellationToken) override {
    co_return Error{ErrorCode::Exception, "unused"};
  }
  QCoro::Task<Result<Unit>> DeleteAccountAsync(AccountPath, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> EnsureBudgetCategoryExistsAsync(QString, bool,
                                                            CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> DeleteCategoryAsync(QString, bool, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> RenameCategoryAsync(QString, QString, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> RenameCategoryGroupAsync(GroupName, GroupName,
                                                     CancellationToken) override {
    co_return Unit{};
  }
};

// Records what the base write sends and, with fail set, refuses both kinds of write. A refused
// call leaves no trace in the two lists, so they show only what went through.
class FakeRecords final : public IRecordWriter {
 public:
  // One entry for each successful call, so its size tells the number of appends and not the number
  // of records.
  std::vector<std::vector<Record>> appended;
  // The new record first, then the record it replaces.
  std::vector<std::pair<Record, std::optional<Record>>> updated;
  bool fail = false;

  QCoro::Task<Result<int>> AddManyAsync(std::vector<Record> records, CancellationToken) override {
    if (fail) co_return Error{ErrorCode::RecordRepo::AddMany, "no space"};
    // Copied rather than moved, because the size of records is still needed for the answer below.
    appended.push_back(records);
    co_return static_cast<int>(records.size());
  }
  QCoro::Task<Result<Record>> UpdateAsync(Record record, std::optional<Record> old, bool publish,
                                          std::optional<QString>, CancellationToken) override {
    // The base write must ask for updates without publishing them.
    EXPECT_FALSE(publish);
    if (fail) co_return Error{ErrorCode::RecordRepo::Update, "locked"};
    updated.emplace_back(record, old);
    co_return record;
  }
};

// Three allocations cover the cases: Groceries is a conflict of 80 against 100, Snacks one of 5
// against 7, and Dining is new. The same diff is applied twice to the same fakes, first with
// failures switched on and then without.
TEST_F(YnabDiffServiceTest, TheBaseWriteGoesOnPastFailuresAndReportsThemAll) {
  const std::vector<Record> journal = {Allocation(kMarch, "80"), Allocation(kMarch, "5", "Snacks")};
  const YnabDiffResult diff =
      Diff({Allocation(kMarch, "100"), Allocation(kMarch, "7", "Snacks"),
            Allocation(kMarch, "9", "Dining")},
           journal, {"Assets:Checking", "Assets:Savings"}, {}, {"Budget:Food:Groceries"}, {});
  ASSERT_EQ(diff.BudgetConflicts->size(), 2u);
  // Only the Groceries conflict is accepted. Snacks must therefore show up neither in the error
  // text nor among the updates.
  QSet<YnabBudgetConflict> accepted{diff.BudgetConflicts->front()};

  auto accounts = std::make_shared<FakeAccounts>();
  auto records = std::make_shared<FakeRecords>();
  accounts->refused = {"Assets:Checking"};
  records->fail = true;
  const Result<Unit> result = WaitFor(service_.ApplyBaseAsync(diff, accepted, accounts, records));
  ASSERT_FALSE(result.IsOk());
  // The refused first account stops neither the second account nor the category behind it.
  EXPECT_EQ(accounts->added, QStringList({"Assets:Savings", "Budget:Food:Groceries"}));
  // One part for each failed step, joined by "; " in the order the steps run: accounts, new
  // allocations, then accepted conflicts. Each part names what was attempted before giving the
  // repository's own message.
  EXPECT_EQ(result.Error().Message,
            "Failed to add account Assets:Checking: disk full; "
            "Failed to add the new allocations: no space; "
            "Failed to update the allocation of [Budget:Food:Groceries] on 2026-03-01: locked");

  // Without failures: one append of the new allocation, one update of the accepted conflict.
  accounts->refused.clear();
  records->fail = false;
  ASSERT_TRUE(WaitFor(service_.ApplyBaseAsync(diff, accepted, accounts, records)).IsOk());
  // A single entry also confirms that the failed first run recorded nothing.
  ASSERT_EQ(records->appended.size(), 1u);
  EXPECT_EQ(records->appended.front(), *diff.NewBudgetAllocations);
  ASSERT_EQ(records->updated.size(), 1u);
  // The journal's own record is passed as the old one, which tells the writer what to replace.
  EXPECT_EQ(records->updated.front().second, journal[0]);
  // The update is the journal's record with a new amount, not the imported record: its memo stays,
  // and only the 80 in the envelope posting turns into 100.
  EXPECT_EQ(records->updated.front().first.Memo(), journal[0].Memo());
  EXPECT_EQ(records->updated.front().first.Postings->front().Amount, Money(Decimal(100), "$"));
}

TEST_F(YnabDiffServiceTest, AnEmptyBaseWritesOnlyAccountsAndCategories) {
  const YnabDiffResult diff = Diff({}, {}, {"Assets:Checking"}, {}, {"Budget:Food:Groceries"}, {});
  auto accounts = std::make_shared<FakeAccounts>();
  auto records = std::make_shared<FakeRecords>();
  // The accepted set is empty as well, so no update may be sent.
  ASSERT_TRUE(WaitFor(service_.ApplyBaseAsync(diff, {}, accounts, records)).IsOk());
  EXPECT_EQ(accounts->added, QStringList({"Assets:Checking", "Budget:Food:Groceries"}));
  // The fake would store even an empty append as an entry, so this shows that AddManyAsync was not
  // called with nothing to add.
  EXPECT_TRUE(records->appended.empty());
  EXPECT_TRUE(records->updated.empty());
}

// --- the base write against a real journal ---

class YnabDiffJournalTest : public testing::TempDirTest {
 protected:
  // The members below build on each other: the journal needs files and bus, the record repository
  // needs the journal, and the account repository needs the records. Their order of declaration is
  // the order of construction and has to stay like this.
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<IFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  // The same serializer writes the expected text and serves the repositories and the service, so a
  // formatting difference between them cannot blur the comparison of the file.
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(formatter_);
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  std::shared_ptr<AccountRepo> accounts_ =
      std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_);
  YnabDiffService service_{serializer_};
};

TEST_F(YnabDiffJournalTest, AnAcceptedConflictChangesThatAllocationInPlace) {
  // Allocations as this program writes them: no memo, Ready to Assign with a written amount.
  const auto allocation = [](const QString& category, int amount) {
    Record record;
    record.Date = kMarch;
    record.Status = ClearedStatus::Cleared;
    record.Payee = QStringLiteral("Budget allocation");
    Posting envelope;
    // The second argument makes the account virtual, which the journal shows as a name in square
    // brackets.
    envelope.Account = AccountPath(QStringLiteral("Budget:Food:") + category, true);
    envelope.Amount = Money(Decimal(amount), "$");
    Posting ready;
    ready.Account = AccountPath(QStringLiteral("Income:Ready to Assign"), true);
    ready.Amount = Money(Decimal(-amount), "$");
    return record.WithPostings(std::vector<Posting>{envelope, ready});
  };
  // Gives the complete journal text with one number left open. text(80) is the file before the
  // write and text(100) the file expected after it, so the two differ only in the Groceries
  // allocation.
  const auto text = [&](int groceries) {
    return QStringLiteral("account Assets:Checking\n\n") +
           serializer_->Serialize(allocation("Groceries", groceries)) +
           serializer_->Serialize(allocation("Dining", 30)) +
           serializer_->Serialize(Transaction(kDay, "Grocer", "-12.50"));
  };
  WriteFile("main.journal", text(80).toUtf8());
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
  // The diff is computed from records read back out of the file, not from those the lambda built,
  // as the write has to find the accepted one in that file.
  const auto loaded = WaitFor(records_->GetAllAsync());
  ASSERT_TRUE(loaded.IsOk());

  // Dining is 30 on both sides and is skipped; Groceries stands at 80 against 100 and becomes the
  // one conflict. The grocer transaction has no counterpart in the import and must simply stay.
  const YnabDiffResult diff = service_.ComputeDiff(
      YnabImportResult({Allocation(kMarch, "100"), Allocation(kMarch, "30", "Dining")}, {}, {}),
      *loaded.Value(), {"Assets:Checking"}, {});
  ASSERT_EQ(diff.BudgetConflicts->size(), 1u);
  EXPECT_EQ(diff.SkippedDuplicates(), 1);
  // The adapter lets the real record repository be used where the service expects an
  // IRecordWriter.
  const Result<Unit> applied =
      WaitFor(service_.ApplyBaseAsync(diff, {diff.BudgetConflicts->front()}, accounts_,
                                      std::make_shared<RecordRepoWriter>(records_)));
  ASSERT_TRUE(applied.IsOk()) << applied.Error().Message.toStdString();

  // The whole file is compared, so a changed blank line, a moved record or a second allocation
  // added at the end would fail here.
  EXPECT_EQ(QString::fromUtf8(ReadFile("main.journal")), text(100));
  // hledger reads the changed file independently of this program's own parser and must find it
  // valid.
  const testing::PeerRun check =
      testing::RunPeer(QStringLiteral("hledger"), {"-f", Path("main.journal"), "check"});
  EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
}

}  // namespace ynab_diff_service_test
}  // namespace quintavel
