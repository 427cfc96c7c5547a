/*
 * Checks the month-by-month spending chart and table over January to March 2026. Load fills the
 * journal support object, builds the view model on it, sets the three-month range and calls
 * Reload; a later change in the filter bar takes effect in the results after another Reload. Each
 * series holds one value per month of the range, and the last series is the line of monthly
 * totals.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "Support/WaitFor.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"

namespace quintavel::testing {
namespace spending_trends_view_model_test {

using ::testing::ElementsAre;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// Makes one record of whole dollars, ending in a blank line so that results can be joined into one
// journal.
QByteArray Spend(const char* date, const char* account, int amount) {
  return QByteArray(date) + " Shop\n    " + account + "    $" + QByteArray::number(amount) +
         ".00\n    Assets:Bank\n\n";
}

QStringList Names(const std::vector<SpendingChartSeries>& series) {
  QStringList names;
  for (const SpendingChartSeries& one : series) names.append(one.Name);
  return names;
}

class SpendingTrendsViewModelTest : public ::testing::Test {
 protected:
  void Load(const QByteArray& journal) {
    ASSERT_TRUE(screen_.Load(journal));
    vm_ = std::make_unique<SpendingTrendsViewModel>(screen_.Records(), screen_.Accounts(),
                                                    screen_.Currency(), screen_.Clock());
    // Set before Reload, so that the first computation is already counted by thread.
    vm_->SetComputeObserver(threads_.Observer());
    ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 1, 1), QDate(2026, 3, 31));
    Reload();
  }
  void Reload() {
    WaitFor(vm_->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
  }

  // Outlives vm_, which is declared later and destroyed first, because the view model is built on
  // its records and accounts.
  ReportScreenJournal screen_;
  ComputeThreads threads_;
  std::unique_ptr<SpendingTrendsViewModel> vm_;
};

TEST_F(SpendingTrendsViewModelTest, MonthsAreComparedWithTheAverageMonth) {
  Load(Spend("2026-01-10", "Expenses:Food", 300) + Spend("2026-03-05", "Expenses:Food", 200) +
       Spend("2026-03-06", "Expenses:Rent", 400));
  EXPECT_GT(threads_.Count(), 0);
  EXPECT_FALSE(threads_.AnyOnUiThread());
  EXPECT_EQ(vm_->TotalSpending(), D("900"));
  // The empty February counts as a month: 900 / 3 = 300, not 900 / 2.
  EXPECT_EQ(vm_->AverageMonthlySpending(), D("300"));
  const auto& rows = vm_->TrendRows().Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Month, "Jan 2026");
  EXPECT_EQ(rows[1].Month, "Feb 2026");
  // Each month's total less the average: 300 - 300 = 0, 0 - 300 = -300 and 600 - 300 = 300.
  EXPECT_EQ(rows[0].ComparedToAverage, D("0"));
  EXPECT_EQ(rows[1].ComparedToAverage, D("-300"));
  EXPECT_EQ(rows[2].ComparedToAverage, D("300"));

  // Rent, then Food; no rest; the line through the totals.
  const std::vector<SpendingChartSeries>& series = vm_->ChartSeries();
  // Food adds up to 500 over the range and Rent to 400, and the larger comes first.
  EXPECT_THAT(Names(series), ElementsAre("Food", "Rent", "Total"));
  EXPECT_EQ(series[0].Values, (QList<double>{300, 0, 200}));
  // The percentage is the share of that month's total, not of the whole range: March has 200 of
  // 600, or 33.3. February has a total of 0 and shows 0.0 rather than dividing by it.
  EXPECT_EQ(series[0].ToolTips,
            (QStringList{"$300.00 (100.0%)", "$0.00 (0.0%)", "$200.00 (33.3%)"}));
  EXPECT_EQ(series[0].MaxBarWidth, 30);
  EXPECT_EQ(series[2].Kind, SpendingChartSeries::SeriesKind::Line);
  EXPECT_EQ(series[2].Values, (QList<double>{300, 0, 600}));
  EXPECT_FALSE(series[2].IsHoverable);
  EXPECT_EQ(series[2].Stroke, QColor::fromRgba(0xFFFFFFFF));
  ASSERT_EQ(vm_->XAxes().size(), 1u);
  EXPECT_EQ(vm_->XAxes()[0].Labels, (QStringList{"Jan 26", "Feb 26", "Mar 26"}));
  ASSERT_EQ(vm_->YAxes().size(), 1u);
  EXPECT_EQ(vm_->YAxes()[0].TextSize, 11);
}

TEST_F(SpendingTrendsViewModelTest, TenCategoriesGiveEightSeriesAndOther) {
  QByteArray journal;
  // C1 spends 100 in January ... C10 spends 10; C9 and C10 also spend in March.
  for (int i = 1; i <= 10; ++i) {
    const QByteArray account = "Expenses:C" + QByteArray::number(i);
    journal += Spend("2026-01-15", account.constData(), 110 - i * 10);
  }
  // The March amounts raise C9 to 25 and C10 to 17, both still below the 30 of C8, so the eight
  // largest stay C1 to C8.
  journal += Spend("2026-03-02", "Expenses:C9", 5) + Spend("2026-03-03", "Expenses:C10", 7);
  Load(journal);
  const std::vector<SpendingChartSeries>& series = vm_->ChartSeries();
  EXPECT_THAT(Names(series),
              ElementsAre("C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "Other", "Total"));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(series[i].PaletteIndex, i);
  // January has 20 + 10 from C9 and C10, March 5 + 7; February is filled with 0 to keep one value
  // per month.
  EXPECT_EQ(series[8].Values, (QList<double>{30, 0, 12}));
  EXPECT_EQ(series[8].Fill, QColor::fromRgba(0xFF999999));
}

TEST_F(SpendingTrendsViewModelTest, GroupsAndAnUntickedPartOfASplit) {
  Load(Spend("2026-01-10", "Expenses:Food:Groceries", 40) +
       "2026-02-10 Store\n    Expenses:Food:Dining    $25.00\n"
       "    Expenses:Home:Tools    $70.00\n    Assets:Bank\n");
  // Home has 70 and Food 40 + 25 = 65, so Home leads although Food has more records.
  vm_->FilterBar()->SetSelectedGroupModeIndex(1);
  Reload();
  EXPECT_THAT(Names(vm_->ChartSeries()), ElementsAre("Home", "Food", "Total"));

  // Only the 70 of the February split drops out; its 25 for dining stays, which leaves the 65
  // checked below.
  ReportScreenJournal::Untick(*vm_->FilterBar(), "Home:Tools");
  Reload();
  EXPECT_THAT(Names(vm_->ChartSeries()), ElementsAre("Food", "Total"));
  EXPECT_EQ(vm_->TotalSpending(), D("65"));
}

}  // namespace spending_trends_view_model_test
}  // namespace quintavel::testing
