/*
 * Exercises AccountRepo against journal files in a temporary directory: listing, adding, renaming
 * and deleting accounts, categories and category groups. A test writes its journal text to disk,
 * loads it through journal_, calls repo_, then compares the bytes on disk with the records and
 * declarations that journal_ holds afterwards. The objects in the fixture share one bus, one file
 * system object and one JournalRepo, so a change made through repo_ is visible to all of them.
 * Commit messages are collected from JournalChangedEvent on that bus, which lets a test tell a
 * silent no-op from an announced change. A journal must be loaded before a change, because repo_
 * refuses changes without one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <set>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::quintavel::testing::RecordingFileSystem;
using ::quintavel::testing::WaitFor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The separator inside the rename commit messages. It is part of the expected text, spaces
// included, so "Food" to "Meals" is announced with one space on each side of the arrow.
const QString kArrow = QStringLiteral(" \u2192 ");

// Records kept in the entry file; the declarations live in accounts.journal when a test writes it.
constexpr char kRecords[] =
    "include accounts.journal\n"
    "\n"
    "2024-01-05 Grocer\n"
    "    Expenses:Food    $12.00\n"
    "    Assets:Bank\n"
    "\n"
    "2024-01-06 Budget\n"
    "    [Budget:Food]    $-50.00\n"
    "    [Expenses:Food]    $50.00\n"
    "\n"
    "2024-01-07 Savings move\n"
    "    Assets:Bank:Savings    $5.00\n"
    "    Assets:Cash\n"
    "\n"
    "2024-01-08 Refund\n"
    "    Assets:Bank    $3.00\n"
    "    Income:Food\n"
    "\n"
    "2024-01-09 Rent\n"
    "    Expenses:Bills:Rent    $800.00\n"
    "    Assets:Bank\n"
    "\n"
    "2024-01-10 Rent budget\n"
    "    [Budget:Bills:Rent]    $-800.00\n"
    "    [Expenses:Bills:Rent]    $800.00\n"
    "\n"
    "2024-01-11 Odd bills\n"
    "    Assets:Bills:Rent    $1.00\n"
    "    Income:Bills:Rent\n";

// Wires an AccountRepo to concrete collaborators instead of mocks. Members are built in
// declaration order and later ones take earlier ones as arguments, so bus_ and files_ have to stay
// ahead of journal_, and records_ ahead of repo_.
class AccountRepoTest : public testing::TempDirTest {
 protected:
  // Subscribing in the constructor body means bus_ and commits_ already exist when the handler is
  // registered. The handler captures this and appends to commits_, so the list keeps the order in
  // which the events were published.
  AccountRepoTest() {
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.append(changed.CommitMessage); });
  }

  // The ASSERT makes a failed load fatal for this helper alone: it returns from Load, not from the
  // test that called it. The error's message is printed to show why the journal did not load.
  void Load(const QString& entry = QStringLiteral("main.journal")) {
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Path(entry)));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }

  // The usual journal: records in main.journal, declarations in accounts.journal.
  void LoadWithDeclarations(const QByteArray& declarations) {
    // Both files have to be on disk before Load, because kRecords starts with an include of
    // accounts.journal. A second call in the same test overwrites both files and loads them again.
    WriteFile("main.journal", kRecords);
    WriteFile("accounts.journal", declarations);
    Load();
  }

  // Decodes the file as UTF-8 but leaves line endings as they are, so expectations can tell \r\n
  // from \n.
  QString Text(const QString& relative) const { return QString::fromUtf8(ReadFile(relative)); }

  QStringList AccountTexts(const std::vector<Account>& accounts) const {
    QStringList texts;
    for (const Account& account : accounts) texts.append(account.Path.ToString());
    return texts;
  }

  // Flattens the postings of all loaded records into one list, duplicates kept, so a test can
  // count uses. The text is the account as posted: a bracketed posting appears as "[Budget:Food]",
  // which a whole-string search for "Budget:Food" does not match.
  QStringList PostingAccounts() const {
    QStringList accounts;
    for (const Record& record : *journal_->Records()) {
      for (const Posting& posting : *record.Postings) accounts.append(posting.Account.ToString());
    }
    return accounts;
  }

  // Compares main.journal with kRecords block by block (blocks are cut at blank lines; block 0 is
  // the include line, then one per record in date order): the blocks in `changed` must differ,
  // every other one must be byte for byte as it was.
  void ExpectOnlyRecordBlocksChanged(const std::set<int>& changed) const {
    const QStringList before = QString(kRecords).split("\n\n");
    const QStringList after = Text("main.journal").split("\n\n");
    // Checked first and fatally, since the loop indexes both lists with the same i. A record that
    // vanished, or an extra blank line, would shift the later blocks and make their comparison
    // meaningless.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
      if (changed.count(i)) {
        EXPECT_NE(after[i], before[i]) << "block " << i;
      } else {
        EXPECT_EQ(after[i], before[i]) << "block " << i;
      }
    }
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  // Shares journal_ with records_, so both repositories work on the same loaded journal.
  AccountRepo repo_{journal_, files_, serializer_, records_, bus_};
  QStringList commits_;
  Subscriber commits_subscription_;
};

// ---- lists ----

TEST_F(AccountRepoTest, ListsDeclaredAccountsFirstAndFiltersByType) {
  LoadWithDeclarations(
      "account Expenses:Food\n"
      "account Expenses:Gym  ; type:L\n"
      "account Assets:Bank\n");

  const auto all = WaitFor(repo_.GetAllAsync());
  // Guards the iterator arithmetic below, which would run past the end with fewer than three
  // accounts. The lower bound leaves room for accounts known just from postings, such as
  // Assets:Cash, which come after the declared ones.
  ASSERT_GE(all->size(), 3u);
  EXPECT_EQ(AccountTexts({all->begin(), all->begin() + 3}),
            QStringList({"Expenses:Food", "Expenses:Gym", "Assets:Bank"}));

  // Expenses:Bills:Rent has no declaration and is found through its postings, so it follows the
  // declared Expenses:Food. The bracketed [Expenses:Food] and [Expenses:Bills:Rent] postings add
  // no entries of their own.
  EXPECT_EQ(AccountTexts(WaitFor(repo_.GetExpenseCategoriesAsync())),
            QStringList({"Expenses:Food", "Expenses:Bills:Rent"}))
      << "the type tag takes Gym out of the expenses";
  // The type:L tag outweighs the Expenses root: Gym is listed as a liability even though its name
  // says expense.
  EXPECT_EQ(AccountTexts(WaitFor(repo_.GetByTypeAsync(AccountType::Liability()))),
            QStringList({"Expenses:Gym"}));
}

TEST_F(AccountRepoTest, WithoutAJournalListsNothingAndRefusesEveryChange) {
  // Nothing has been loaded at this point. Reading is answered with an empty list, while the
  // changes below come back as errors carrying the code of the operation that was called.
  EXPECT_THAT(*WaitFor(repo_.GetAllAsync()), IsEmpty());

  Account cash;
  cash.Path = AccountPath("Assets:Cash");
  const Result<Account> added = WaitFor(repo_.AddAsync(cash));
  ASSERT_FALSE(added.IsOk());
  EXPECT_EQ(added.Error(), (Error{ErrorCode::AccountRepo::Add, "No journal file loaded"}));

  EXPECT_EQ(WaitFor(repo_.DeleteCategoryAsync("Food", true)).Error().Code,
            ErrorCode::AccountRepo::DeleteCategory);
  EXPECT_EQ(WaitFor(repo_.RenameCategoryAsync("Food", "Meals")).Error().Code,
            ErrorCode::AccountRepo::RenameCategory);
  // A group rename reports the same RenameCategory code as a category rename, so the code alone
  // does not tell a caller which of the two failed.
  EXPECT_EQ(WaitFor(repo_.RenameCategoryGroupAsync(GroupName{"A"}, GroupName{"B"})).Error().Code,
            ErrorCode::AccountRepo::RenameCategory);
  EXPECT_EQ(
      WaitFor(repo_.RenameAccountAsync(AccountPath("Assets:A"), AccountPath("Assets:B"))).Error(),
      (Error{ErrorCode::AccountRepo::RenameAccount, "No journal file loaded"}));
  EXPECT_EQ(WaitFor(repo_.DeleteAccountAsync(AccountPath("Assets:A"))).Error(),
            (Error{ErrorCode::AccountRepo::DeleteAccount, "No journal file loaded"}));
  EXPECT_THAT(commits_, IsEmpty());
}

// ---- adding ----

TEST_F(AccountRepoTest, AddingAppendsToAccountsJournalWhenItExists) {
  LoadWithDeclarations("account Assets:Bank\n");
  Account cash;
  cash.Path = AccountPath("Assets:Cash");
  // The description is kept in the returned account but does not reach the file: the declaration
  // written below is just "account Assets:Cash".
  cash.Description = "wallet";

  const Result<Account> added = WaitFor(repo_.AddAsync(cash));
  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  EXPECT_EQ(added.Value(), cash);
  // AddAsync does not look for an existing declaration. The second call writes the same line again
  // and announces it again, which is why three declarations are counted below;
  // EnsureAccountDeclaredAsync is the call that avoids duplicates.
  ASSERT_TRUE(WaitFor(repo_.AddAsync(cash)).IsOk());

  EXPECT_EQ(Text("accounts.journal"),
            "account Assets:Bank\naccount Assets:Cash\naccount Assets:Cash\n");
  EXPECT_EQ(Text("main.journal"), kRecords);
  EXPECT_THAT(commits_, ElementsAre("Add account: Assets:Cash", "Add account: Assets:Cash"));
  EXPECT_EQ(journal_->DeclaredAccounts()->size(), 3u) << "the journal was reloaded";
}

// Every declaration lands on a line of its own and the file ends in a line break, also when it
// did not before.
TEST_F(AccountRepoTest, AnAddedDeclarationEndsTheFileWithALineBreak) {
  struct Case {
    const char* before;
    const char* after;
  };
  // In the first case the last line is unterminated, so a break must be added before the new
  // declaration or the two would run together as one line. In the second the file uses \r\n, and
  // the added line takes over that ending.
  for (const Case& c :
       {Case{"account Assets:Bank", "account Assets:Bank\naccount Assets:Cash\n"},
        Case{"account Assets:Bank\r\n", "account Assets:Bank\r\naccount Assets:Cash\r\n"}}) {
    SCOPED_TRACE(c.before);
    LoadWithDeclarations(c.before);
    Account cash;
    cash.Path = AccountPath("Assets:Cash");
    ASSERT_TRUE(WaitFor(repo_.AddAsync(cash)).IsOk());
    EXPECT_EQ(Text("accounts.journal"), c.after);
  }
}

TEST_F(AccountRepoTest, AddingAppendsToTheEntryFileWithoutAccountsJournal) {
  WriteFile("main.journal", "account Assets:Bank\n");
  Load();
  Account cash;
  cash.Path = AccountPath("Assets:Cash");

  ASSERT_TRUE(WaitFor(repo_.AddAsync(cash)).IsOk());

  EXPECT_EQ(Text("main.journal"), "account Assets:Bank\naccount Assets:Cash\n");
  // The new declaration goes into the entry file, and no accounts.journal is created for it.
  // Creating one would not help by itself, as this entry file does not include it.
  EXPECT_FALSE(Exists("accounts.journal"));
}

// Here declaration and posting sit in the same file, so one rename has to change both the account
// line and the posting inside main.journal.
TEST_F(AccountRepoTest, WithoutAccountsJournalTheEntryFileDeclarationsAreEdited) {
  WriteFile("main.journal",
            "account Assets:Bank\n"
            "\n"
            "2024-01-05 Grocer\n"
            "    Expenses:Food    $12.00\n"
            "    Assets:Bank\n");
  Load();

  ASSERT_TRUE(
      WaitFor(repo_.RenameAccountAsync(AccountPath("Assets:Bank"), AccountPath("Assets:Checking")))
          .IsOk());

  EXPECT_TRUE(Text("main.journal").startsWith("account Assets:Checking\n\n2024-01-05 Grocer\n"));
  EXPECT_EQ(AccountTexts(*journal_->DeclaredAccounts()), QStringList({"Assets:Checking"}));
}

TEST_F(AccountRepoTest, AFailedAppendIsPassedOnAndPublishesNothing) {
  LoadWithDeclarations("account Assets:Bank\n");
  // Makes the append itself fail after a successful load, which separates this case from the
  // refusals made before any write.
  files_->FailWritesTo(Path("accounts.journal"));
  Account cash;
  cash.Path = AccountPath("Assets:Cash");

  const Result<Account> added = WaitFor(repo_.AddAsync(cash));

  ASSERT_FALSE(added.IsOk());
  // The file system's own code and message arrive unchanged. The error is not rewrapped as
  // AccountRepo::Add, so callers have to expect codes from both sources.
  EXPECT_EQ(added.Error(), (Error{ErrorCode::FileSystem::AppendText, "disk full"}));
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(AccountRepoTest, EnsureAccountDeclaredAddsOnlyWhatTheJournalDoesNotKnow) {
  LoadWithDeclarations("account Assets:Bank\n");

  // Assets:Cash has no account line, but the Savings move record posts to it. That is enough to
  // count as known, so no declaration is written.
  ASSERT_TRUE(WaitFor(repo_.EnsureAccountDeclaredAsync(AccountPath("Assets:Cash"), true)).IsOk())
      << "used by a posting, so known";
  ASSERT_TRUE(WaitFor(repo_.EnsureAccountDeclaredAsync(AccountPath("Assets:Bank"), true)).IsOk());
  EXPECT_EQ(Text("accounts.journal"), "account Assets:Bank\n");

  // The flag decides whether the change is announced. With false Assets:Wallet is written but no
  // commit message appears; with true Assets:Safe is both written and announced.
  ASSERT_TRUE(
      WaitFor(repo_.EnsureAccountDeclaredAsync(AccountPath("Assets:Wallet"), false)).IsOk());
  ASSERT_TRUE(WaitFor(repo_.EnsureAccountDeclaredAsync(AccountPath("Assets:Safe"), true)).IsOk());

  EXPECT_EQ(Text("accounts.journal"),
            "account Assets:Bank\naccount Assets:Wallet\naccount Assets:Safe\n");
  EXPECT_THAT(commits_, ElementsAre("Add account: Assets:Safe"));
}

TEST_F(AccountRepoTest, EnsureBudgetCategoryDeclaresOnlyTheBudgetAccountOnce) {
  LoadWithDeclarations("account budget:dining\n");

  // These names succeed without writing a declaration: the ready-to-assign account in either
  // letter case and with or without a root, a bare root with no category after it, and pure white
  // space.
  for (const char* skipped : {"Ready to Assign", "Income:", "   ", "Expenses:ready to assign"}) {
    ASSERT_TRUE(WaitFor(repo_.EnsureBudgetCategoryExistsAsync(skipped, true)).IsOk()) << skipped;
  }
  ASSERT_TRUE(WaitFor(repo_.EnsureBudgetCategoryExistsAsync("Dining", true)).IsOk())
      << "declared in lower case";
  EXPECT_EQ(Text("accounts.journal"), "account budget:dining\n");

  ASSERT_TRUE(WaitFor(repo_.EnsureBudgetCategoryExistsAsync("Travel", true)).IsOk());
  // The repeated call finds the Budget:Travel line written by the first one, so the file gains a
  // single declaration and a single message. No Expenses:Travel is declared alongside it.
  ASSERT_TRUE(WaitFor(repo_.EnsureBudgetCategoryExistsAsync("Travel", true)).IsOk());

  EXPECT_EQ(Text("accounts.journal"), "account budget:dining\naccount Budget:Travel\n");
  EXPECT_THAT(commits_, ElementsAre("Add account: Budget:Travel"));
}

// ---- renaming and deleting accounts ----

TEST_F(AccountRepoTest, RenamingKeepsCrlfEndingsAndEveryOtherByte) {
  // The \r\n endings and the leading comment line are there to show that the rename replaces a
  // name within the text instead of writing the file out afresh.
  const QByteArray declarations =
      "; accounts\r\n"
      "account Assets:Bank\r\n"
      "account Assets:Cash\r\n";
  LoadWithDeclarations(declarations);

  const Result<Account> renamed =
      WaitFor(repo_.RenameAccountAsync(AccountPath("Assets:Bank"), AccountPath("Assets:Checking")));

  ASSERT_TRUE(renamed.IsOk()) << renamed.Error().Message.toStdString();
  EXPECT_EQ(renamed.Value().Path, AccountPath("Assets:Checking"));
  EXPECT_TRUE(renamed.Value().IsActive);
  EXPECT_EQ(ReadFile("accounts.journal"),
            "; accounts\r\n"
            "account Assets:Checking\r\n"
            "account Assets:Cash\r\n");
  // Grocer, Refund and Rent post to the account; the sub-account of Savings move is another one.
  ExpectOnlyRecordBlocksChanged({1, 4, 5});
  // The count covers the postings of the three changed records. It would exceed three if
  // Assets:Bank:Savings were matched by prefix, or fall short if a record were missed.
  EXPECT_EQ(PostingAccounts().count("Assets:Checking"), 3);
  EXPECT_FALSE(PostingAccounts().contains("Assets:Bank"));
  EXPECT_TRUE(PostingAccounts().contains("Assets:Bank:Savings"));
  EXPECT_THAT(commits_, ElementsAre("Rename account: Assets:Bank" + kArrow + "Assets:Checking"));
}

TEST_F(AccountRepoTest, RenamingUnindentsTheDeclarationAndKeepsItsComment) {
  // One line to rename and three near misses: a sub-account, a different letter case and a longer
  // name with the same start. The match is on the whole name and is case-sensitive, so the last
  // three stay as they are.
  LoadWithDeclarations(
      "    account Assets:Bank  ; type:L\n"
      "account Assets:Bank:Savings\n"
      "account assets:bank\n"
      "account Assets:Banker\n");

  ASSERT_TRUE(
      WaitFor(repo_.RenameAccountAsync(AccountPath("Assets:Bank"), AccountPath("Assets:Bank2"),
                                       QStringLiteral("Change account type: Assets:Bank")))
          .IsOk());

  EXPECT_EQ(Text("accounts.journal"),
            "account Assets:Bank2  ; type:L\n"
            "account Assets:Bank:Savings\n"
            "account assets:bank\n"
            "account Assets:Banker\n");
  EXPECT_THAT(commits_, ElementsAre("Change account type: Assets:Bank"));
}

TEST_F(AccountRepoTest, RenamingAnUndeclaredAccountStillRewritesItsPostings) {
  // Assets:Cash occurs in the postings of Savings move but in no declaration. With no account line
  // to edit, accounts.journal stays as it was and the postings are still rewritten.
  LoadWithDeclarations("account Assets:Bank\n");

  ASSERT_TRUE(
      WaitFor(repo_.RenameAccountAsync(AccountPath("Assets:Cash"), AccountPath("Assets:Wallet")))
          .IsOk());

  EXPECT_EQ(Text("accounts.journal"), "account Assets:Bank\n");
  EXPECT_TRUE(PostingAccounts().contains("Assets:Wallet")) << "the journal was reloaded";
  EXPECT_FALSE(PostingAccounts().contains("Assets:Cash"));
  EXPECT_THAT(commits_, ElementsAre("Rename account: Assets:Cash" + kArrow + "Assets:Wallet"));
}

TEST_F(AccountRepoTest, DeletingAnAccountDeletesItsRecordsThenItsDeclaration) {
  // Both lines for Assets:Bank have to go, although the second is indented and carries a comment.
  // Deleting a category is stricter and leaves commented lines in place.
  LoadWithDeclarations(
      "account Assets:Bank\n"
      "  account Assets:Bank ; again\n"
      "account Assets:Bank:Savings\n");

  ASSERT_TRUE(WaitFor(repo_.DeleteAccountAsync(AccountPath("Assets:Bank"))).IsOk());

  EXPECT_EQ(Text("accounts.journal"), "account Assets:Bank:Savings\n");
  QStringList payees;
  for (const Record& record : *journal_->Records()) payees.append(record.Payee);
  // Grocer, Refund and Rent each have a posting to Assets:Bank and are removed whole. Savings move
  // survives because it posts to Assets:Bank:Savings, which counts as a separate account.
  EXPECT_EQ(payees, QStringList({"Budget", "Savings move", "Rent budget", "Odd bills"}));
  // One announcement, so the records and the declaration go in one commit.
  EXPECT_THAT(commits_, ElementsAre("Delete account: Assets:Bank"));
}

TEST_F(AccountRepoTest, DeletingAnUnusedUndeclaredAccountStillReloadsAndPublishes) {
  LoadWithDeclarations("account Assets:Bank\n");

  ASSERT_TRUE(WaitFor(repo_.DeleteAccountAsync(AccountPath("Assets:Nowhere"))).IsOk());

  // The fixture's own WriteFile calls do not go through files_, so the counter covers just what
  // the repositories wrote. Zero here means the event is published although no file changed.
  EXPECT_EQ(files_->TotalWrites(), 0);
  EXPECT_THAT(commits_, ElementsAre("Delete account: Assets:Nowhere"));
}

// ---- categories ----

TEST_F(AccountRepoTest, DeletingACategoryRemovesItsPlainDeclarationsInAnyLetterCase) {
  // The first two lines match in spite of the capital keyword, the lower-case name, the
  // indentation, the trailing blanks and the mixed line endings. The commented line and the Snacks
  // sub-category are not plain declarations of Food, so they stay.
  LoadWithDeclarations(
      "account Expenses:Food\n"
      "  ACCOUNT budget:food  \r\n"
      "account Expenses:Food  ; note\n"
      "account Expenses:Food:Snacks\n");

  ASSERT_TRUE(WaitFor(repo_.DeleteCategoryAsync("Food", true)).IsOk());

  EXPECT_EQ(Text("accounts.journal"),
            "account Expenses:Food  ; note\n"
            "account Expenses:Food:Snacks\n");
  EXPECT_EQ(Text("main.journal"), kRecords) << "its postings stay";
  EXPECT_THAT(commits_, ElementsAre("Remove category: Food"));
}

// Unlike deleting an unknown account, which still announces itself, deleting an unknown category
// succeeds without an event.
TEST_F(AccountRepoTest, DeletingACategoryWithoutDeclarationsWritesAndPublishesNothing) {
  LoadWithDeclarations("account Expenses:Food\n");

  ASSERT_TRUE(WaitFor(repo_.DeleteCategoryAsync("Travel", true)).IsOk());

  EXPECT_EQ(files_->TotalWrites(), 0);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(AccountRepoTest, BlankCategoryNamesAreRefused) {
  LoadWithDeclarations("account Expenses:Food\n");

  // White space counts as blank, not just the empty string. For a rename both the old and the new
  // name are checked, hence the calls in each direction.
  for (const char* blank : {"", "  \t"}) {
    EXPECT_EQ(WaitFor(repo_.DeleteCategoryAsync(blank, true)).Error(),
              (Error{ErrorCode::AccountRepo::DeleteCategory, "Category name cannot be empty"}));
    EXPECT_EQ(WaitFor(repo_.RenameCategoryAsync("Food", blank)).Error(),
              (Error{ErrorCode::AccountRepo::RenameCategory, "Category names cannot be empty"}));
    EXPECT_EQ(WaitFor(repo_.RenameCategoryAsync(blank, "Food")).Error(),
              (Error{ErrorCode::AccountRepo::RenameCategory, "Category names cannot be empty"}));
  }
  EXPECT_EQ(files_->TotalWrites(), 0);
}

// Category Food stands for Expenses:Food, [Budget:Food] and [Expenses:Food]. Other roots ending in
// Food, such as Income:Food, belong to something else and must not be renamed along with it.
TEST_F(AccountRepoTest, RenamingACategoryTouchesOnlyItsThreeAccounts) {
  LoadWithDeclarations(
      "account Expenses:Food\r\n"
      "   account budget:FOOD   \n"
      "account Expenses:Food  ; note\n"
      "account Income:Food\n");

  ASSERT_TRUE(WaitFor(repo_.RenameCategoryAsync("Food", "Meals")).IsOk());

  EXPECT_EQ(Text("accounts.journal"),
            "account Expenses:Meals\r\n"
            "account Budget:Meals\n"
            "account Expenses:Food  ; note\n"
            "account Income:Food\n");
  // Grocer and Budget post to the category; Refund's Income:Food is not one of its accounts.
  ExpectOnlyRecordBlocksChanged({1, 2});
  const QStringList accounts = PostingAccounts();
  for (const char* renamed : {"Expenses:Meals", "[Budget:Meals]", "[Expenses:Meals]"}) {
    EXPECT_TRUE(accounts.contains(renamed)) << renamed;
  }
  EXPECT_TRUE(accounts.contains("Income:Food"));
  EXPECT_FALSE(accounts.contains("Expenses:Food"));
  EXPECT_THAT(commits_, ElementsAre("Rename category: Food" + kArrow + "Meals"));
}

// Category names are matched without regard to case, so a check that compared old and new the same
// way would take Food to food for no change. The comparison of the two names must therefore be
// exact.
TEST_F(AccountRepoTest, ACategoryRenameThatOnlyChangesLetterCaseIsCarriedOut) {
  LoadWithDeclarations("account Expenses:Food\naccount Budget:Food\n");

  ASSERT_TRUE(WaitFor(repo_.RenameCategoryAsync("Food", "food")).IsOk());

  EXPECT_EQ(Text("accounts.journal"), "account Expenses:food\naccount Budget:food\n");
  EXPECT_TRUE(PostingAccounts().contains("Expenses:food"));
  EXPECT_FALSE(PostingAccounts().contains("Expenses:Food"));
  EXPECT_THAT(commits_, ElementsAre("Rename category: Food" + kArrow + "food"));

  // Emptied so that the next check sees just the second call, not the message of the rename before
  // it.
  commits_.clear();
  ASSERT_TRUE(WaitFor(repo_.RenameCategoryAsync("food", "food")).IsOk());
  EXPECT_THAT(commits_, IsEmpty()) << "the same name is no change";
}

TEST_F(AccountRepoTest, RenamingAGroupTouchesOnlyTheExpenseAndBudgetRoots) {
  // The first two lines move. Expenses:Bills has no category below the group, bills differs in
  // letter case, and Assets is another root, so those three stay. Group names are thus matched
  // case-sensitively, unlike category names.
  LoadWithDeclarations(
      "account Expenses:Bills:Rent\n"
      "  account Budget:Bills:Rent\r\n"
      "account Expenses:Bills\n"
      "account Expenses:bills:Rent\n"
      "account Assets:Bills:Rent\n");

  ASSERT_TRUE(
      WaitFor(repo_.RenameCategoryGroupAsync(GroupName{"Bills"}, GroupName{"Home"})).IsOk());

  EXPECT_EQ(Text("accounts.journal"),
            "account Expenses:Home:Rent\n"
            "account Budget:Home:Rent\r\n"
            "account Expenses:Bills\n"
            "account Expenses:bills:Rent\n"
            "account Assets:Bills:Rent\n");
  // Rent and Rent budget move; Odd bills posts under the group's name in other roots.
  ExpectOnlyRecordBlocksChanged({5, 6});
  const QStringList accounts = PostingAccounts();
  for (const char* renamed : {"Expenses:Home:Rent", "[Budget:Home:Rent]", "[Expenses:Home:Rent]",
                              "Assets:Bills:Rent", "Income:Bills:Rent"}) {
    EXPECT_TRUE(accounts.contains(renamed)) << renamed;
  }
  EXPECT_THAT(commits_, ElementsAre("Rename category group: Bills" + kArrow + "Home"));

  commits_.clear();
  ASSERT_TRUE(WaitFor(repo_.RenameCategoryGroupAsync(GroupName{"Home"}, GroupName{"Home"})).IsOk());
  EXPECT_THAT(commits_, IsEmpty());
}

// ---- names that cannot be written ----

TEST_F(AccountRepoTest, NamesThatWouldReadBackDifferentlyAreRefusedBeforeAnyWrite) {
  LoadWithDeclarations("account Assets:Bank\naccount Expenses:Food\n");
  // Taken after loading, so the final comparison shows that none of the refused calls altered the
  // records.
  const QByteArray main_before = ReadFile("main.journal");

  // Each name breaks the journal's line syntax: two spaces or a tab end an account name, a
  // semicolon starts a comment, and a line break ends the line. "Two  spaces" would, for instance,
  // read back as the account Assets:Two.
  for (const QString& bad :
       {QStringLiteral("Two  spaces"), QStringLiteral("Tab\there"), QStringLiteral("Semi;colon"),
        QStringLiteral("Line\nbreak"), QStringLiteral("Carriage\rreturn")}) {
    SCOPED_TRACE(bad.toStdString());
    Account account;
    account.Path = AccountPath("Assets:" + bad);

    const Result<Account> added = WaitFor(repo_.AddAsync(account));
    ASSERT_FALSE(added.IsOk());
    EXPECT_EQ(added.Error().Code, ErrorCode::AccountRepo::Add);
    EXPECT_TRUE(added.Error().Message.contains("cannot contain"))
        << added.Error().Message.toStdString();

    // Each way of bringing in a name has to refuse it, not just AddAsync. The two Ensure calls add
    // a declaration underneath, so they report the Add code; the renames report their own.
    EXPECT_EQ(WaitFor(repo_.EnsureAccountDeclaredAsync(account.Path, true)).Error().Code,
              ErrorCode::AccountRepo::Add);
    EXPECT_EQ(WaitFor(repo_.EnsureBudgetCategoryExistsAsync(bad, true)).Error().Code,
              ErrorCode::AccountRepo::Add);
    EXPECT_EQ(
        WaitFor(repo_.RenameAccountAsync(AccountPath("Assets:Bank"), account.Path)).Error().Code,
        ErrorCode::AccountRepo::RenameAccount);
    EXPECT_EQ(WaitFor(repo_.RenameCategoryAsync("Food", bad)).Error().Code,
              ErrorCode::AccountRepo::RenameCategory);
    EXPECT_EQ(
        WaitFor(repo_.RenameCategoryGroupAsync(GroupName{"Bills"}, GroupName{bad})).Error().Code,
        ErrorCode::AccountRepo::RenameCategory);
  }

  EXPECT_EQ(files_->TotalWrites(), 0);
  EXPECT_EQ(ReadFile("main.journal"), main_before);
  EXPECT_THAT(commits_, IsEmpty());
}

// The counterpart to the refusals above: a single space is an ordinary part of an account name, so
// the check must look for two in a row rather than for any space.
TEST_F(AccountRepoTest, SingleSpacesInNamesAreWritten) {
  LoadWithDeclarations("account Expenses:Food\n");

  ASSERT_TRUE(WaitFor(repo_.RenameCategoryAsync("Food", "Eating Out")).IsOk());

  EXPECT_EQ(Text("accounts.journal"), "account Expenses:Eating Out\n");
}

}  // namespace
}  // namespace quintavel
