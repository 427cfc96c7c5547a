/*
 * Checks how the order in which a bank booked its rows is recovered from the balance after each
 * row, and what is built on that order. Reconstruct links rows where one row's balance is the next
 * one's start, trying the balances as given and with the sign turned. PostingChainKey turns the
 * result into a sort key for review rows, and PostingBatchCarver cuts the chain into runs of one
 * date. Where the balances do not decide a single order, there is no chain at all rather than a
 * partial one.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>
#include <vector>

#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/PostingBatchCarver.h"
#include "Domain/ImportReview/PostingChainKey.h"
#include "Domain/ImportReview/PostingChainReconstructor.h"
#include "Domain/ImportReview/ReviewFixtures.h"

namespace quintavel {
namespace posting_chain_test {

using namespace review_fixtures;

const QDate kMay1 = Day(2025, 5, 1);

// A row with its bank balance after it and its amount.
BankRecord Booked(const char* balance, const char* amount, const QDate& date = kMay1, int order = 0,
                  const QString& payee = QStringLiteral("Shop")) {
  return WithBalance(Bank(date, amount, {}, payee), balance, order);
}

// Uses the same amount function that the key and batch tests pass on, since a row's starting
// balance is its balance minus this amount.
std::optional<PostingChainResult> Chain(const std::vector<BankRecord>& rows) {
  return PostingChainReconstructor::Reconstruct(rows, &ImportReconciler::GetBankAmount);
}

// The first row starts at 100 + 10 = 110 and ends at 100, where the second starts (80 + 20).
TEST(PostingChainTest, BankBalancesChainUnderThePositiveSign) {
  // (100, -10) then (80, -20): listed either way round, the chain is the same.
  const std::vector<BankRecord> in_order = {Booked("100", "-10"), Booked("80", "-20")};
  const auto chain = Chain(in_order);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->Sign, 1);
  EXPECT_EQ(chain->Sequence, (std::vector<int>{0, 1}));
  EXPECT_EQ(chain->OpeningBalance, D("110"));

  const auto reversed = Chain({in_order[1], in_order[0]});
  ASSERT_TRUE(reversed);
  // Sequence lists input indices in chain order, and Positions is its inverse, from input index to
  // place in the chain.
  EXPECT_EQ(reversed->Sequence, (std::vector<int>{1, 0}));
  EXPECT_EQ(reversed->Positions.value(1), 0);
  EXPECT_EQ(reversed->Positions.value(0), 1);
  EXPECT_EQ(reversed->OpeningBalance, D("110"));
}

// With the sign turned, the rows run -80 to -90 and -90 to -110, which link. As given, they would
// run 100 to 90 and 130 to 110, which do not. The opening balance is reported in the turned sign.
TEST(PostingChainTest, CardBalancesOwedChainUnderTheNegativeSign) {
  // The card's bank shows the amount owed rising with each purchase.
  const auto chain = Chain({Booked("90", "-10"), Booked("110", "-20")});
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->Sign, -1);
  EXPECT_EQ(chain->Sequence, (std::vector<int>{0, 1}));
  EXPECT_EQ(chain->OpeningBalance, D("-80"));
}

TEST(PostingChainTest, UndecidableOrBrokenBalancesGiveNoChain) {
  struct Case {
    const char* name;
    std::vector<BankRecord> rows;
  };
  // The equal amounts link as 110, 100, 90 and, with the sign turned, as -80, -90, -100 in the
  // opposite order, so neither can be preferred. In the next case two rows start at 100 and
  // neither leads back there, so one would always be left over.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"no balances", {Bank(kMay1, "-1"), Bank(kMay1, "-2")}},
      {"one row", {Booked("100", "-10")}},
      {"equal amounts walk under both signs", {Booked("100", "-10"), Booked("90", "-10")}},
      {"two rows start at one balance",
       {Booked("100", "20"), Booked("90", "-10"), Booked("95", "-5")}},
      {"unrelated balances", {Booked("100", "-10"), Booked("50", "-10")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Chain(c.rows));
  }
}

TEST(PostingChainTest, RowsWithoutABalanceStayOutOfTheChain) {
  const auto chain = Chain({Booked("100", "-10"), Bank(kMay1, "-3"), Booked("80", "-20")});
  ASSERT_TRUE(chain);
  // The indices still refer to the full input list, so the skipped row leaves a gap: 2 follows 0.
  EXPECT_EQ(chain->Sequence, (std::vector<int>{0, 2}));
  EXPECT_FALSE(chain->Positions.contains(1));
}

TEST(PostingChainTest, EqualStartingBalancesAreTakenInTheBanksOrder) {
  // After S the balance is 100, where both X and Z start. Only X first lets the walk come back
  // to 100 (through Y) and still place Z; the rows are listed Z first, so the index alone would
  // choose wrongly.
  const std::vector<BankRecord> rows = {
      Booked("95", "-5", kMay1, 4), Booked("100", "100", kMay1, 1), Booked("100", "10", kMay1, 3),
      Booked("90", "-10", kMay1, 2)};
  const auto chain = Chain(rows);
  ASSERT_TRUE(chain);
  // The walk is 0, 100, 90, 100, 95. Taking row 0 straight after row 1 would stop at 95 with rows
  // 3 and 2 not placed.
  EXPECT_EQ(chain->Sequence, (std::vector<int>{1, 3, 2, 0}));
  EXPECT_EQ(chain->OpeningBalance, D("0"));
}

TEST(PostingChainTest, MoreThanFiveThousandRowsGetNoChain) {
  std::vector<BankRecord> rows;
  Decimal balance = 0;
  for (int i = 0; i < 5001; ++i) {
    // Amounts grow, so that no two rows share a balance under either sign.
    const Decimal amount = -(Decimal(i) + 1);
    balance += amount;
    BankRecord row = Bank(kMay1, "0");
    // The outflow alone is to carry the amount, so the inflow is cleared. Balances run -1, -3, -6
    // and so on.
    row.Inflow.reset();
    row.Outflow = -amount;
    row.RunningBalance = balance;
    rows.push_back(row);
  }
  EXPECT_FALSE(Chain(rows));
  // Removes the end of the chain, so the remaining 5000 rows still link, and exactly 5000 is shown
  // to be within the limit.
  rows.pop_back();
  const auto chain = Chain(rows);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->Sequence.size(), 5000u);
}

TEST(PostingChainTest, KeysFollowTheChainAndTellEqualRowsApart) {
  const BankRecord first = Booked("100", "-10");
  const BankRecord second = Booked("80", "-20");
  // Two rows equal in every field are still two rows of the chain.
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, second),
      Row(RecordMergeType::OursOnly, std::nullopt, Journal(kMay1, "-1")),
      Row(RecordMergeType::BankOnly, first), Row(RecordMergeType::BankOnly, Bank(kMay1, "-3"))};
  const PostingChainKey key = PostingChainKey::Build(rows, &ImportReconciler::GetBankAmount);
  ASSERT_TRUE(key.ChainResult);
  // Every row with a bank record is indexed, including the one without a balance, which is then
  // left out of the chain.
  EXPECT_EQ(key.BankIndex.size(), 3);
  EXPECT_EQ(key.KeyFor(rows[2]), 0);
  EXPECT_EQ(key.KeyFor(rows[0]), 1);
  // Rows without a place in the chain get the largest int, so they sort after all rows that have
  // one.
  constexpr int kNone = std::numeric_limits<int>::max();
  EXPECT_EQ(key.KeyFor(rows[1]), kNone);
  EXPECT_EQ(key.KeyFor(rows[3]), kNone);
  // An equal row that was not part of the build has no key.
  EXPECT_EQ(key.KeyFor(Row(RecordMergeType::BankOnly, first)), kNone);

  const ReviewRow twin_a = Row(RecordMergeType::BankOnly, Booked("100", "-10"));
  const ReviewRow twin_b = Row(RecordMergeType::BankOnly, Booked("100", "-10"));
  // The vector holds copies of the twins, yet looking up twin_b's own pointer works: copies of a
  // ReviewRow share one bank record. The index is filled even though these two rows cannot chain,
  // as both start at 110.
  const PostingChainKey twins = PostingChainKey::Build(std::vector<ReviewRow>{twin_a, twin_b},
                                                       &ImportReconciler::GetBankAmount);
  EXPECT_EQ(twins.BankIndex.size(), 2);
  EXPECT_EQ(twins.BankIndex.value(twin_b.BankRecord.get()), 1);
}

TEST(PostingChainTest, ADateBookedBetweenRowsOfAnotherSplitsItIntoBatches) {
  const QDate may2 = Day(2025, 5, 2);
  // Chain A (May 1), B (May 2), C (May 1): balances 100 -> 90 -> 60 -> 55.
  const std::vector<BankRecord> rows = {Booked("90", "-10", kMay1, 0, QStringLiteral("A")),
                                        Booked("60", "-30", may2, 0, QStringLiteral("B")),
                                        Booked("55", "-5", kMay1, 0, QStringLiteral("C"))};
  const auto chain = Chain(rows);
  ASSERT_TRUE(chain);
  const std::vector<PostingBatch> batches =
      PostingBatchCarver::Carve(*chain, rows, &ImportReconciler::GetBankAmount);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0], (PostingBatch{kMay1, {0}, D("100"), std::nullopt, std::nullopt, {}}));
  EXPECT_EQ(batches[1], (PostingBatch{may2, {1}, D("90"), std::nullopt, std::nullopt, {}}));
  // This is the second May 1 batch, so it also records what was booked since the first one: the
  // label of the dates, a total of 30 and the row itself, which keeps its signed -30. The May 2
  // batch has none of this, because no earlier batch shares its date.
  EXPECT_EQ(batches[2],
            (PostingBatch{kMay1,
                          {2},
                          D("60"),
                          QStringLiteral("May 2"),
                          D("30"),
                          {PostingInterleavedItem{may2, QStringLiteral("B"), D("-30")}}}));
}

TEST(PostingChainTest, ConsecutiveRowsOfOneDateFormOneBatch) {
  const std::vector<BankRecord> rows = {Booked("90", "-10"), Booked("85", "-5"),
                                        Booked("95", "10", Day(2025, 5, 2))};
  const auto chain = Chain(rows);
  ASSERT_TRUE(chain);
  const auto batches = PostingBatchCarver::Carve(*chain, rows, &ImportReconciler::GetBankAmount);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].ChainIndices, (std::vector<int>{0, 1}));
  EXPECT_EQ(batches[1].StartOfBatchBalance, D("85"));
  EXPECT_FALSE(batches[1].LeadingInterleavedLabel);
  // A chain without rows gives no batches, even when bank rows are passed along with it.
  EXPECT_TRUE(
      PostingBatchCarver::Carve(PostingChainResult{}, rows, &ImportReconciler::GetBankAmount)
          .empty());
}

TEST(PostingChainTest, DateLabelsNameTheInterleavedDatesInEnglish) {
  // Month names taken from the default locale would come out in German here, such as Dez for Dec.
  const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    std::vector<QDate> dates;
    const char* expected;
  };
  // Dates may come unsorted and repeated: they are reduced to the earliest and the latest, and a
  // single day is written without a range. The second month is written when it differs from the
  // first, as in Mar 30 to Apr 2, but not for Mar 3 to 9.
  const Case cases[] = {
      {{}, ""},
      {{Day(2025, 3, 3)}, "Mar 3"},
      {{Day(2025, 3, 3), Day(2025, 3, 3)}, "Mar 3"},
      {{Day(2025, 3, 9), Day(2025, 3, 3), Day(2025, 3, 5)}, "Mar 3\u20139"},
      {{Day(2025, 4, 2), Day(2025, 3, 30)}, "Mar 30\u2013Apr 2"},
      {{Day(2024, 12, 30), Day(2025, 12, 2)}, "Dec 30\u20132"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PostingBatchCarver::FormatDateLabel(c.dates), QString::fromUtf8(c.expected));
  }
}

}  // namespace posting_chain_test
}  // namespace quintavel
