/*
 * Checks how one period of a bank import review is presented: its summary line, its first
 * collapsed state, its balance difference, its label tooltip and its split into batches. Balanced
 * builds one row with both running balances, and Group wraps rows into a period holding a single
 * batch, with end balances taken from the last row. The tests feed such groups to
 * ReviewPeriodViewModel and read the result back. The batch test replaces the batches by hand,
 * since Group cannot produce an interleaved period.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Ui/ViewModels/ImportReview/ReviewBatchViewModel.h"
#include "Ui/ViewModels/ImportReview/ReviewPeriodViewModel.h"

namespace quintavel {
namespace review_period_view_model_test {

using namespace review_fixtures;

// Every row carries the same posting, -1.00 on 5 March 2024, so cases differ by merge type and
// balances alone. With the defaults both balances are 0 and the row counts as balanced.
BalancedRow Balanced(RecordMergeType type, const char* bank = "0", const char* ours = "0") {
  BalancedRow row;
  row.Row = Row(type, Bank(Day(2024, 3, 5), "-1.00"));
  row.BankBalance = D(bank);
  row.OurBalance = D(ours);
  return row;
}

ReviewGroup Group(std::vector<BalancedRow> rows,
                  const QString& label = QStringLiteral("2024-03-05")) {
  ReviewGroup group;
  group.Label = label;
  ReviewBatch batch;
  batch.Rows = rows;
  // An empty list has no last row to read, so the end balances then keep their initial values. The
  // batch is still added, without rows.
  if (!rows.empty()) {
    group.BankEndBalance = batch.BankEndBalance = rows.back().BankBalance;
    group.OurEndBalance = batch.OurEndBalance = rows.back().OurBalance;
  }
  group.Batches.push_back(batch);
  // The move comes last because the batch's copy and both end balances are taken from rows before
  // it.
  group.Rows = std::move(rows);
  return group;
}

// The parts come in a fixed order, whatever the row order, and a class with no rows is left out.
// OursOnly is counted as a conflict, so Conflict plus OursOnly gives "2 conflict".
TEST(ReviewPeriodViewModelTest, SummaryCountsEachClassAboveZero) {
  using T = RecordMergeType;
  struct Case {
    std::vector<T> types;
    const char* expected;
  };
  const Case cases[] = {
      {{T::Matched, T::Matched, T::BankOnly}, "3 records, 2 matched, 1 new"},
      {{T::Matched}, "1 record, 1 matched"},
      {{T::Conflict, T::OursOnly}, "2 records, 2 conflict"},
      {{T::StatusChanged}, "1 record, 1 updated"},
      {{T::StatusChanged, T::BankOnly, T::Conflict, T::Matched},
       "4 records, 1 matched, 1 new, 1 conflict, 1 updated"},
  };
  for (const Case& c : cases) {
    std::vector<BalancedRow> rows;
    for (T type : c.types) rows.push_back(Balanced(type));
    EXPECT_EQ(ReviewPeriodViewModel::BuildSummaryText(Group(rows)), c.expected);
  }
}

// The second case stays open for its new row although the balances agree. The third is all matched
// but ends at 5 against 4, which keeps it open too.
TEST(ReviewPeriodViewModelTest, StartsCollapsedOnlyWhenAllMatchedAndBalanced) {
  using T = RecordMergeType;
  struct Case {
    std::vector<BalancedRow> rows;
    bool collapsed;
  };
  const Case cases[] = {
      {{Balanced(T::Matched, "10", "10"), Balanced(T::Matched, "5", "5")}, true},
      {{Balanced(T::Matched, "10", "10"), Balanced(T::BankOnly, "5", "5")}, false},
      {{Balanced(T::Matched, "10", "10"), Balanced(T::Matched, "5", "4")}, false},
  };
  for (const Case& c : cases) {
    ReviewPeriodViewModel period(Group(c.rows), {});
    EXPECT_EQ(period.IsCollapsed(), c.collapsed);
    // The spy is attached after construction, so the count of 1 covers the toggle alone.
    QSignalSpy changed(&period, &ViewModelBase::PropertyChanged);
    period.ToggleCollapseCommand()->Execute();
    EXPECT_EQ(period.IsCollapsed(), !c.collapsed);
    EXPECT_EQ(changed.count(), 1);
  }
}

TEST(ReviewPeriodViewModelTest, DiscrepancyNeedsTheBanksRunningBalance) {
  ReviewPeriodViewModel period(Group({Balanced(RecordMergeType::Matched, "10", "12")}), {});
  // The difference is the bank's end balance minus ours: 10 - 12 = -2. It is worked out even
  // before a running balance is reported, when it does not yet count as a discrepancy.
  EXPECT_EQ(period.Diff(), D("-2"));
  EXPECT_FALSE(period.HasDiscrepancy());
  period.SetHasRunningBalance(true);
  EXPECT_TRUE(period.HasDiscrepancy());
}

TEST(ReviewPeriodViewModelTest, OnlyWeeksHaveALabelTooltip) {
  // The expected text has English month names, so the locale is fixed for the whole test. ISO week
  // 10 of 2024 runs from Monday 4 March to Sunday 10 March.
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const std::vector<BalancedRow> rows{Balanced(RecordMergeType::Matched)};
  EXPECT_EQ(ReviewPeriodViewModel(Group(rows, QStringLiteral("2024-W10")), {}).LabelTooltip(),
            "Mar 4 - Mar 10");
  EXPECT_EQ(
      ReviewPeriodViewModel(Group(rows, QStringLiteral("2024-03-05")), {}).LabelTooltipOrNone(),
      std::nullopt);
  EXPECT_EQ(ReviewPeriodViewModel(Group(rows, QStringLiteral("Mar 2024")), {}).LabelTooltipOrNone(),
            std::nullopt);
}

TEST(ReviewPeriodViewModelTest, BatchesCutTheRowsAndNameTheInterleavedPostings) {
  const std::vector<BalancedRow> rows{Balanced(RecordMergeType::Matched),
                                      Balanced(RecordMergeType::BankOnly),
                                      Balanced(RecordMergeType::Matched)};
  ReviewGroup group = Group(rows);
  // The single batch made by Group goes; the two that replace it together cover the group's three
  // rows in order.
  group.Batches.clear();
  ReviewBatch first;
  first.Rows = {rows[0]};
  ReviewBatch second;
  second.Rows = {rows[1], rows[2]};
  second.LeadingInterleavedLabel = QStringLiteral("Mar 5–Mar 6");
  second.LeadingInterleavedItems = {{Day(2024, 3, 5), QStringLiteral("A"), D("-1")},
                                    {Day(2024, 3, 6), QStringLiteral("B"), D("-2")}};
  group.Batches = {first, second};
  group.InterleavedDatesLabel = QStringLiteral("Mar 6");

  // The period hands back these same pointers from its batches, so the row models must outlive it.
  // Being declared earlier, they are destroyed after it.
  std::vector<std::unique_ptr<ImportReviewRowViewModel>> owned;
  std::vector<ImportReviewRowViewModel*> models;
  for (int i = 0; i < 3; ++i) {
    owned.push_back(std::make_unique<ImportReviewRowViewModel>(rows[i].Row, i, FilterWindow{}));
    models.push_back(owned.back().get());
  }
  const ReviewPeriodViewModel period(group, models);
  ASSERT_EQ(period.Batches().size(), 2u);
  // Row models are dealt out by position and batch size: the first batch takes model 0, the second
  // takes models 1 and 2.
  EXPECT_EQ(period.Batches()[0]->Rows(), std::vector<ImportReviewRowViewModel*>{models[0]});
  EXPECT_EQ(period.Batches()[1]->Rows(),
            (std::vector<ImportReviewRowViewModel*>{models[1], models[2]}));
  EXPECT_EQ(period.Batches()[0]->DividerText(), "");
  EXPECT_FALSE(period.Batches()[0]->HasLeadingInterleaved());
  // The number is the count of leading items and the dates come from the batch's label, while the
  // period's tooltip uses the group's own label, here "Mar 6".
  EXPECT_EQ(period.Batches()[1]->DividerText(), "2 Mar 5–Mar 6 records here");
  EXPECT_EQ(period.Batches()[1]->InterleavedItemValues().size(), 2);
  EXPECT_TRUE(period.IsInterleaved());
  EXPECT_EQ(period.InterleavedTooltipText(),
            "The bank posted Mar 6 transactions between rows of this day. See the breaks below.");

  // The divider text needs no rows, and a single item switches the wording to "record".
  ReviewBatch one;
  one.LeadingInterleavedLabel = QStringLiteral("Mar 5");
  one.LeadingInterleavedItems = {{Day(2024, 3, 5), QStringLiteral("A"), D("-1")}};
  EXPECT_EQ(ReviewBatchViewModel::BuildDividerText(one), "1 Mar 5 record here");

  // One batch: not interleaved, whatever the group's dates say.
  ReviewGroup single = Group(rows);
  single.InterleavedDatesLabel = QStringLiteral("Mar 6");
  const ReviewPeriodViewModel plain(single, models);
  EXPECT_FALSE(plain.IsInterleaved());
  EXPECT_EQ(plain.InterleavedTooltip(), std::nullopt);
}

}  // namespace review_period_view_model_test
}  // namespace quintavel
