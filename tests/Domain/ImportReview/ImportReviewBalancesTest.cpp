/*
 * Checks the two running balances shown beside the rows of an import review: the bank's, and the
 * one the journal will have once the user's choices are applied. Tests of whole lists pass rows
 * and a starting balance through Compute, then read one side back with BankBalances or
 * OurBalances. They cover three ways to find the bank side: adding amounts to the start, working
 * outwards from a day that carries bank balances, and following a chain of such balances. Expected
 * values are in the journal's sign, so money owed on a card is negative.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/ImportReviewCalculator.h"
#include "Domain/ImportReview/ReviewFixtures.h"

namespace quintavel {
namespace import_review_balances_test {

using namespace review_fixtures;
using Calculator = ImportReviewCalculator;

const QDate kMay1 = Day(2025, 5, 1);
const QDate kMay2 = Day(2025, 5, 2);

// Keeps one entry per row in row order, so a single comparison catches a missing or extra row as
// well as a wrong value.
std::vector<Decimal> BankBalances(const Calculator::ChainAwareBalances& balances) {
  std::vector<Decimal> result;
  for (const BalancedRow& row : balances.Balanced) result.push_back(row.BankBalance);
  return result;
}

std::vector<Decimal> OurBalances(const Calculator::ChainAwareBalances& balances) {
  std::vector<Decimal> result;
  for (const BalancedRow& row : balances.Balanced) result.push_back(row.OurBalance);
  return result;
}

std::vector<Decimal> Ds(std::initializer_list<const char*> texts) {
  std::vector<Decimal> result;
  for (const char* text : texts) result.push_back(D(text));
  return result;
}

// Choices are keyed by row index. A row without an entry is resolved as Bank, so the empty default
// applies the bank's version throughout.
Calculator::ChainAwareBalances Compute(const std::vector<ReviewRow>& rows, const char* start,
                                       const Calculator::Choices& choices = {}) {
  return Calculator::ComputeWithContext(rows, D(start), choices, kChecking);
}

// A Matched or StatusChanged pair keeps the journal's -12 under both choices, although the bank
// says -10; among rows with both sides, the choice matters just for a Conflict. On a one-sided
// row, the choice that leaves the record out gives nullopt, meaning no journal amount at all,
// which is different from an amount of 0.
TEST(ImportReviewBalancesTest, ChoicesDecideWhatTheJournalWillHold) {
  const BankRecord bank = Bank(kMay1, "-10");
  const Record ours = Journal(kMay1, "-12");
  struct Case {
    RecordMergeType type;
    bool has_bank;
    bool has_ours;
    std::optional<Decimal> with_bank;
    std::optional<Decimal> with_ours;
  };
  const Case cases[] = {
      {RecordMergeType::Matched, true, true, D("-12"), D("-12")},
      {RecordMergeType::StatusChanged, true, true, D("-12"), D("-12")},
      {RecordMergeType::Conflict, true, true, D("-10"), D("-12")},
      {RecordMergeType::OursOnly, false, true, std::nullopt, D("-12")},
      {RecordMergeType::BankOnly, true, false, D("-10"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const ReviewRow row = Row(c.type, c.has_bank ? std::optional(bank) : std::nullopt,
                              c.has_ours ? std::optional(ours) : std::nullopt);
    EXPECT_EQ(Calculator::GetResolvedOurAmount(row, ResolveChoice::Bank, kChecking), c.with_bank);
    EXPECT_EQ(Calculator::GetResolvedOurAmount(row, ResolveChoice::Ours, kChecking), c.with_ours);
  }
}

// Account names are compared without regard to case, so the lower-case posting counts as the first
// one for the account and ends the search there.
TEST(ImportReviewBalancesTest, JournalAmountTakesTheFirstAccountPostingEvenWithoutAnAmount) {
  const Record record =
      Journal(kMay1, "-1")
          .WithPostings(std::vector<Posting>{PostingOf(kChecking.toLower(), std::nullopt),
                                             PostingOf(kChecking, "-4")});
  // Unlike the matching rule, a first posting without an amount gives 0.
  EXPECT_EQ(Calculator::GetOurPostingAmount(record, kChecking), D("0"));
  // The matching rule passes over the posting without an amount and goes on to the -4.
  EXPECT_EQ(ImportReconciler::GetOurAmount(record, kChecking), D("-4"));
}

TEST(ImportReviewBalancesTest, WithoutBankBalancesTheBankSideAddsAmountsToTheStart) {
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::Matched, Bank(kMay1, "-10"), Journal(kMay1, "-10")),
      Row(RecordMergeType::OursOnly, std::nullopt, Journal(kMay1, "-7")),
      Row(RecordMergeType::BankOnly, Bank(kMay2, "25"))};
  const auto balances = Compute(rows, "100");
  // 100 - 10 = 90, then 90 again because an OursOnly row has no bank amount to add, then 90 + 25 =
  // 115.
  EXPECT_EQ(BankBalances(balances), Ds({"90", "90", "115"}));
  // The OursOnly row chosen Bank is deleted; the BankOnly row chosen Bank is added.
  EXPECT_EQ(OurBalances(balances), Ds({"90", "90", "115"}));
  EXPECT_FALSE(balances.Chain);
}

TEST(ImportReviewBalancesTest, EachChoiceMovesOnlyTheSideItConcerns) {
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, Bank(kMay1, "-10")),
      Row(RecordMergeType::OursOnly, std::nullopt, Journal(kMay1, "-7")),
      Row(RecordMergeType::Conflict, Bank(kMay2, "-20"), Journal(kMay2, "-25"))};
  struct Case {
    const char* name;
    Calculator::Choices choices;
    std::vector<Decimal> ours;
    std::vector<Decimal> diffs;
  };
  // Diff is the bank balance minus ours, and a difference carries on into the rows below it.
  // Keeping row 1 gives 90 - 7 = 83 against the bank's 90, so 7, and the next row still shows 7
  // (70 against 63). Keeping row 0 out leaves ours 10 higher from the first row on, so -10
  // throughout.
  const std::vector<Case> cases = {
      {"all bank", {}, Ds({"90", "90", "70"}), Ds({"0", "0", "0"})},
      {"bank-only row kept out",
       {{0, ResolveChoice::Ours}},
       Ds({"100", "100", "80"}),
       Ds({"-10", "-10", "-10"})},
      {"ours-only row kept",
       {{1, ResolveChoice::Ours}},
       Ds({"90", "83", "63"}),
       Ds({"0", "7", "7"})},
      {"conflict keeps ours",
       {{2, ResolveChoice::Ours}},
       Ds({"90", "90", "65"}),
       Ds({"0", "0", "5"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto balances = Compute(rows, "100", c.choices);
    // The bank side is the same in all four cases: a choice changes the journal, not what the bank
    // booked.
    EXPECT_EQ(BankBalances(balances), Ds({"90", "90", "70"}));
    EXPECT_EQ(OurBalances(balances), c.ours);
    std::vector<Decimal> diffs;
    for (const BalancedRow& row : balances.Balanced) diffs.push_back(row.Diff());
    EXPECT_EQ(diffs, c.diffs);
  }
}

TEST(ImportReviewBalancesTest, PairsReachingBackBeforeTheBankDataCountNothing) {
  // Paired through the fuzzy-match days with records dated two days before the first bank row:
  // the starting balance already holds those records.
  const QDate may3 = Day(2025, 5, 3);
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::Matched, Bank(may3, "-10"), Journal(kMay1, "-10")),
      Row(RecordMergeType::Conflict, Bank(may3, "-20"), Journal(kMay1, "-21")),
      Row(RecordMergeType::Matched, Bank(may3, "-5"), Journal(may3, "-5"))};
  const auto balances = Compute(rows, "100");
  // Counting this Matched pair would subtract its 10 a second time, so the bank side adds 0 and
  // our side has no amount; both balances stay at 100.
  EXPECT_EQ(balances.Balanced[0].BankAmount, D("0"));
  EXPECT_EQ(balances.Balanced[0].ResolvedOurAmount, std::nullopt);
  // The Conflict pair has the same two dates but still counts: under the default Bank choice both
  // sides move by -20, from 100 to 80.
  EXPECT_EQ(balances.Balanced[1].BankAmount, D("-20"));
  EXPECT_EQ(balances.Balanced[1].ResolvedOurAmount, D("-20"));
  EXPECT_EQ(BankBalances(balances), Ds({"100", "80", "75"}));
  EXPECT_EQ(OurBalances(balances), Ds({"100", "80", "75"}));
}

TEST(ImportReviewBalancesTest, FallbackAnchorsOnTheFirstDayWhoseRowsAllCarryABalance) {
  const QDate may3 = Day(2025, 5, 3);
  // May 1 has a row without a balance; May 2 is the anchor. May 1 is worked out backwards from
  // it and May 3 forwards.
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, Bank(kMay1, "-10")),
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay2, "-5"), "485")),
      Row(RecordMergeType::BankOnly, Bank(may3, "-1"))};
  // The starting balance of 0 does not reach the bank side here. May 2 opened at 485 + 5 = 490,
  // which is where May 1 must end, and May 3 ends at 485 - 1 = 484.
  const auto balances = Compute(rows, "0");
  EXPECT_FALSE(balances.Chain);
  EXPECT_EQ(BankBalances(balances), Ds({"490", "485", "484"}));
}

TEST(ImportReviewBalancesTest, FallbackReadsCardBalancesOwedWithTheNegativeSign) {
  // A card owed 50 (journal balance -50); the bank lists amounts owed as positive numbers. The
  // rows carry balances that do not chain (one row per day with a balance, a gap between).
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay1, "-10"), "60")),
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay2, "-20"), "85"))};
  // Read as negative, the first day opens at -60 + 10 = -50, exactly the starting balance; read as
  // positive, it would open at 60 + 10 = 70.
  EXPECT_EQ(Calculator::DetectSignConvention(rows, Ds({"-10", "-20"}), {0, 1}, D("-50")), -1);
  // Only the anchor day's balance is used: the second row is -60 - 20 = -80, not the bank's 85
  // with its sign turned.
  EXPECT_EQ(BankBalances(Compute(rows, "-50")), Ds({"-60", "-80"}));
  // With a zero starting balance nothing tells the conventions apart: +1.
  EXPECT_EQ(Calculator::DetectSignConvention(rows, Ds({"-10", "-20"}), {0, 1}, D("0")), 1);
  EXPECT_EQ(BankBalances(Compute(rows, "0")), Ds({"60", "40"}));
}

TEST(ImportReviewBalancesTest, AnchorDayOpensFromTheRowTheBankBookedFirst) {
  // Listed out of the bank's order: Order 1 (balance 90 after -10) was booked before Order 2.
  // The two balances do not chain (75 is not 90 - 20), so the fallback runs.
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay1, "-20"), "75", 2)),
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay1, "-10"), "90", 1))};
  const auto balances = Compute(rows, "0");
  EXPECT_FALSE(balances.Chain);
  // Order 1 opened the day at 90 + 10 = 100. Starting from the row listed first would give 75 + 20
  // = 95 and shift both balances by 5.
  EXPECT_EQ(Calculator::ComputeStartOfDay(rows, Ds({"-20", "-10"}), {0, 2}, 1), D("100"));
  // Order decides where the day opens, but amounts are still added in listed order: 100 - 20 = 80,
  // then 80 - 10 = 70.
  EXPECT_EQ(BankBalances(balances), Ds({"80", "70"}));
}

TEST(ImportReviewBalancesTest, ChainedBankSideTakesTheBanksBalancesInTheJournalsSign) {
  // A card: the bank shows 90 then 110 owed.
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay1, "-10"), "90")),
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay1, "-20"), "110")),
      Row(RecordMergeType::BankOnly, Bank(kMay2, "-1"))};
  // With the sign turned, the rows run -80 to -90 to -110, so they chain and agree with the
  // starting balance. The last row has no balance and is worked out from its amount: -110 - 1 =
  // -111.
  const auto balances = Compute(rows, "-80");
  ASSERT_TRUE(balances.Chain);
  EXPECT_EQ(BankBalances(balances), Ds({"-90", "-110", "-111"}));
  EXPECT_EQ(OurBalances(balances), Ds({"-90", "-110", "-111"}));
  // A row outside the chain belongs to no batch, so its index is nullopt rather than some number
  // that could be taken for a batch.
  EXPECT_EQ(balances.Chain->RowBatchIndex, (std::vector<std::optional<int>>{0, 0, std::nullopt}));
}

TEST(ImportReviewBalancesTest, WithAChainAMissingRecordShowsOnlyUntilItsBatchEnds) {
  // Bank: May 1 -10 (90), May 1 -5 (85), May 2 -20 (65). The first row is missing from the
  // journal and the user keeps it out (Ours).
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay1, "-10"), "90")),
      Row(RecordMergeType::Matched, WithBalance(Bank(kMay1, "-5"), "85"), Journal(kMay1, "-5")),
      Row(RecordMergeType::Matched, WithBalance(Bank(kMay2, "-20"), "65"), Journal(kMay2, "-20"))};
  const auto balances = Compute(rows, "100", {{0, ResolveChoice::Ours}});
  ASSERT_TRUE(balances.Chain);
  EXPECT_EQ(balances.Chain->Batches.size(), 2u);
  std::vector<Decimal> diffs;
  for (const BalancedRow& row : balances.Balanced) diffs.push_back(row.Diff());
  // Our side runs 100, 95 through the May 1 batch against the bank's 90, 85. The May 2 batch
  // starts again from the bank's 85, so 85 - 20 = 65 matches; carrying 95 forward would give 75
  // and keep the -10 going.
  EXPECT_EQ(diffs, Ds({"-10", "-10", "0"}));
}

TEST(ImportReviewBalancesTest, StartingBalanceSumsTheAccountsPostingsBeforeTheDate) {
  // Both spellings of the account count, giving 10. The posting without an amount adds nothing,
  // and the income posting belongs to another account.
  const Record two_postings =
      Journal(kMay1, "5")
          .WithPostings(std::vector<Posting>{PostingOf(kChecking, "5"),
                                             PostingOf(kChecking.toUpper(), "5"),
                                             PostingOf(kChecking, std::nullopt),
                                             PostingOf(QStringLiteral("Income:Salary"), "-10")});
  const std::vector<Record> records = {two_postings, Journal(kMay1, "-3"), Journal(kMay2, "-100"),
                                       Journal(kMay1, "7", QStringLiteral("Assets:Other"))};
  // The date itself is excluded, so the -100 on May 2 stays out, as does the 7 in the other
  // account: 10 - 3 = 7.
  EXPECT_EQ(Calculator::ComputeStartingBalance(records, kChecking, kMay2), D("7"));
  EXPECT_EQ(Calculator::ComputeStartingBalance(records, kChecking, kMay1), D("0"));
}

}  // namespace import_review_balances_test
}  // namespace quintavel
