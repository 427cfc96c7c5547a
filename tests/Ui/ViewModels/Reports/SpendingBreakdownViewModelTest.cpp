/*
 * Feeds small text journals to the spending breakdown view model and checks its rows, totals,
 * chart slices and the screen that a pressed slice opens. The fixture's Load fills the journal
 * support object, builds the view model on it, sets the group mode and March 2026 in the filter
 * bar and then calls Reload. A test that changes the filter bar later calls Reload itself before
 * it reads results. Slice presses are seen through the lists the support object keeps, and these
 * add up over a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "Support/WaitFor.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"

namespace quintavel::testing {
namespace spending_breakdown_view_model_test {

using ::testing::ElementsAre;

// Expected amounts are parsed from decimal text, so no binary floating-point literal takes part in
// the comparison.
Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// One record in March 2026 per amount, to the categories C1, C2, ... in order.
QByteArray Spending(const std::vector<int>& amounts) {
  QByteArray text;
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    // The day runs from 1 to 28 and then starts again, so a long list still gives valid dates in
    // March: record 29 falls on 2026-03-01. The bank posting has no amount and takes whatever
    // balances the record.
    text += "2026-03-" + QByteArray::number(static_cast<int>(i % 28) + 1) + " Shop " +
            QByteArray::number(static_cast<int>(i + 1)) + "\n    Expenses:C" +
            QByteArray::number(static_cast<int>(i + 1)) + "    $" + QByteArray::number(amounts[i]) +
            ".00\n    Assets:Bank\n\n";
  }
  return text;
}

// By group, Rent has 500, Food 40 + 60 + 30 = 130 and Home 70. By payee, the record without a
// payee has 500, Hardware store 30 + 70 = 100, Diner 60 and Grocer 40. The hardware record is
// split over two groups, which the test with an unticked category relies on.
constexpr char kShops[] =
    "2026-03-02 Grocer\n"
    "    Expenses:Food:Groceries    $40.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-03-03 Diner\n"
    "    Expenses:Food:Dining    $60.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-03-04\n"
    "    Expenses:Rent    $500.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-03-05 Hardware store\n"
    "    Expenses:Food:Groceries    $30.00\n"
    "    Expenses:Home:Tools    $70.00\n"
    "    Assets:Bank\n";

// Keeps the order of the series, so ElementsAre on the result checks the order as well as the
// names.
QStringList Names(const std::vector<SpendingChartSeries>& series) {
  QStringList names;
  for (const SpendingChartSeries& one : series) names.append(one.Name);
  return names;
}

class SpendingBreakdownViewModelTest : public ::testing::Test {
 protected:
  // Mode 0 is by category, 1 by group and 2 by payee.
  void Load(const QByteArray& journal, int mode = 0) {
    ASSERT_TRUE(screen_.Load(journal));
    vm_ = std::make_unique<SpendingBreakdownViewModel>(
        screen_.Records(), screen_.Accounts(), screen_.Bus(), screen_.Currency(), screen_.Clock());
    // The observer has to be in place before Reload, or the threads of that first load would go
    // uncounted.
    vm_->SetComputeObserver(threads_.Observer());
    vm_->FilterBar()->SetSelectedGroupModeIndex(mode);
    ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 3, 1), QDate(2026, 3, 31));
    Reload();
  }
  // Waits for the load and then for the loading flag to drop, so that a test reads settled rows
  // and series.
  void Reload() {
    WaitFor(vm_->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
  }
  std::vector<QString> RowNames() const {
    std::vector<QString> names;
    for (const CategorySpendingViewModel& row : vm_->Categories().Rows()) {
      names.push_back(row.CategoryName);
    }
    return names;
  }

  // Declared before vm_ and so destroyed after it: the view model is built on this object's
  // records, accounts, bus, currency and clock.
  ReportScreenJournal screen_;
  ComputeThreads threads_;
  std::unique_ptr<SpendingBreakdownViewModel> vm_;
};

TEST_F(SpendingBreakdownViewModelTest, SevenSlicesAndTheRestWhenTheRestIsSmall) {
  // The seven largest make 1000 of 1100. The rest, 50 + 30 + 20 = 100, is about 9 percent, well
  // under a third, so no eighth slice is split off. The table still has all ten rows.
  Load(Spending({400, 200, 100, 90, 80, 70, 60, 50, 30, 20}));
  EXPECT_GT(threads_.Count(), 0);
  EXPECT_FALSE(threads_.AnyOnUiThread());
  EXPECT_EQ(vm_->TotalSpending(), D("1100"));
  EXPECT_EQ(vm_->Categories().Count(), 10);

  const std::vector<SpendingChartSeries>& series = vm_->ChartSeries();
  EXPECT_THAT(Names(series),
              ElementsAre("C1", "C2", "C3", "C4", "C5", "C6", "C7", "Everything Else"));
  EXPECT_EQ(series.back().Values, QList<double>{100});
  // The rest takes no palette colour: index -1 goes with a fixed opaque grey.
  EXPECT_EQ(series.back().PaletteIndex, -1);
  EXPECT_EQ(series.back().Fill, QColor::fromRgba(0xFF999999));
  EXPECT_EQ(series.back().DataLabel, "Everything Else");
  EXPECT_EQ(series.back().ToolTips, QStringList{"$100.00"});
  EXPECT_EQ(series[0].PaletteIndex, 0);
  EXPECT_EQ(series[0].DataLabel, "C1");
  EXPECT_EQ(series[0].MaxRadialColumnWidth, 140);
}

TEST_F(SpendingBreakdownViewModelTest, MoreSlicesUntilTheRestIsAThirdAtMost) {
  std::vector<int> amounts{100, 90, 80, 70, 60, 50, 40};
  amounts.insert(amounts.end(), 12, 30);
  // The total is 490 + 12 * 30 = 850. The rest is 360 after seven slices (42 percent), 330 after
  // eight (39), 300 after nine (35) and 270 after ten (32), the first value within a third. Ten
  // slices and the rest make eleven series.
  Load(Spending(amounts));
  const std::vector<SpendingChartSeries>& series = vm_->ChartSeries();
  ASSERT_EQ(series.size(), 11u);
  EXPECT_EQ(series[10].Name, "Everything Else");
  EXPECT_EQ(series[10].Values, QList<double>{270});
  // Slices 9 and 10 start the palette again.
  EXPECT_EQ(series[8].PaletteIndex, 0);
  EXPECT_EQ(series[9].PaletteIndex, 1);
}

TEST_F(SpendingBreakdownViewModelTest, ARefundLeavesNoRowAndEightHalves) {
  QByteArray journal = Spending({10, 10, 10, 10, 10, 10, 10, 10});
  journal +=
      "2026-03-20 Return\n"
      "    Expenses:Refunded    $-60.00\n"
      "    Assets:Bank\n";
  // The refund counts in the total, 80 - 60 = 20, but gets no row. Each row of 10 is therefore 50
  // percent, and the shares add up to 400. After seven slices the amount left over is still half
  // of the total, so it becomes a slice too and no rest remains.
  Load(journal);
  EXPECT_EQ(vm_->TotalSpending(), D("20"));
  ASSERT_EQ(vm_->Categories().Count(), 8);
  for (const CategorySpendingViewModel& row : vm_->Categories().Rows()) {
    EXPECT_EQ(row.Percentage, D("50")) << row.CategoryName.toStdString();
  }
  EXPECT_EQ(vm_->ChartSeries().size(), 8u);
  EXPECT_FALSE(Names(vm_->ChartSeries()).contains("Everything Else"));
}

TEST_F(SpendingBreakdownViewModelTest, RefundsAboveTheSpendingGiveNoSharesAndSevenSlices) {
  QByteArray journal = Spending({10, 10, 10, 10, 10, 10, 10, 10});
  journal +=
      "2026-03-20 Return\n"
      "    Expenses:Refunded    $-200.00\n"
      "    Assets:Bank\n";
  // The total is 80 - 200 = -120. With a negative total the shares are 0 and the slices stay at
  // seven, with the eighth amount as the rest.
  Load(journal);
  EXPECT_EQ(vm_->TotalSpending(), D("-120"));
  ASSERT_EQ(vm_->Categories().Count(), 8);
  EXPECT_EQ(vm_->Categories().At(0).Percentage, D("0"));
  ASSERT_EQ(vm_->ChartSeries().size(), 8u);
  EXPECT_EQ(vm_->ChartSeries().back().Name, "Everything Else");
  EXPECT_EQ(vm_->ChartSeries().back().Values, QList<double>{10});
}

TEST_F(SpendingBreakdownViewModelTest, NoSpendingGivesNoRowsAndNoSlices) {
  Load("2026-03-01 Employer\n    Assets:Bank    $10.00\n    Income:Salary\n");
  EXPECT_EQ(vm_->TotalSpending(), D("0"));
  EXPECT_EQ(vm_->Categories().Count(), 0);
  EXPECT_TRUE(vm_->ChartSeries().empty());
}

TEST_F(SpendingBreakdownViewModelTest, ASlicePressOpensTheRegisterOnWhatItStandsFor) {
  // By group: the group's categories in the order the records first name them.
  Load(kShops, 1);
  EXPECT_THAT(RowNames(), ElementsAre("Rent", "Food", "Home"));
  WaitFor(vm_->NavigateToCategory("Food"));
  ASSERT_EQ(screen_.Categories.size(), 1u);
  EXPECT_EQ(screen_.Categories[0], (QStringList{"Food:Groceries", "Food:Dining"}));
  // A group of one two-segment account goes through its map entry too.
  WaitFor(vm_->NavigateToCategory("Rent"));
  EXPECT_EQ(screen_.Categories.back(), QStringList{"Rent"});
  WaitFor(vm_->NavigateToCategory("Everything Else"));
  // Still two entries: the rest stands for no single group, so pressing it opens nothing.
  EXPECT_EQ(screen_.Categories.size(), 2u);
  EXPECT_TRUE(screen_.Category.empty());

  // By category: that one category.
  vm_->FilterBar()->SetSelectedGroupModeIndex(0);
  Reload();
  WaitFor(vm_->NavigateToCategory("Food:Dining"));
  EXPECT_THAT(screen_.Category, ElementsAre("Food:Dining"));

  // By payee: the range and the payee as search text; the blank payee opens nothing.
  vm_->FilterBar()->SetSelectedGroupModeIndex(2);
  Reload();
  EXPECT_THAT(RowNames(), ElementsAre("(No Payee)", "Hardware store", "Diner", "Grocer"));
  WaitFor(vm_->NavigateToCategory("(No Payee)"));
  EXPECT_TRUE(screen_.Filtered.empty());
  vm_->NavigateToCategoryCommand()->Execute(QString("Diner"));
  // The command gives the test no handle to wait on here, so it polls for the request.
  ASSERT_TRUE(WaitUntil([&] { return !screen_.Filtered.empty(); }));
  EXPECT_EQ(screen_.Filtered[0].StartDate, QDate(2026, 3, 1));
  EXPECT_EQ(screen_.Filtered[0].EndDate, QDate(2026, 3, 31));
  EXPECT_EQ(screen_.Filtered[0].FilterText, "Diner");
  EXPECT_EQ(screen_.Filtered[0].CategoryDisplayNames, nullptr);
}

TEST_F(SpendingBreakdownViewModelTest, ASplitWithAnUntickedCategoryCountsOnlyTheTickedOne) {
  // Unticking Home:Tools takes 70 off the hardware record but keeps the record. The total becomes
  // 40 + 60 + 500 + 30 = 630, and Hardware store falls from second place with 100 to last with 30,
  // behind Grocer with 40.
  Load(kShops, 2);
  ReportScreenJournal::Untick(*vm_->FilterBar(), "Home:Tools");
  Reload();
  EXPECT_EQ(vm_->TotalSpending(), D("630"));
  ASSERT_EQ(vm_->Categories().Count(), 4);
  EXPECT_EQ(vm_->Categories().At(1).CategoryName, "Diner");
  EXPECT_EQ(vm_->Categories().At(3).CategoryName, "Hardware store");
  EXPECT_EQ(vm_->Categories().At(3).Amount, D("30"));

  // By group, the unticked category is no longer one of its group's.
  vm_->FilterBar()->SetSelectedGroupModeIndex(1);
  Reload();
  EXPECT_THAT(RowNames(), ElementsAre("Rent", "Food"));
}

}  // namespace spending_breakdown_view_model_test
}  // namespace quintavel::testing
