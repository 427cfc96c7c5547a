/*
 * Checks how BudgetRepo stores monthly allocations as journal records and reads them back as a
 * budget. A test loads a journal, assigns or moves money through repo_, then compares the exact
 * text of main.journal, the resulting BudgetState and the commit messages collected from the bus.
 * Some tests also have hledger read the file, so that the records must balance for an independent
 * reader and not just for the parser used here. The repositories share one JournalRepo, one file
 * system object and one bus, and a journal has to be loaded before an allocation can be set.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Support/FakeClock.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace budget_repo_test {

using testing::FakeClock;
using testing::RecordingFileSystem;
using testing::WaitFor;

// Parsing from text keeps the amount decimal, with no detour through a binary floating-point
// value.
Money Usd(const char* amount) { return Money(Decimal::Parse(QString::fromLatin1(amount)), "$"); }

const AccountPath kGroceries(QStringLiteral("Expenses:Food:Groceries"));
const AccountPath kRent(QStringLiteral("Expenses:Bills:Rent"));
const YearMonth kMay{2024, 5};

// Each category is declared under both Expenses and Budget, but has to be listed once. The card
// payment line and the two ready-to-assign lines, one of them in lower case, are there to be
// filtered out.
constexpr char kDeclarations[] =
    "account Assets:Bank\n"
    "account Expenses:Food:Groceries\n"
    "account Expenses:Bills:Rent\n"
    "account Budget:Food:Groceries\n"
    "account Budget:Credit Card Payments:Visa\n"
    "account Budget:Bills:Rent\n"
    "account Budget:ready to assign\n"
    "account Income:Ready to Assign\n";

// Ends right after the last posting, without a blank line. An appended record therefore needs a
// separating line break first, which is the u'\n' in the expected texts.
constexpr char kHead[] =
    "include accounts.journal\n"
    "\n"
    "2024-05-02 Grocer\n"
    "    Expenses:Food:Groceries    $40.00\n"
    "    Assets:Bank\n";

// Builds the full chain of repositories in declaration order: accounts_ takes records_, and repo_
// takes nearly everything above it, so moving a member up or down can hand a constructor a pointer
// that is not yet set.
class BudgetRepoTest : public testing::TempDirTest {
 protected:
  BudgetRepoTest() {
    bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.push_back(changed.CommitMessage); });
  }

  // The declarations are the same for every test; just the entry file varies. If the text passed
  // in includes further files, they must be written before this call.
  void Load(const QByteArray& main) {
    WriteFile("accounts.journal", kDeclarations);
    WriteFile("main.journal", main);
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
  }
  QString Main() const { return QString::fromUtf8(ReadFile("main.journal")); }
  // Gives the expected record text for May from the same serializer that repo_ uses. Comparisons
  // with it check where a record lands and what it holds, but not the layout itself, which a test
  // has to pin with literal text.
  QString Allocation(const AccountPath& category, const char* amount) const {
    return serializer_->SerializeAllocation(kMay, category, Usd(amount));
  }
  BudgetState State() {
    const Result<BudgetState> state = WaitFor(repo_.GetStateAsync(kMay, AsOfMode::EndOfMonth));
    EXPECT_TRUE(state.IsOk());
    // The function returns a value, so a fatal ASSERT cannot be used in it. The failed EXPECT is
    // recorded and an empty state is returned, which avoids asking a failed result for its value.
    return state.IsOk() ? state.Value() : BudgetState{};
  }
  Decimal Budgeted(const AccountPath& category) {
    // A category that is missing from the state yields a default entry instead of an error, so a
    // wrong path shows up as a wrong amount.
    return State().Categories.value(category).Budgeted.Amount;
  }
  // Runs the hledger program found on the search path against the journal and expects exit code 0,
  // which a syntax error or an unbalanced record would prevent.
  void ExpectHledgerReadsIt() {
    QProcess hledger;
    hledger.start("hledger", {"-f", Path("main.journal"), "balance", "--no-total"});
    // A timeout of -1 waits as long as it takes. The call returns false if the program could not
    // be started, so these tests need hledger installed.
    ASSERT_TRUE(hledger.waitForFinished(-1));
    EXPECT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(formatter_);
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  std::shared_ptr<AccountRepo> accounts_ =
      std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_);
  std::shared_ptr<PriceRepo> prices_ =
      std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_));
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  BudgetRepo repo_{journal_, accounts_,  records_, files_, serializer_,
                   bus_,     formatter_, prices_,  clock_};
  QStringList commits_;
};

TEST_F(BudgetRepoTest, FirstAssignmentAppendsARecordAndTheSecondRewritesIt) {
  Load(kHead);

  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("300.00"))).IsOk());
  // The new record goes to the end of the file even though it is dated the first of the month,
  // before the existing record of 2 May. File order need not be date order.
  EXPECT_EQ(Main(), QString(kHead) + u'\n' + Allocation(kGroceries, "300.00"));
  EXPECT_TRUE(Main().contains("2024-05-01 * Budget allocation\n"));
  EXPECT_EQ(Budgeted(kGroceries), Decimal(300));

  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("350.00"))).IsOk());
  // Compared with the whole file, so a second record added next to the first would be noticed. The
  // amount is the new total for the month: 300 and then 350 gives 350, not 650.
  EXPECT_EQ(Main(), QString(kHead) + u'\n' + Allocation(kGroceries, "350.00"));
  EXPECT_EQ(Budgeted(kGroceries), Decimal(350));

  EXPECT_EQ(commits_, (QStringList{"Set budget: Food:Groceries $300.00",
                                   "Set budget: Food:Groceries $350.00"}));
  ExpectHledgerReadsIt();
}

// Months are read from one timeline per snapshot: asking again hands out the same one.
TEST_F(BudgetRepoTest, TheTimelineIsMadeOncePerSnapshot) {
  Load(kHead);
  const Result<std::vector<AccountPath>> categories = WaitFor(repo_.GetCategoriesAsync());
  ASSERT_TRUE(categories.IsOk());
  const std::shared_ptr<const BudgetTimeline> first =
      WaitFor(repo_.GetTimelineAsync(categories.Value()));
  ASSERT_NE(first, nullptr);
  for (int again = 0; again < 3; ++again) {
    // Compares pointers, not contents: an equal timeline built anew would fail. Holding first
    // keeps the old object alive, so a new one cannot turn up at the same address and pass for it.
    EXPECT_EQ(WaitFor(repo_.GetTimelineAsync(categories.Value())), first) << again;
  }
  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("300.00"))).IsOk());
  EXPECT_NE(WaitFor(repo_.GetTimelineAsync(categories.Value())), first);
}

// The budget of an edited journal is worked out from the budget of the journal before the edit;
// every month must still read as the whole journal now says.
TEST_F(BudgetRepoTest, AfterAnEditEveryMonthAnswersAsTheWholeJournal) {
  // The earlier records in a file of their own, which the edits leave alone.
  WriteFile("2023.journal",
            "2023-12-05 Salary\n    Assets:Bank    $1000.00\n    Income:Salary\n"
            "\n2023-12-06 Rent\n    Expenses:Bills:Rent    $700.00\n    Assets:Bank\n");
  Load(QByteArray("include 2023.journal\n") + kHead +
       "\n2024-03-05 Salary\n    Assets:Bank    $1000.00\n    Income:Salary\n"
       "\n2024-03-06 Rent\n    Expenses:Bills:Rent    $700.00\n    Assets:Bank\n"
       "\n2024-04-09 Grocer\n    Expenses:Food:Groceries    $60.00\n    Assets:Bank\n"
       "\n2024-06-03 Grocer\n    Expenses:Food:Groceries    $25.00\n    Assets:Bank\n");
  const YearMonth june{2024, 6};
  // Asking for June before the edits makes the repository work out a budget that the later answers
  // can build on. Without this call there might be nothing earlier to carry over.
  ASSERT_TRUE(WaitFor(repo_.GetStateAsync(june, AsOfMode::EndOfMonth)).IsOk());

  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync({2024, 4}, kGroceries, Usd("120.00"))).IsOk());
  // This edit lies in an earlier month than the one before it, so a result kept for March onwards
  // has to be corrected as well, not just from April on.
  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync({2024, 3}, kRent, Usd("650.00"))).IsOk());

  const Result<std::vector<AccountPath>> categories = WaitFor(repo_.GetCategoriesAsync());
  ASSERT_TRUE(categories.IsOk());
  // Runs from February, before the first record of the entry file, to July, after its last one, so
  // months without records are compared too.
  for (YearMonth month{2024, 2}; month <= YearMonth{2024, 7}; month = month.Next()) {
    SCOPED_TRACE(month.ToString().toStdString());
    const Result<BudgetState> state = WaitFor(repo_.GetStateAsync(month, AsOfMode::EndOfMonth));
    ASSERT_TRUE(state.IsOk());
    // The reference answer is calculated directly from all records, without going through the
    // repository's timeline.
    const BudgetState expected = BudgetCalculator::GetBudgetState(
        *journal_->Records(), categories.Value(), month, repo_.ReportingCurrency(), nullptr);
    EXPECT_EQ(state.Value().ReadyToAssign, expected.ReadyToAssign);
    EXPECT_EQ(state.Value().Categories, expected.Categories);
  }
  // A fixed number beside the comparison: 120 assigned in April less the 60 spent on 9 April
  // leaves 60.
  EXPECT_EQ(WaitFor(repo_.GetStateAsync({2024, 4}, AsOfMode::EndOfMonth))
                .Value()
                .Categories.value(kGroceries)
                .Available.Amount,
            Decimal(60));
}

TEST_F(BudgetRepoTest, TwoRecordsOfOneMonthBecomeOneAtTheEarlierPlace) {
  const QString first =
      "2024-05-01 * Budget allocation\n"
      "    [Budget:Food:Groceries]    $100.00\n"
      "    [Income:Ready to Assign]    $-100.00\n"
      "\n";
  // Differs from the first record in date, title and letter case, and leaves the balancing amount
  // out. It still counts as a May allocation for groceries, so together the two stood for 150.
  const QString late =
      "\n"
      "2024-05-15 Top up\n"
      "    [budget:food:groceries]    $50.00\n"
      "    [Income:Ready to Assign]\n";
  Load((QStringLiteral("include accounts.journal\n\n") + first +
        "2024-05-02 Grocer\n    Expenses:Food:Groceries    $40.00\n    Assets:Bank\n" + late)
           .toUtf8());

  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("200.00"))).IsOk());

  // The new record takes the place of the first one and the later one is cut out. The blank line
  // that stood before the later record remains, hence the double line break at the end.
  EXPECT_EQ(Main(), "include accounts.journal\n\n" + Allocation(kGroceries, "200.00") +
                        "2024-05-02 Grocer\n    Expenses:Food:Groceries    $40.00\n"
                        "    Assets:Bank\n\n");
  EXPECT_EQ(repo_.FindAllocationTransactions(kMay, kGroceries).size(), 1u);
  EXPECT_EQ(Budgeted(kGroceries), Decimal(200));
}

// This record has a budget posting and a ready-to-assign posting, but also real ones for the
// expense and the bank. Rewriting it as an allocation would destroy the purchase, so the
// assignment appends a new record and leaves this one as it was.
TEST_F(BudgetRepoTest, RecordWithARealPostingIsNeverAnAllocation) {
  const QByteArray mixed =
      "\n"
      "2024-05-03 Mixed\n"
      "    Expenses:Food:Groceries    $10.00\n"
      "    [Budget:Food:Groceries]    $-10.00\n"
      "    Assets:Bank    $-10.00\n"
      "    [Income:Ready to Assign]    $10.00\n";
  Load(QByteArray(kHead) + mixed);

  EXPECT_TRUE(repo_.FindAllocationTransactions(kMay, kGroceries).empty());
  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("75.00"))).IsOk());

  EXPECT_EQ(Main(), QString(kHead) + QString(mixed) + u'\n' + Allocation(kGroceries, "75.00"));
}

TEST_F(BudgetRepoTest, MovingMoneyRewritesExactlyTheTwoCategoriesInOneCommit) {
  const QString groceries =
      "2024-05-01 * Budget allocation\n"
      "    [Budget:Food:Groceries]    $100.00\n"
      "    [Income:Ready to Assign]    $-100.00\n"
      "\n";
  // An allocation for rent in another month. It comes first in the file, so a search that ignored
  // the month would hit it before the May record.
  const QString april =
      "2024-04-01 * Budget allocation\n"
      "    [Budget:Bills:Rent]    $700.00\n"
      "    [Income:Ready to Assign]    $-700.00\n"
      "\n";
  const QString rent =
      "2024-05-01 * Budget allocation\n"
      "    [Budget:Bills:Rent]    $800.00\n"
      "    [Income:Ready to Assign]    $-800.00\n"
      "\n";
  const QString tail =
      "2024-05-02 Grocer\n    Expenses:Food:Groceries    $40.00\n    Assets:Bank\n";
  Load(("include accounts.journal\n\n" + april + groceries + rent + tail).toUtf8());

  // The first block grows, so the second one's old offset is stale by the time it is written.
  ASSERT_TRUE(
      WaitFor(repo_.MoveMoneyAsync(kMay, kGroceries, Usd("12345.00"), kRent, Usd("-11445.00")))
          .IsOk());

  EXPECT_EQ(Main(), "include accounts.journal\n\n" + april + Allocation(kGroceries, "12345.00") +
                        Allocation(kRent, "-11445.00") + tail);
  // Two records were rewritten, yet a single message is expected, so the move is one step in the
  // history.
  EXPECT_EQ(commits_,
            QStringList{QString::fromUtf8("Move money: Food:Groceries \u2192 Bills:Rent")});
  EXPECT_EQ(Budgeted(kRent), Decimal(-11445));
}

TEST_F(BudgetRepoTest, MovingMoneyBetweenNewCategoriesAppendsBoth) {
  Load(kHead);

  ASSERT_TRUE(
      WaitFor(repo_.MoveMoneyAsync(kMay, kGroceries, Usd("-20.00"), kRent, Usd("20.00"))).IsOk());

  // With no record for either category, both are appended in argument order, each after a blank
  // line, and still announced once.
  EXPECT_EQ(Main(), QString(kHead) + u'\n' + Allocation(kGroceries, "-20.00") + u'\n' +
                        Allocation(kRent, "20.00"));
  EXPECT_EQ(commits_.size(), 1);
}

TEST_F(BudgetRepoTest, HandWrittenRecordForSeveralCategoriesKeepsTheOthers) {
  Load(QByteArray(kHead) +
       "\n"
       "2024-05-01 * Budget allocation\n"
       "    [Budget:Food:Groceries]    $100.00\n"
       "    [Budget:Bills:Rent]    $800.00\n"
       "    [Income:Ready to Assign]    $-900.00\n");

  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("150.00"))).IsOk());

  EXPECT_EQ(Budgeted(kGroceries), Decimal(150));
  EXPECT_EQ(Budgeted(kRent), Decimal(800));
  // Nothing in this journal counts as income, so ready to assign is minus what has been assigned:
  // 150 + 800 = 950.
  EXPECT_EQ(State().ReadyToAssign.Amount, Decimal(-950));
  const std::vector<Record> found = repo_.FindAllocationTransactions(kMay, kRent);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0].Postings->size(), 3u);
  // The balancing posting is written out, so it has to follow the change from -900 to -950;
  // otherwise the record would no longer add up to zero.
  EXPECT_EQ(found[0].Postings->at(2).Amount->Amount, Decimal(-950));
  ExpectHledgerReadsIt();

  // Moving all of it away from the other category leaves its posting and the first one's.
  ASSERT_TRUE(
      WaitFor(repo_.MoveMoneyAsync(kMay, kRent, Usd("700.00"), kGroceries, Usd("250.00"))).IsOk());
  EXPECT_EQ(Budgeted(kGroceries), Decimal(250));
  EXPECT_EQ(Budgeted(kRent), Decimal(700));
  EXPECT_EQ(repo_.FindAllocationTransactions(kMay, kRent).size(), 1u);
  ExpectHledgerReadsIt();
}

TEST_F(BudgetRepoTest, AnAssignmentKeepsTheBytesOfTheLinesItLeavesAlone) {
  Load(QByteArray(kHead) +
       "\n"
       "2024/5/1 * Budget allocation  ; by hand\n"
       "    [Budget:Food:Groceries]    $100.00\n"
       "    [Budget:Bills:Rent]          $800.00 ; rent \xe9t\xe9\n"
       "    [Income:Ready to Assign]    $-900.00\n");

  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("150.00"))).IsOk());

  // Read as bytes rather than through Main(), whose decoding would hide a damaged character.
  const QByteArray text = ReadFile("main.journal");
  EXPECT_TRUE(text.contains("2024/5/1 * Budget allocation  ; by hand\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("    [Budget:Bills:Rent]          $800.00 ; rent \xe9t\xe9\n"))
      << text.toStdString();
  EXPECT_EQ(Budgeted(kGroceries), Decimal(150));
  EXPECT_EQ(Budgeted(kRent), Decimal(800));
}

TEST_F(BudgetRepoTest, SeveralCategoryRecordWithInferredReadyToAssignStaysBalanced) {
  Load(QByteArray(kHead) +
       "\n"
       "2024-05-01 * Budget allocation\n"
       "    [Budget:Food:Groceries]    $100.00\n"
       "    [Budget:Bills:Rent]    $800.00\n"
       "    [Income:Ready to Assign]\n"
       "\n"
       "2024-05-20 * Budget allocation\n"
       "    [Budget:Food:Groceries]    $5.00\n"
       "    [Budget:Bills:Rent]    $5.00\n"
       "    [Income:Ready to Assign]    $-10.00\n");

  // Groceries stood at 100 + 5 in two records and must come to 60 in all, while rent keeps 800 + 5
  // = 805. In the first record the balancing amount is inferred and adjusts itself; in the second
  // it is written out and must match whatever postings remain.
  ASSERT_TRUE(WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("60.00"))).IsOk());

  EXPECT_EQ(Budgeted(kGroceries), Decimal(60));
  EXPECT_EQ(Budgeted(kRent), Decimal(805));
  ExpectHledgerReadsIt();
}

TEST_F(BudgetRepoTest, WithoutAJournalNothingIsWritten) {
  // The call is refused with the repository's own error code before anything reaches the file
  // system or the bus.
  const Result<Unit> set = WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("1.00")));
  ASSERT_FALSE(set.IsOk());
  EXPECT_EQ(set.Error().Code, ErrorCode::BudgetRepo::SetAllocation);
  EXPECT_EQ(set.Error().Message, "No journal file loaded");
  EXPECT_TRUE(commits_.isEmpty());
}

TEST_F(BudgetRepoTest, FailedWriteIsPassedOnAndNothingIsCommitted) {
  Load(kHead);
  files_->FailWritesTo(Path("main.journal"));

  const Result<Unit> set = WaitFor(repo_.SetAllocationAsync(kMay, kGroceries, Usd("1.00")));

  ASSERT_FALSE(set.IsOk());
  // The journal holds no allocation yet, so the assignment is an append, and the file system's
  // append error is handed on under its own code.
  EXPECT_EQ(set.Error().Code, ErrorCode::FileSystem::AppendText);
  EXPECT_TRUE(commits_.isEmpty());
}

TEST_F(BudgetRepoTest, CategoriesLeaveOutCardPaymentsAndReadyToAssign) {
  Load(kHead);
  const Result<std::vector<AccountPath>> categories = WaitFor(repo_.GetCategoriesAsync());
  ASSERT_TRUE(categories.IsOk());
  // The order is that of the declarations, with groceries ahead of rent, and not alphabetical,
  // which would put Bills first.
  EXPECT_EQ(categories.Value(), (std::vector<AccountPath>{kGroceries, kRent}));
}

TEST_F(BudgetRepoTest, TextFunctions) {
  EXPECT_EQ(BudgetRepo::ToBudgetPath(kGroceries), "Budget:Food:Groceries");
  // The root is recognised in any letter case when converting between the two trees, and the
  // result carries the standard spelling.
  EXPECT_EQ(BudgetRepo::ToBudgetPath(AccountPath("expenses:Rent")), "Budget:Rent");
  EXPECT_EQ(BudgetRepo::ToExpenseCategory("budget:Food"), AccountPath("Expenses:Food"));
  // A name without the Budget root comes back unchanged; no Expenses root is put in front of it.
  EXPECT_EQ(BudgetRepo::ToExpenseCategory("Gifts"), AccountPath("Gifts"));
  EXPECT_EQ(BudgetRepo::DisplayName(kGroceries), "Food:Groceries");
  // DisplayName strips the root just in its exact spelling, unlike the two conversions above, so a
  // lower-case root stays visible.
  EXPECT_EQ(BudgetRepo::DisplayName(AccountPath("expenses:Rent")), "expenses:Rent");
  EXPECT_EQ(repo_.ReportingCurrency(), "USD");
}

TEST_F(BudgetRepoTest, DeletingACategoryMovesItsPostingsFirst) {
  Load(kHead);
  // The category is named without a root, in the form DisplayName returns, not as an account path.
  ASSERT_TRUE(WaitFor(repo_.DeleteCategoryAsync("Food:Groceries")).IsOk());

  EXPECT_FALSE(Main().contains("Expenses:Food:Groceries"));
  EXPECT_FALSE(QString::fromUtf8(ReadFile("accounts.journal")).contains("Budget:Food:Groceries"));
  // Stops the test before back() is called on an empty list, which would be undefined. Just the
  // last message is pinned, so earlier steps of the deletion may announce changes of their own.
  ASSERT_FALSE(commits_.isEmpty());
  EXPECT_EQ(commits_.back(), "Remove category: Food:Groceries");
}

}  // namespace budget_repo_test
}  // namespace quintavel
