/*
 * Drives the income and expense report through its view model: loading, opening groups, clicking
 * cells, narrowing the filters, overlapping loads and failures. The fixture loads one journal of
 * three months and builds the view model on it, and each test picks a range or blocks a
 * computation before it reads the tables. Figures are computed away from the UI thread, so tests
 * wait both for the load they started and for the loading flag to clear. Expected amounts are sums
 * over the journal below and change with it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSemaphore>
#include <memory>

#include "Support/WaitFor.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"

namespace quintavel::testing {
namespace income_expense_view_model_test {

using ::testing::ElementsAre;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// Three months of 2026: a salary and a gift, groceries and dining in the Food group, rent of two
// segments, and a split that also buys tools.
constexpr char kJournal[] =
    "2026-01-05 Employer\n"
    "    Assets:Bank    $3000.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-01-10 Grocer\n"
    "    Expenses:Food:Groceries    $200.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-03 Diner\n"
    "    Expenses:Food:Dining    $50.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-20 Aunt\n"
    "    Assets:Bank    $100.00\n"
    "    Income:Gifts\n"
    "\n"
    "2026-03-01 Landlord\n"
    "    Expenses:Rent    $1000.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-03-15 Hardware store\n"
    "    Expenses:Food:Groceries    $30.00\n"
    "    Expenses:Home:Tools    $70.00\n"
    "    Assets:Bank\n";

// Reads the label as displayed, with the open or closed marker and the indentation, so one
// comparison checks order, depth and state together.
QStringList Labels(const ObjectList<PivotRowViewModel>& rows) {
  QStringList labels;
  for (const PivotRowViewModel* row : rows.Typed()) labels.append(row->DisplayLabel());
  return labels;
}

// Searches by the bare label and returns the first match. A group such as Rent comes before its
// category of the same name, so the group is found. An unknown label records a failure and gives
// null.
PivotRowViewModel* Line(const ObjectList<PivotRowViewModel>& rows, const QString& label) {
  for (PivotRowViewModel* row : rows.Typed()) {
    if (row->Label() == label) return row;
  }
  ADD_FAILURE() << "no line " << label.toStdString();
  return nullptr;
}

class IncomeExpenseViewModelTest : public ::testing::Test {
 protected:
  IncomeExpenseViewModelTest() {
    // The journal has to be in place before the view model is built on it. EXPECT is used because
    // ASSERT cannot be used in a constructor.
    EXPECT_TRUE(screen_.Load(kJournal));
    vm_ = std::make_unique<IncomeExpenseViewModel>(
        screen_.Records(), screen_.Accounts(), screen_.Bus(), screen_.Currency(), screen_.Clock());
    vm_->SetComputeObserver(threads_.Observer());
  }

  // The first quarter of 2026, loaded.
  void LoadQuarter() {
    ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 1, 1), QDate(2026, 3, 31));
    Reload();
  }
  // Changing the filter bar may already have started a load of its own. Waiting for this load and
  // then for the flag makes sure that none is still running when a test reads the tables.
  void Reload() {
    WaitFor(vm_->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
  }

  ReportScreenJournal screen_;
  ComputeThreads threads_;
  // Declared last, so it is destroyed first, while the journal and the thread observer it works
  // with still exist.
  std::unique_ptr<IncomeExpenseViewModel> vm_;
};

TEST_F(IncomeExpenseViewModelTest, ALoadFillsBothTablesOffTheUiThread) {
  LoadQuarter();
  // Without this count the next check would also pass if the observer had never been called.
  EXPECT_GT(threads_.Count(), 0);
  EXPECT_FALSE(threads_.AnyOnUiThread());
  EXPECT_EQ(vm_->ErrorMessage(), "");

  EXPECT_THAT(vm_->MonthHeaders(), ElementsAre("Jan 26", "Feb 26", "Mar 26"));
  // Income is 3000 + 100; expenses are 200 + 50 + 1000 + 30 + 70 = 1350, which leaves 1750.
  EXPECT_EQ(vm_->TotalIncome(), D("3100"));
  EXPECT_EQ(vm_->TotalExpenses(), D("1350"));
  EXPECT_EQ(vm_->Net(), D("1750"));
  EXPECT_FALSE(vm_->IsNetNegative());

  // Income lines are named after the payee, not after the account such as Income:Salary.
  EXPECT_THAT(Labels(*vm_->IncomeFlatRows()), ElementsAre("Employer", "Aunt"));
  EXPECT_EQ(vm_->IncomeTotalRow()->Label(), "Total Income");
  EXPECT_THAT(vm_->IncomeTotalRow()->MonthlyAmounts(), ElementsAre(D("3000"), D("100"), D("0")));
  // Groups by total, closed.
  EXPECT_THAT(Labels(*vm_->ExpenseFlatRows()), ElementsAre("▶ Rent", "▶ Food", "▶ Home"));
  EXPECT_EQ(vm_->ExpenseTotalRow()->Label(), "Total Expenses");
  EXPECT_EQ(vm_->ExpenseTotalRow()->Total(), D("1350"));
}

// Lines are sorted by their total in the range. Over the quarter groceries (230) stand above
// dining (50); from February on dining (50) stands above groceries (30), so the two change places
// while the group stays open.
TEST_F(IncomeExpenseViewModelTest, OpeningAGroupInsertsItsCategoriesAndItStaysOpenAcrossLoads) {
  LoadQuarter();
  Line(*vm_->ExpenseFlatRows(), "Food")->ToggleExpandCommand()->Execute();
  EXPECT_THAT(Labels(*vm_->ExpenseFlatRows()),
              ElementsAre("▶ Rent", "▼ Food", "  Food:Groceries", "  Food:Dining", "▶ Home"));
  PivotRowViewModel* groceries = vm_->ExpenseFlatRows()->At(2);
  EXPECT_EQ(groceries->Depth(), 1);
  EXPECT_THAT(groceries->MonthlyAmounts(), ElementsAre(D("200"), D("0"), D("30")));

  // A new range keeps the group open.
  ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 2, 1), QDate(2026, 3, 31));
  Reload();
  EXPECT_THAT(vm_->MonthHeaders(), ElementsAre("Feb 26", "Mar 26"));
  EXPECT_THAT(Labels(*vm_->ExpenseFlatRows()),
              ElementsAre("▶ Rent", "▼ Food", "  Food:Dining", "  Food:Groceries", "▶ Home"));

  // The line is looked up again instead of being kept from before the reload.
  Line(*vm_->ExpenseFlatRows(), "Food")->ToggleExpandCommand()->Execute();
  EXPECT_THAT(Labels(*vm_->ExpenseFlatRows()), ElementsAre("▶ Rent", "▶ Food", "▶ Home"));
}

TEST_F(IncomeExpenseViewModelTest, ClicksOpenTheRegisterOnTheMonthAndThePayeeOrCategories) {
  LoadQuarter();
  // One click and the message it should send. The month is a zero-based column of the table, so 1
  // is February, and -1 stands for no single month. An empty optional means that the message must
  // leave that field unset.
  struct Case {
    bool income;
    const char* label;
    int month;
    std::optional<QDate> start;
    std::optional<QDate> end;
    std::optional<QStringList> categories;
    std::optional<QString> text;
  };
  const Case cases[] = {
      {true, "Aunt", 1, QDate(2026, 2, 1), QDate(2026, 2, 28), std::nullopt, "Aunt"},
      {true, "Employer", -1, std::nullopt, std::nullopt, std::nullopt, "Employer"},
      {false, "Food", 2, QDate(2026, 3, 1), QDate(2026, 3, 31),
       QStringList{"Food:Groceries", "Food:Dining"}, std::nullopt},
      {false, "Home:Tools", -1, std::nullopt, std::nullopt, QStringList{"Home:Tools"},
       std::nullopt},
      // A two-segment account names both its group and its category: the group's list.
      {false, "Rent", 0, QDate(2026, 1, 1), QDate(2026, 1, 31), QStringList{"Rent"}, std::nullopt},
      // Beyond the table: all dates.
      {false, "Food", 3, std::nullopt, std::nullopt, QStringList{"Food:Groceries", "Food:Dining"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.month));
    // Cleared for each case, so the front message belongs to this click.
    screen_.Filtered.clear();
    Command* command =
        c.income ? vm_->IncomeCellClickedCommand() : vm_->ExpenseCellClickedCommand();
    command->Execute(QVariant::fromValue(PivotCellClickedArgs{c.label, c.month}));
    ASSERT_TRUE(WaitUntil([&] { return !screen_.Filtered.empty(); }));
    const NavigateToRecordsFiltered& sent = screen_.Filtered.front();
    EXPECT_EQ(sent.StartDate, c.start);
    EXPECT_EQ(sent.EndDate, c.end);
    EXPECT_EQ(sent.FilterText, c.text);
    // The categories arrive through a pointer, where null means no category filter; it is checked
    // before it is followed.
    if (c.categories) {
      ASSERT_NE(sent.CategoryDisplayNames, nullptr);
      EXPECT_EQ(*sent.CategoryDisplayNames, *c.categories);
    } else {
      EXPECT_EQ(sent.CategoryDisplayNames, nullptr);
    }
    // The next case may use the same command, so it has to be executable again first.
    ASSERT_TRUE(WaitUntil([&] { return command->CanExecute(); }));
  }
}

// The hardware store's split keeps its 30 of groceries and loses the 70 of tools: 1350 - 70 =
// 1280, and March is 1000 + 30.
TEST_F(IncomeExpenseViewModelTest, ASplitWithAnUntickedCategoryCountsOnlyTheTickedOne) {
  LoadQuarter();
  ReportScreenJournal::Untick(*vm_->FilterBar(), "Home:Tools");
  Reload();
  EXPECT_EQ(vm_->TotalExpenses(), D("1280"));
  EXPECT_THAT(Labels(*vm_->ExpenseFlatRows()), ElementsAre("▶ Rent", "▶ Food"));
  EXPECT_THAT(vm_->ExpenseTotalRow()->MonthlyAmounts(), ElementsAre(D("200"), D("50"), D("1030")));
}

// March has no income and expenses of 1000 + 30 + 70 = 1100. The income total line still has its
// one month, at zero.
TEST_F(IncomeExpenseViewModelTest, ExpensesAboveIncomeGiveANegativeNet) {
  ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 3, 1), QDate(2026, 3, 31));
  Reload();
  EXPECT_EQ(vm_->TotalIncome(), D("0"));
  EXPECT_EQ(vm_->Net(), D("-1100"));
  EXPECT_TRUE(vm_->IsNetNegative());
  EXPECT_TRUE(vm_->IncomeFlatRows()->IsEmpty());
  EXPECT_THAT(vm_->IncomeTotalRow()->MonthlyAmounts(), ElementsAre(D("0")));
}

// The month columns come from the range, not from the postings, so an empty period still has two
// of them.
TEST_F(IncomeExpenseViewModelTest, APeriodWithoutPostingsHasItsMonthsAndZeroTotals) {
  ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 5, 1), QDate(2026, 6, 30));
  Reload();
  EXPECT_THAT(vm_->MonthHeaders(), ElementsAre("May 26", "Jun 26"));
  EXPECT_TRUE(vm_->IncomeFlatRows()->IsEmpty());
  EXPECT_TRUE(vm_->ExpenseFlatRows()->IsEmpty());
  EXPECT_EQ(vm_->Net(), D("0"));
  EXPECT_FALSE(vm_->IsNetNegative());
  EXPECT_THAT(vm_->ExpenseTotalRow()->MonthlyAmounts(), ElementsAre(D("0"), D("0")));
}

TEST_F(IncomeExpenseViewModelTest, TheLatestLoadWinsAndLoadingLastsUntilTheLastEnds) {
  LoadQuarter();
  // The next computation waits until the test lets it go.
  QSemaphore first_may_end;
  // Counted on the computing threads and read by the test, hence atomic. Just the first
  // computation takes the semaphore; later ones run straight through.
  std::atomic<int> calls{0};
  vm_->SetComputeObserver([&] {
    if (calls++ == 0) first_may_end.acquire();
  });
  QCoro::Task<> first = vm_->LoadAsync();
  // The first load must be inside its computation before the range changes, or it would not be the
  // outdated one.
  ASSERT_TRUE(WaitUntil([&] { return calls.load() == 1; }));
  // Meanwhile the range narrows to February; that load ends first.
  ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 2, 1), QDate(2026, 2, 28));
  ASSERT_TRUE(WaitUntil([&] { return vm_->MonthHeaders() == QStringList{"Feb 26"}; }));
  // The newer figures are on show, but the older load is still held, so the report counts as
  // loading.
  EXPECT_TRUE(vm_->IsLoading());

  first_may_end.release();
  WaitFor(std::move(first));
  ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
  // The released load computed the whole quarter. Its three months and 1350 must not replace
  // February and its 50.
  EXPECT_THAT(vm_->MonthHeaders(), ElementsAre("Feb 26"));
  EXPECT_EQ(vm_->TotalExpenses(), D("50"));
}

TEST_F(IncomeExpenseViewModelTest, AReportDestroyedWhileItComputesEndsItsLoadQuietly) {
  QSemaphore may_end;
  // One permit is released below, enough for a single computation. It makes no difference whether
  // the computation reaches the semaphore before or after the release.
  vm_->SetComputeObserver([&] { may_end.acquire(); });
  QCoro::Task<> load = vm_->LoadAsync();
  vm_.reset();
  may_end.release();
  // Nothing is left to show the figures on; the load ends without a failure.
  WaitFor(std::move(load));
}

TEST_F(IncomeExpenseViewModelTest, AFailedLoadShowsItsMessageAndKeepsTheTables) {
  LoadQuarter();
  // The price source now throws during a load. The message must be shown while the figures and the
  // three closed groups of the earlier load remain.
  screen_.Prices().Throw = true;
  Reload();
  EXPECT_EQ(vm_->ErrorMessage(), "prices unavailable");
  EXPECT_FALSE(vm_->IsLoading());
  EXPECT_EQ(vm_->TotalExpenses(), D("1350"));
  EXPECT_EQ(vm_->ExpenseFlatRows()->Count(), 3);

  screen_.Prices().Throw = false;
  Reload();
  // A later load that succeeds clears the message.
  EXPECT_EQ(vm_->ErrorMessage(), "");
}

}  // namespace income_expense_view_model_test
}  // namespace quintavel::testing
