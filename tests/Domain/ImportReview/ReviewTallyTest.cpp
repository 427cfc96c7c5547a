/*
 * Checks the summary that ReviewTally::Of draws from a list of review rows: how many fall in each
 * class, and whether the balance has to be inferred. The first test covers the counts, the second
 * the balance flag, using rows that differ only in what they say about balance and pending state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Domain/ImportReview/ReviewTally.h"

namespace quintavel {
namespace review_tally_test {

using namespace review_fixtures;

const QDate kJune3 = Day(2025, 6, 3);

TEST(ReviewTallyTest, CountsEachClassJournalOnlyRowsAmongTheConflicts) {
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::Matched, Bank(kJune3, "-1"), Journal(kJune3, "-1")),
      Row(RecordMergeType::Matched, Bank(kJune3, "-2"), Journal(kJune3, "-2")),
      Row(RecordMergeType::BankOnly, Bank(kJune3, "-3")),
      Row(RecordMergeType::Conflict, Bank(kJune3, "-4"), Journal(kJune3, "-5")),
      Row(RecordMergeType::OursOnly, std::nullopt, Journal(kJune3, "-6")),
      Row(RecordMergeType::StatusChanged, Bank(kJune3, "-7"), Journal(kJune3, "-7")),
  };
  const ReviewTally tally = ReviewTally::Of(rows);
  EXPECT_EQ(tally.Matched, 2);
  EXPECT_EQ(tally.New, 1);
  // One Conflict row plus one OursOnly row. The four counts add up to the six rows, so none is
  // lost.
  EXPECT_EQ(tally.Conflicts, 2);
  EXPECT_EQ(tally.StatusChanged, 1);
}

// The bank's balance is its own only when every settled bank row carries one; journal-only and
// pending rows neither give nor spoil it.
TEST(ReviewTallyTest, TheBalanceIsTheBanksOnlyWhenEverySettledBankRowGivesIt) {
  const ReviewRow given = Row(RecordMergeType::BankOnly, WithBalance(Bank(kJune3, "-1"), "10"));
  const ReviewRow missing = Row(RecordMergeType::BankOnly, Bank(kJune3, "-2"));
  const ReviewRow pending_missing =
      Row(RecordMergeType::BankOnly, WithPending(Bank(kJune3, "-3"), true));
  // An explicit false works like the unset flag of the row named missing: both count as settled,
  // and a lacking balance then matters.
  const ReviewRow settled_flag_missing =
      Row(RecordMergeType::BankOnly, WithPending(Bank(kJune3, "-3"), false));
  const ReviewRow ours = Row(RecordMergeType::OursOnly, std::nullopt, Journal(kJune3, "-4"));
  struct Case {
    const char* name;
    std::vector<ReviewRow> rows;
    bool inferred;
  };
  // At least one settled bank row must give a balance before it counts as the bank's. With none,
  // as in the first three cases, the balance is inferred.
  const std::vector<Case> cases = {
      {"no rows", {}, true},
      {"only journal rows", {ours}, true},
      {"only pending rows", {pending_missing}, true},
      {"every settled row gives it", {given, ours, pending_missing}, false},
      {"one settled row lacks it", {given, missing}, true},
      {"a row marked not pending counts", {given, settled_flag_missing}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReviewTally::Of(c.rows).IsBalanceInferred, c.inferred) << c.name;
  }
}

}  // namespace review_tally_test
}  // namespace quintavel
