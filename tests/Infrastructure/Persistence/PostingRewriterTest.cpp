/*
 * Runs a posting rewriter against journals written to a temporary directory and checks which
 * accounts move when a category, account or group is renamed or a category is given up. The
 * fixture loads text through the journal repo, the rewriter edits the files through the same
 * recording file system, and the tests then compare the accounts per record, the file bytes, the
 * number of writes and the number of load events. The renames here are followed by an explicit
 * reload before the accounts are read, while the reassignment is expected to reload by itself. Two
 * tests need no journal and check the path mapping directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/PostingRewriter.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::testing::ElementsAre;
using testing::WaitFor;

// Three of these records hold an account of the Food category: "Real", "Budget" and "Twice".
// "Look-alikes" holds near misses: Budget:Food without brackets, a sub-account of Expenses:Food,
// and Expenses:Foods, which merely starts with the same letters. The counts of 3 in the tests
// below rest on this split.
constexpr char kFoodJournal[] =
    "2024-01-01 Real\n"
    "    Expenses:Food  $10.00\n"
    "    Assets:Cash\n"
    "\n"
    "2024-01-01 Budget\n"
    "    [Budget:Food]  $50.00\n"
    "    [Expenses:Food]  $-50.00\n"
    "\n"
    "2024-01-02 Look-alikes\n"
    "    Budget:Food  $1.00\n"
    "    Expenses:Food:Snacks  $2.00\n"
    "    Expenses:Foods  $3.00\n"
    "    Assets:Cash\n"
    "\n"
    "2024-01-03 Twice\n"
    "    Expenses:Food  $1.00\n"
    "    Expenses:Food  $2.00\n"
    "    Assets:Cash\n"
    "\n";

// The member order matters, since members are built from top to bottom: the journal needs the file
// system and the bus, and the rewriter and the write turn need the journal.
class PostingRewriterTest : public testing::TempDirTest {
 protected:
  // The member initializers have run by the time this body does, so the bus is ready to subscribe
  // to.
  PostingRewriterTest() {
    subscription_ = bus_->Subscribe<JournalLoadedEvent>([this](JournalLoadedEvent) { ++loads_; });
  }

  // When `other` is given, it is written beside the main file and included from its top, so one
  // load covers both files.
  void Load(const QByteArray& main, const QByteArray& other = {}) {
    WriteFile("main.journal", other.isEmpty() ? main : "include other.journal\n\n" + main);
    if (!other.isEmpty()) WriteFile("other.journal", other);
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
    // Loading raises the counted event too; starting again from zero leaves only the loads that
    // come after the setup.
    loads_ = 0;
  }

  void Reload() { ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk()); }

  // Each record's postings' accounts, one text per record.
  std::vector<QString> Accounts() const {
    // One posting list becomes, for example, "Budget: [Budget:Food], [Expenses:Food]"; the
    // brackets of virtual accounts stay in the text, so a lost bracket fails the comparison.
    std::vector<QString> all;
    for (const Record& record : *journal_->Records()) {
      QStringList accounts;
      for (const Posting& posting : *record.Postings) accounts.append(posting.Account.ToString());
      all.push_back(record.Payee + ": " + accounts.join(", "));
    }
    return all;
  }

  // Shared by the journal and the rewriter, so a write counted or made to fail here is seen
  // whichever of them makes it.
  std::shared_ptr<testing::RecordingFileSystem> files_ =
      std::make_shared<testing::RecordingFileSystem>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  PostingRewriter rewriter_{
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>())};
  // The rewrites run inside a write turn their caller holds.
  JournalRepo::WriteTurn turn_ = WaitFor(journal_->BeginWriteAsync());
  // Declared after the bus, so it is destroyed before the bus member is released.
  Subscriber subscription_;
  int loads_ = 0;
};

TEST_F(PostingRewriterTest, RenamingACategoryMovesItsThreeAccountsOnly) {
  Load(kFoodJournal);

  const Result<int> rewritten =
      WaitFor(rewriter_.RenameCategoryInRecordsAsync("Food", "Groceries"));

  ASSERT_TRUE(rewritten.IsOk());
  // Records are counted, not postings: five postings change (one in "Real", two in "Budget", two
  // in "Twice"), but the result is 3.
  EXPECT_EQ(rewritten.Value(), 3);
  // A rename raises no load event; the reload that follows is what brings the new accounts into
  // the journal's records.
  EXPECT_EQ(loads_, 0);
  Reload();
  EXPECT_THAT(Accounts(),
              ElementsAre("Real: Expenses:Groceries, Assets:Cash",
                          "Budget: [Budget:Groceries], [Expenses:Groceries]",
                          "Look-alikes: Budget:Food, Expenses:Food:Snacks, Expenses:Foods, "
                          "Assets:Cash",
                          "Twice: Expenses:Groceries, Expenses:Groceries, Assets:Cash"));
  // The untouched block keeps its bytes; the rewritten ones keep their amounts' column.
  const QByteArray text = ReadFile("main.journal");
  EXPECT_TRUE(text.contains("2024-01-02 Look-alikes\n    Budget:Food  $1.00\n"));
  EXPECT_TRUE(text.contains("2024-01-01 Real\n    Expenses:Groceries  $10.00\n"));
  // Three records changed in one file, and they are saved in a single write.
  EXPECT_EQ(files_->TotalWrites(), 1);
}

// The brackets are part of what is compared: [Assets:Checking] is a different account from
// Assets:Checking, so only record A counts.
TEST_F(PostingRewriterTest, RenamingAnAccountLeavesItsVirtualNamesake) {
  Load(
      "2024-01-01 A\n    Assets:Checking  $5.00\n    Expenses:Food\n\n"
      "2024-01-02 B\n    [Assets:Checking]  $5.00\n    [Budget:Food]\n\n");

  const Result<int> rewritten = WaitFor(rewriter_.RenameAccountInRecordsAsync(
      AccountPath("Assets:Checking"), AccountPath("Assets:Bank")));

  ASSERT_TRUE(rewritten.IsOk());
  EXPECT_EQ(rewritten.Value(), 1);
  Reload();
  EXPECT_THAT(Accounts(),
              ElementsAre("A: Assets:Bank, Expenses:Food", "B: [Assets:Checking], [Budget:Food]"));
}

// Covers both a path below the group and the group's own path. In record B only the first posting
// moves, because lower-case "expenses" does not match; the record still counts once, giving 2.
TEST_F(PostingRewriterTest, RenamingAGroupMovesExpenseAndBudgetPathsUnderIt) {
  Load(
      "2024-01-01 A\n    Expenses:Bills:Rent  $5.00\n    Expenses:Bills  $1.00\n"
      "    Assets:Bills\n\n"
      "2024-01-02 B\n    [Budget:Bills:Rent]  $5.00\n    [expenses:Bills:Rent]\n\n");

  const Result<int> rewritten = WaitFor(rewriter_.RenameCategoryGroupInRecordsAsync(
      GroupName::From("Bills"), GroupName::From("Home")));

  ASSERT_TRUE(rewritten.IsOk());
  EXPECT_EQ(rewritten.Value(), 2);
  Reload();
  EXPECT_THAT(Accounts(), ElementsAre("A: Expenses:Home:Rent, Expenses:Home, Assets:Bills",
                                      "B: [Budget:Home:Rent], [expenses:Bills:Rent]"));
}

struct GroupCase {
  const char* path;
  const char* expected;  // nullptr: left alone
};

TEST(PostingRewriterRemapGroupTest, ReplacesTheSecondSegmentUnderExpensesOrBudget) {
  const GroupName bills = GroupName::From("Bills");
  const GroupName home = GroupName::From("Home");
  // Segments are compared whole and by case: "Expenses:Billing" and "Expenses:bills:Rent" stay,
  // and "Bills" alone has no second segment. Deeper segments and the brackets survive the change.
  const std::vector<GroupCase> cases = {
      {"Expenses:Bills:Rent", "Expenses:Home:Rent"},
      {"[Budget:Bills:Rent]", "[Budget:Home:Rent]"},
      {"Expenses:Bills", "Expenses:Home"},
      {"[Expenses:Bills:Rent:Deposit]", "[Expenses:Home:Rent:Deposit]"},
      {"Assets:Bills", nullptr},
      {"expenses:Bills:Rent", nullptr},
      {"Expenses:bills:Rent", nullptr},
      {"Expenses:Billing", nullptr},
      {"Bills", nullptr},
      {"Income:Bills", nullptr},
  };
  for (const GroupCase& c : cases) {
    const Option<AccountPath> remapped =
        PostingRewriter::RemapGroup(AccountPath(c.path), bills, home);
    if (c.expected == nullptr) {
      EXPECT_FALSE(remapped.HasValue()) << c.path;
    } else {
      ASSERT_TRUE(remapped.HasValue()) << c.path;
      EXPECT_EQ(remapped.Value(), AccountPath(c.expected)) << c.path;
    }
  }
}

TEST(CategoryAccountsTest, RemapsEachMemberOfTheTripleToItsCounterpart) {
  const CategoryAccounts food = CategoryAccounts::ForName("Food");
  EXPECT_EQ(food, (CategoryAccounts{AccountPath("Expenses:Food"), AccountPath("[Budget:Food]"),
                                    AccountPath("[Expenses:Food]")}));
  const CategoryAccounts& none = CategoryAccounts::Uncategorized();
  // Each role maps to the same role of the target, so Expenses:Food and [Expenses:Food] end at
  // different accounts although they differ only in brackets.
  EXPECT_EQ(food.RemapTo(AccountPath("Expenses:Food"), none), Some(none.Expense));
  EXPECT_EQ(food.RemapTo(AccountPath("[Budget:Food]"), none),
            Some(AccountPath("[Budget:Uncategorized]")));
  EXPECT_EQ(food.RemapTo(AccountPath("[Expenses:Food]"), none),
            Some(AccountPath("[Expenses:Uncategorized]")));
  // Membership is an exact match: neither the unbracketed budget account nor a sub-account gets a
  // counterpart.
  EXPECT_FALSE(food.RemapTo(AccountPath("Budget:Food"), none).HasValue());
  EXPECT_FALSE(food.RemapTo(AccountPath("Expenses:Food:Snacks"), none).HasValue());
  EXPECT_EQ(food.ToString(),
            "CategoryAccounts { Expense = Expenses:Food, Budget = [Budget:Food], VirtualExpense = "
            "[Expenses:Food] }");
}

TEST_F(PostingRewriterTest, ReassigningACategoryMovesItToUncategorizedAndReloads) {
  const QByteArray untouched = "2024-01-04 Other\n    Expenses:Rent  $7.00\n    Assets:Cash\n\n";
  Load(kFoodJournal + untouched);

  const Result<int> rewritten = WaitFor(rewriter_.ReassignCategoryToUnassignedAsync("Food"));

  ASSERT_TRUE(rewritten.IsOk());
  EXPECT_EQ(rewritten.Value(), 3);
  // Unlike the renames, reassigning loads the journal again itself, exactly once, so the accounts
  // are read below without a call to Reload.
  EXPECT_EQ(loads_, 1);
  EXPECT_THAT(Accounts(),
              ElementsAre("Real: Expenses:Uncategorized, Assets:Cash",
                          "Budget: [Budget:Uncategorized], [Expenses:Uncategorized]",
                          "Look-alikes: Budget:Food, Expenses:Food:Snacks, Expenses:Foods, "
                          "Assets:Cash",
                          "Twice: Expenses:Uncategorized, Expenses:Uncategorized, Assets:Cash",
                          "Other: Expenses:Rent, Assets:Cash"));
  EXPECT_TRUE(ReadFile("main.journal").endsWith(untouched));
}

TEST_F(PostingRewriterTest, BlankCategoryNamesTouchNothing) {
  Load(kFoodJournal);

  // A blank name on either side, empty or only spaces, is a successful rewrite of zero records
  // rather than an error.
  for (const Result<int>& result :
       {WaitFor(rewriter_.RenameCategoryInRecordsAsync("", "Groceries")),
        WaitFor(rewriter_.RenameCategoryInRecordsAsync("Food", "  ")),
        WaitFor(rewriter_.ReassignCategoryToUnassignedAsync(" "))}) {
    ASSERT_TRUE(result.IsOk());
    EXPECT_EQ(result.Value(), 0);
  }
  EXPECT_EQ(files_->TotalWrites(), 0);
  EXPECT_EQ(loads_, 0);
}

TEST_F(PostingRewriterTest, AFailedFileIsReportedByRecordIdAndTheOtherFilesAreRestored) {
  Load("2024-01-01 A\n    Assets:Checking  $5.00\n    Expenses:Food\n\n",
       "2024-01-02 B\n    Assets:Checking  $5.00\n    Expenses:Food\n\n");
  files_->FailWritesTo(Path("other.journal"));
  // The error names the failing record by id, so the id is taken from the loaded records before
  // the rewrite.
  Record in_other;
  for (const Record& record : *journal_->Records()) {
    if (record.Payee == "B") in_other = record;
  }

  const Result<int> rewritten = WaitFor(rewriter_.RenameAccountInRecordsAsync(
      AccountPath("Assets:Checking"), AccountPath("Assets:Bank")));

  ASSERT_FALSE(rewritten.IsOk());
  EXPECT_EQ(rewritten.Error(),
            (Error{ErrorCode::RecordRepo::RenameAccount,
                   "Failed to update record " + in_other.Id.ToString() + ": disk full"}));
  // Reading from disk again shows that main.journal, whose own writes were not made to fail, also
  // ends with its old account.
  Reload();
  EXPECT_THAT(Accounts(), ElementsAre("A: Assets:Checking, Expenses:Food",
                                      "B: Assets:Checking, Expenses:Food"));
}

}  // namespace
}  // namespace quintavel
