/*
 * Checks how ImportReviewCalculator names days, weeks and months and how it cuts review rows into
 * period groups and, inside a group, into batches. Most grouping tests go through Group, which
 * computes the balances first and then groups the same rows with them. Running balances on the
 * bank rows decide the batches: where they link rows into a chain, a group splits by the bank's
 * own booking order, and without them it stays whole. One test feeds BuildReviewBatches directly,
 * with hand-made batch indices.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/ImportReviewCalculator.h"
#include "Domain/ImportReview/ReviewFixtures.h"

namespace quintavel {
namespace review_periods_test {

using namespace review_fixtures;
using Calculator = ImportReviewCalculator;

// A Thursday and the Friday after it, both in ISO week 18: grouping by day separates them, while
// week and month keep them together.
const QDate kMay1 = Day(2025, 5, 1);
const QDate kMay2 = Day(2025, 5, 2);

TEST(ReviewPeriodsTest, WeekLabelsAreIsoWeeks) {
  // Expected values from `date -d D +%G-W%V`.
  const char* const kTable[][2] = {
      {"2024-12-30", "2025-W01"}, {"2021-01-03", "2020-W53"}, {"2021-01-04", "2021-W01"},
      {"2020-12-31", "2020-W53"}, {"2015-12-31", "2015-W53"}, {"2016-01-03", "2015-W53"},
      {"2016-01-04", "2016-W01"}, {"2018-12-31", "2019-W01"}, {"2019-12-30", "2020-W01"},
      {"2026-01-01", "2026-W01"}, {"2027-01-01", "2026-W53"}, {"2027-01-03", "2026-W53"},
      {"2027-01-04", "2027-W01"}, {"2028-01-02", "2027-W52"}, {"2032-12-31", "2032-W53"},
      {"2033-01-02", "2032-W53"}, {"2025-06-15", "2025-W24"}, {"2000-01-01", "1999-W52"},
      {"2004-12-31", "2004-W53"}, {"2005-01-02", "2004-W53"}, {"2008-12-29", "2009-W01"},
      {"2009-12-31", "2009-W53"}, {"2010-01-03", "2009-W53"},
  };
  // An ISO week belongs to the year that holds its Thursday. 2024-12-30 is a Monday whose Thursday
  // is 2 January 2025, hence 2025-W01; 2027-01-01 is a Friday whose Thursday is 31 December 2026,
  // hence 2026-W53.
  for (const auto& [date, label] : kTable) {
    EXPECT_EQ(Calculator::GetWeekLabel(QDate::fromString(date, Qt::ISODate)), label) << date;
  }
}

TEST(ReviewPeriodsTest, WeekLabelsChangeOnlyOnMondaysAndCountUpWithinAYear) {
  // Starting a day early gives the first loop day a label to compare with. 2000-01-01 is a
  // Saturday still in 1999-W52, so nothing changes there.
  QString previous = Calculator::GetWeekLabel(Day(1999, 12, 31));
  for (QDate date = Day(2000, 1, 1); date <= Day(2040, 12, 31); date = date.addDays(1)) {
    const QString label = Calculator::GetWeekLabel(date);
    if (label == previous) continue;
    ASSERT_EQ(date.dayOfWeek(), 1) << date.toString(Qt::ISODate).toStdString();
    // The six characters skipped are the year, the dash and the W, as in "2025-W".
    const int week = label.mid(6).toInt();
    // A change of label must either add one within the same year, as W23 to W24, or land on week
    // 1, as 2020-W53 to 2021-W01.
    const bool next_week = label.left(4) == previous.left(4) && week == previous.mid(6).toInt() + 1;
    ASSERT_TRUE(next_week || week == 1) << label.toStdString();
    previous = label;
  }
}

TEST(ReviewPeriodsTest, WeekTooltipSpansMondayToSunday) {
  // Month names in the tooltip depend on the locale, so it is fixed to keep the expected texts
  // valid on any machine.
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  struct Case {
    const char* label;
    const char* expected;
  };
  // Week 1 may begin in the year before its label, as 2025-W01 does on Dec 30. Blanks and plus
  // signs around the numbers are accepted, a thousands separator is not.
  const Case cases[] = {
      {"2025-W01", "Dec 30 - Jan 5"},
      {"2020-W53", "Dec 28 - Jan 3"},
      {"2026-W53", "Dec 28 - Jan 3"},
      {"2025-W24", "Jun 9 - Jun 15"},
      {"2021-W01", "Jan 4 - Jan 10"},
      {" 2025 -W 01 ", "Dec 30 - Jan 5"},
      {"+2025-W+1", "Dec 30 - Jan 5"},
      // Not a week label: unchanged.
      {"May 2025", "May 2025"},
      {"2025-05-01", "2025-05-01"},
      {"2025-Wxx", "2025-Wxx"},
      {"2025-W01-W02", "2025-W01-W02"},
      {"1,000-W01", "1,000-W01"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Calculator::GetWeekTooltip(c.label), c.expected) << c.label;
  }
}

TEST(ReviewPeriodsTest, PeriodLabelsFollowTheUsersLocale) {
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  // A date on which the year differs by period: the week label takes the ISO year 2025, the month
  // label the calendar year 2024.
  const QDate date = Day(2024, 12, 30);
  EXPECT_EQ(Calculator::GetPeriodLabel(date, ReviewPeriod::Day), "2024-12-30");
  EXPECT_EQ(Calculator::GetPeriodLabel(date, ReviewPeriod::Week), "2025-W01");
  EXPECT_EQ(Calculator::GetPeriodLabel(date, ReviewPeriod::Month), "Dec 2024");
  // A missing date gives an empty label instead of an error.
  EXPECT_EQ(Calculator::GetPeriodLabel(std::nullopt, ReviewPeriod::Month), "");
  // Takes over while the English scope is still alive; the two end in reverse order of their
  // declaration.
  const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Calculator::GetPeriodLabel(Day(2025, 3, 1), ReviewPeriod::Month), "März 2025");
}

// Runs the review's steps over rows already in display order.
std::vector<ReviewGroup> Group(const std::vector<ReviewRow>& rows, ReviewPeriod period) {
  // The balances start from 100, so the figures expected below are 100 plus the amounts of the
  // rows so far.
  const auto balances = Calculator::ComputeWithContext(rows, D("100"), {}, kChecking);
  return Calculator::GroupByPeriod(rows, balances, period);
}

// Reduces a group to the row count of each batch, so one comparison checks both the number of
// batches and their sizes.
std::vector<std::size_t> BatchSizes(const ReviewGroup& group) {
  std::vector<std::size_t> sizes;
  for (const ReviewBatch& batch : group.Batches) sizes.push_back(batch.Rows.size());
  return sizes;
}

TEST(ReviewPeriodsTest, WithoutAChainEachPeriodIsOneBatch) {
  // No row carries a running balance, so nothing tells in which order the bank booked them.
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::Matched, Bank(kMay1, "-10"), Journal(kMay1, "-10")),
      Row(RecordMergeType::BankOnly, Bank(kMay1, "-5")),
      Row(RecordMergeType::Matched, Bank(kMay2, "-1"), Journal(kMay2, "-1"))};
  const auto groups = Group(rows, ReviewPeriod::Day);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].Label, "2025-05-01");
  EXPECT_EQ(BatchSizes(groups[0]), (std::vector<std::size_t>{2}));
  EXPECT_FALSE(groups[0].IsInterleaved());
  EXPECT_FALSE(groups[0].InterleavedDatesLabel);
  EXPECT_TRUE(groups[0].HasNonMatchedRows());
  // 100 - 10 - 5 = 85 on both sides: the bank-only row of 5 counts in our balance too, although no
  // journal record stands behind it.
  EXPECT_EQ(groups[0].BankEndBalance, D("85"));
  EXPECT_EQ(groups[0].OurEndBalance, D("85"));
  EXPECT_FALSE(groups[1].HasNonMatchedRows());

  const auto months = Group(rows, ReviewPeriod::Month);
  ASSERT_EQ(months.size(), 1u);
  EXPECT_EQ(months[0].Rows.size(), 3u);
  EXPECT_EQ(months[0].Batches.size(), 1u);
}

TEST(ReviewPeriodsTest, ADateTheBankBookedInBetweenSplitsADayIntoBatches) {
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  // Chain A (May 1), B (May 2), C (May 1); the review lists them by date: A, C, B.
  const BankRecord a = WithBalance(Bank(kMay1, "-10", "A", QStringLiteral("A")), "90");
  // The balances link the rows whatever their dates: 100 - 10 = 90 for A, 90 - 30 = 60 for B, 60 -
  // 5 = 55 for C.
  const BankRecord b = WithBalance(Bank(kMay2, "-30", "B", QStringLiteral("B")), "60");
  const BankRecord c = WithBalance(Bank(kMay1, "-5", "C", QStringLiteral("C")), "55");
  const ReviewResult reviewed = ImportReconciler::Reconcile(
      std::vector<BankRecord>{a, b, c}, {}, kChecking, std::nullopt, std::nullopt, 3);
  std::vector<QString> order;
  // BankRecord can be read unchecked here because the journal side is empty, so each row comes
  // from the bank.
  for (const ReviewRow& row : reviewed.Rows) order.push_back(row.BankRecord->BankId);
  // Fatal on mismatch, since the batch checks below rely on this listing order.
  ASSERT_EQ(order, (std::vector<QString>{"A", "C", "B"}));

  const auto balances = Calculator::ComputeWithContext(reviewed.Rows, D("100"), {}, kChecking);
  const auto groups = Calculator::GroupByPeriod(reviewed.Rows, balances, ReviewPeriod::Day);
  ASSERT_EQ(groups.size(), 2u);
  const ReviewGroup& may1 = groups[0];
  // A and C share a date but stand in separate batches, because B lies between them in the chain.
  EXPECT_EQ(BatchSizes(may1), (std::vector<std::size_t>{1, 1}));
  EXPECT_TRUE(may1.IsInterleaved());
  EXPECT_EQ(may1.InterleavedDatesLabel, "May 2");
  EXPECT_FALSE(may1.Batches[0].LeadingInterleavedLabel);
  EXPECT_EQ(may1.Batches[1].LeadingInterleavedLabel, "May 2");
  // The label's amount is 30 without a sign, while the item below keeps B's signed -30.
  EXPECT_EQ(may1.Batches[1].LeadingInterleavedAmount, D("30"));
  EXPECT_EQ(may1.Batches[1].LeadingInterleavedItems,
            (std::vector<PostingInterleavedItem>{{kMay2, QStringLiteral("B"), D("-30")}}));
  // Bank balances follow the bank's own figures, not the listing order.
  EXPECT_EQ(may1.Batches[0].BankEndBalance, D("90"));
  // Adding up in listing order would give 100 - 10 - 5 = 85 for C. The bank's own figure is 55,
  // since B's 30 had already gone out.
  EXPECT_EQ(may1.Batches[1].BankEndBalance, D("55"));
  // Our side also takes B's 30 off before C, although B is listed in the next group, so the two
  // sides agree.
  EXPECT_EQ(may1.Batches[1].OurEndBalance, D("55"));
  EXPECT_EQ(may1.Diff(), D("0"));
}

TEST(ReviewPeriodsTest, AWeekWithAChainHasABatchPerDate) {
  // 100 - 10 = 90 and 90 - 5 = 85, so the two rows form a chain.
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay1, "-10"), "90")),
      Row(RecordMergeType::BankOnly, WithBalance(Bank(kMay2, "-5"), "85"))};
  const auto groups = Group(rows, ReviewPeriod::Week);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Label, "2025-W18");
  EXPECT_EQ(BatchSizes(groups[0]), (std::vector<std::size_t>{1, 1}));
  // Being split into batches is enough for this flag, so a true value does not promise a label.
  EXPECT_TRUE(groups[0].IsInterleaved());
  // Nothing was booked in between, so there is nothing to name.
  EXPECT_FALSE(groups[0].InterleavedDatesLabel);
}

TEST(ReviewPeriodsTest, RowsOutsideTheChainJoinTheRunAroundThem) {
  const std::vector<PostingBatch> batches = {
      PostingBatch{kMay1, {0}, D("100"), {}, {}, {}},
      PostingBatch{kMay1, {1}, D("90"), QStringLiteral("X"), D("1"), {}}};
  std::vector<BalancedRow> rows;
  for (int i = 0; i < 5; ++i) {
    // The bank balances run 90, 89, 88, 87, 86, so a batch's end balance shows which row it ended
    // on.
    rows.push_back({Row(RecordMergeType::BankOnly, Bank(kMay1, "-1")), D("-1"), D("-1"),
                    D(QString::number(90 - i).toLatin1().constData()), D("0")});
  }
  // None, 0, none, 1, none: the leading row takes batch 0 from the row after it; the trailing
  // rows join the run before them.
  const std::vector<std::optional<int>> indices = {std::nullopt, 0, std::nullopt, 1, std::nullopt};
  const auto result = Calculator::BuildReviewBatches(rows, indices, batches);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].Rows.size(), 3u);
  EXPECT_EQ(result[1].Rows.size(), 2u);
  // The first batch holds rows 0 to 2 and ends on 88; the second holds rows 3 and 4 and ends on
  // 86.
  EXPECT_EQ(result[0].BankEndBalance, D("88"));
  EXPECT_EQ(result[1].BankEndBalance, D("86"));
  EXPECT_FALSE(result[0].LeadingInterleavedLabel);
  EXPECT_EQ(result[1].LeadingInterleavedLabel, "X");

  // With no index on any row, or with indices but no batches to point into, all rows fall into a
  // single batch.
  const std::vector<std::optional<int>> none(5, std::nullopt);
  EXPECT_EQ(Calculator::BuildReviewBatches(rows, none, batches).size(), 1u);
  EXPECT_EQ(Calculator::BuildReviewBatches(rows, indices, {}).size(), 1u);
}

TEST(ReviewPeriodsTest, StatusChangesAloneCountAsNonMatchedRows) {
  const std::vector<ReviewRow> rows = {
      Row(RecordMergeType::StatusChanged, Bank(kMay1, "-1"), Journal(kMay1, "-1"))};
  const auto groups = Group(rows, ReviewPeriod::Day);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].HasNonMatchedRows());
}

TEST(ReviewPeriodsTest, GroupsAreRunsOfConsecutiveLabels) {
  // Rows out of date order (the review never gives them, but grouping does not sort).
  const std::vector<ReviewRow> rows = {Row(RecordMergeType::BankOnly, Bank(kMay1, "-1")),
                                       Row(RecordMergeType::BankOnly, Bank(kMay2, "-1")),
                                       Row(RecordMergeType::BankOnly, Bank(kMay1, "-1"))};
  std::vector<QString> labels;
  for (const ReviewGroup& group : Group(rows, ReviewPeriod::Day)) labels.push_back(group.Label);
  // May 1 appears twice because a group ends as soon as the label changes. A label is therefore no
  // unique key unless the rows come in date order.
  EXPECT_EQ(labels, (std::vector<QString>{"2025-05-01", "2025-05-02", "2025-05-01"}));
  EXPECT_TRUE(Group({}, ReviewPeriod::Day).empty());
}

}  // namespace review_periods_test
}  // namespace quintavel
