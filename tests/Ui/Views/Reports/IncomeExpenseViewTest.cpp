/*
 * Drives the income and expense screen in a real QML view: totals, the two month tables, clicks
 * that open the register, sideways scrolling, loading and failure. Unlike a screen that opens with
 * figures, Show creates the view over a view model that has loaded nothing, and LoadRange then
 * sets the dates and loads. Tests read cells by line and column and compare them with the
 * journal's amounts. Register requests gather in screen_.Filtered, so a test can tell a click that
 * opens records from one that does not. The price source can be made to fail or to pause.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Fixtures/CashFlowScreen.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"
#include "Ui/Views/Reports/ReportViewInput.h"

namespace quintavel::testing {
namespace income_expense_view_test {

// January: $300 of salary, $200 of groceries; February: $150 at the diner.
constexpr char kJournal[] =
    "2026-01-05 Employer\n"
    "    Assets:Bank    $300.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-01-10 Grocer\n"
    "    Expenses:Food:Groceries    $200.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-03 Diner\n"
    "    Expenses:Food:Dining    $150.00\n"
    "    Assets:Bank\n";

// Owns the view model as a plain member and gives the view a pointer to it. The base class deletes
// the views in TearDown, before the members are destroyed.
class IncomeExpenseViewTest : public QmlViewTest {
 protected:
  // Both converters keep a static formatter shared by the process. The old ones are saved before
  // the body replaces them, and the destructor restores them for later tests. formatter_ is ready
  // here because member initializers run before the constructor body.
  IncomeExpenseViewTest()
      : saved_formatter_(CurrencyFormatConverter::Formatter()),
        saved_signed_formatter_(CurrencySignedConverter::Formatter()) {
    CurrencyFormatConverter::SetFormatter(formatter_);
    CurrencySignedConverter::SetFormatter(formatter_);
  }
  ~IncomeExpenseViewTest() override {
    CurrencyFormatConverter::SetFormatter(saved_formatter_);
    CurrencySignedConverter::SetFormatter(saved_signed_formatter_);
  }

  // Loads the journal but not the report, so until LoadRange runs the view shows its state without
  // months.
  void Show(const char* journal = kJournal) {
    ASSERT_TRUE(screen_.Load(journal));
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("IncomeExpenseView"), &vm_));
    ASSERT_NE(view_, nullptr);
    DrainEvents();
  }
  void LoadRange(const QDate& start, const QDate& end) {
    // The range goes into the filter bar first, because it decides which months the load builds.
    ReportScreenJournal::SetRange(*vm_.FilterBar(), start, end);
    WaitFor(vm_.LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return !vm_.IsLoading(); }));
    // The grids rebuild their cells once the inputs of a load have all arrived.
    DrainEvents();
  }
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }
  QString TextOf(QQuickItem* item) { return item->property("text").toString(); }
  QQuickItem* Amount(const char* card) { return FindItem(FindItem(view_, card), "TotalAmount"); }
  QQuickItem* Cell(const char* grid, int line, int column) {
    const QByteArray name =
        "PivotCell_" + QByteArray::number(line) + "_" + QByteArray::number(column);
    return FindItem(FindItem(view_, grid), name.constData());
  }
  QString CellText(const char* grid, int line, int column) {
    QQuickItem* cell = Cell(grid, line, column);
    // A missing cell gives an empty string, so inside WaitUntil it counts as not yet there instead
    // of ending in a null dereference.
    return cell != nullptr ? TextOf(FindItem(cell, "CellText")) : QString();
  }

  std::shared_ptr<ICurrencyFormatter> saved_formatter_;
  std::shared_ptr<ICurrencyFormatter> saved_signed_formatter_;
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  ReportScreenJournal screen_;
  std::shared_ptr<FailingPrices> prices_ = std::make_shared<FailingPrices>();
  // Members are initialized in the order of declaration, and this initializer uses screen_,
  // prices_ and formatter_. It has to stay below them.
  IncomeExpenseViewModel vm_{screen_.Records(), screen_.Accounts(), screen_.Bus(),
                             std::make_shared<ReportCurrencyContext>(prices_, formatter_),
                             screen_.Clock()};
  QQuickItem* view_ = nullptr;
  const Theme theme_;
  // Outlives the views, which TearDown deletes.
  std::unique_ptr<HubWithReport> hub_;
};

TEST_F(IncomeExpenseViewTest, ShowsTheTotalsAndBothTablesUnderTheirTitles) {
  Show();
  LoadRange(QDate(2026, 1, 1), QDate(2026, 2, 28));
  QStringList labels;
  for (QQuickItem* label : FindItems(view_, "TotalLabel")) labels << TextOf(label);
  EXPECT_EQ(labels, QStringList({"Total Income", "Total Expenses", "Net"}));
  EXPECT_EQ(TextOf(Amount("IncomeCard")), "$300.00");
  // The $200 of groceries and the $150 at the diner fall in the range, which makes $350.
  EXPECT_EQ(TextOf(Amount("ExpensesCard")), "$350.00");
  EXPECT_EQ(Amount("IncomeCard")->property("color").value<QColor>(), theme_.Positive());
  EXPECT_EQ(Amount("ExpensesCard")->property("color").value<QColor>(), theme_.DestructiveLight());
  EXPECT_EQ(TextOf(FindItem(view_, "IncomeTitle")), "Income");
  EXPECT_EQ(FindItem(view_, "IncomeTitle")->property("color").value<QColor>(), theme_.Positive());
  EXPECT_EQ(TextOf(FindItem(view_, "ExpenseTitle")), "Expenses");
  EXPECT_EQ(FindItem(view_, "ExpenseTitle")->property("color").value<QColor>(),
            theme_.DestructiveLight());
  EXPECT_FALSE(Visible("ErrorStrip"));
  EXPECT_FALSE(Visible("LoadingBar"));

  // Both tables share the months; income by payee, expenses by group.
  EXPECT_EQ(CellText("IncomeGrid", 0, 1), "Jan 26");
  EXPECT_EQ(CellText("ExpenseGrid", 0, 2), "Feb 26");
  EXPECT_EQ(CellText("IncomeGrid", 1, 0), "Employer");
  EXPECT_EQ(CellText("IncomeGrid", 2, 0), "Total Income");
  EXPECT_EQ(CellText("ExpenseGrid", 1, 0), "▶ Food");
  EXPECT_EQ(CellText("ExpenseGrid", 2, 0), "Total Expenses");
  // The section titles stand above their tables, income first.
  const auto top = [&](const char* name) { return FindItem(view_, name)->mapToScene({}).y(); };
  EXPECT_LT(top("IncomeTitle"), top("IncomeGrid"));
  EXPECT_LT(top("IncomeGrid"), top("ExpenseTitle"));
  EXPECT_LT(top("ExpenseTitle"), top("ExpenseGrid"));
  EXPECT_DOUBLE_EQ(FindItem(view_, "IncomeGrid")->mapToScene({}).x(), 16);
}

TEST_F(IncomeExpenseViewTest, ClickingAnAmountOpensTheRegisterOnThoseRecords) {
  Show();
  LoadRange(QDate(2026, 1, 1), QDate(2026, 2, 28));

  // Employer's January amount: that month, that payee.
  Click(Cell("IncomeGrid", 1, 1));
  // Filtered keeps the requests of the whole test, so the expected size grows with each click that
  // opens the register: 1 here, 2 after the next one.
  ASSERT_TRUE(WaitUntil([&] { return screen_.Filtered.size() == 1; }));
  EXPECT_EQ(screen_.Filtered[0].StartDate, QDate(2026, 1, 1));
  EXPECT_EQ(screen_.Filtered[0].EndDate, QDate(2026, 1, 31));
  EXPECT_EQ(screen_.Filtered[0].FilterText, QStringLiteral("Employer"));

  // The Food group's February amount: that month, the group's categories.
  Click(Cell("ExpenseGrid", 1, 2));
  ASSERT_TRUE(WaitUntil([&] { return screen_.Filtered.size() == 2; }));
  EXPECT_EQ(screen_.Filtered[1].StartDate, QDate(2026, 2, 1));
  EXPECT_EQ(screen_.Filtered[1].EndDate, QDate(2026, 2, 28));
  ASSERT_TRUE(screen_.Filtered[1].CategoryDisplayNames);
  QStringList categories = *screen_.Filtered[1].CategoryDisplayNames;
  // Sorted so that the check does not depend on the order in which the categories are listed.
  categories.sort();
  EXPECT_EQ(categories, QStringList({"Food:Dining", "Food:Groceries"}));

  // The group's label opens it into its categories instead.
  Click(Cell("ExpenseGrid", 1, 0));
  ASSERT_TRUE(WaitUntil([&] { return CellText("ExpenseGrid", 1, 0) == "▼ Food"; }));
  // The count is still 2, so the click on the label sent no request to the register.
  EXPECT_EQ(screen_.Filtered.size(), 2u);
  // The open group and its two categories make three rows. The total line is not among them.
  EXPECT_EQ(vm_.ExpenseFlatRows()->rowCount(), 3);
}

TEST_F(IncomeExpenseViewTest, TheNetIsSignedAndColouredByItsSign) {
  struct Case {
    QDate start;
    QDate end;
    const char* journal;
    const char* net;
    // Chooses the expected colour. A net of zero counts as positive, which the third case covers
    // with $80 in and $80 out.
    bool destructive;
  };
  const Case cases[] = {
      // Income $300 against $200 of groceries.
      {QDate(2026, 1, 1), QDate(2026, 1, 31), kJournal, "$100.00", false},
      // Only the diner.
      {QDate(2026, 2, 1), QDate(2026, 2, 28), kJournal, "$-150.00", true},
      {QDate(2026, 3, 1), QDate(2026, 3, 31),
       "2026-03-01 Employer\n    Assets:Bank    $80.00\n    Income:Salary\n\n"
       "2026-03-02 Grocer\n    Expenses:Food:Groceries    $80.00\n    Assets:Bank\n",
       "$0.00", false},
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.net);
    // The view stays the same through the cases. The journal and range change under it, so each
    // case also shows that text and colour follow a reload.
    ASSERT_TRUE(screen_.Load(c.journal));
    LoadRange(c.start, c.end);
    EXPECT_EQ(TextOf(Amount("NetCard")), c.net);
    EXPECT_EQ(Amount("NetCard")->property("color").value<QColor>(),
              c.destructive ? theme_.DestructiveLight() : theme_.Positive());
  }
}

TEST_F(IncomeExpenseViewTest, WithoutMonthsEachTableShowsNoDataUnderItsTitle) {
  Show();
  // Before the first load there are no months.
  ASSERT_TRUE(vm_.MonthHeaders().isEmpty());
  for (const char* grid : {"IncomeGrid", "ExpenseGrid"}) {
    SCOPED_TRACE(grid);
    QQuickItem* no_data = FindItem(FindItem(view_, grid), "NoData");
    ASSERT_NE(no_data, nullptr);
    EXPECT_TRUE(no_data->isVisible());
    EXPECT_EQ(TextOf(no_data), "No data");
  }
  EXPECT_LT(FindItem(view_, "IncomeTitle")->mapToScene({}).y(),
            FindItem(FindItem(view_, "IncomeGrid"), "NoData")->mapToScene({}).y());
  EXPECT_LT(FindItem(FindItem(view_, "IncomeGrid"), "NoData")->mapToScene({}).y(),
            FindItem(view_, "ExpenseTitle")->mapToScene({}).y());
}

TEST_F(IncomeExpenseViewTest, WithManyMonthsEachTableScrollsSidewaysOnItsOwn) {
  Show();
  // Two full years give 24 month columns, too many for the width of the page.
  LoadRange(QDate(2025, 1, 1), QDate(2026, 12, 31));
  ASSERT_EQ(vm_.MonthHeaders().size(), 24);
  QQuickItem* income = FindItem(view_, "IncomeGrid");
  QQuickItem* income_scroller = FindItem(income, "PivotScroller");
  QQuickItem* expense_scroller = FindItem(FindItem(view_, "ExpenseGrid"), "PivotScroller");
  // The table is as wide as the page less its padding, and its months run on beyond.
  EXPECT_DOUBLE_EQ(income->width(), view_->width() - 32);
  EXPECT_GT(income_scroller->property("contentWidth").toDouble(), income_scroller->width());
  const double title_x = FindItem(view_, "IncomeTitle")->mapToScene({}).x();
  const double totals_x = FindItem(view_, "Totals")->mapToScene({}).x();

  // Drag the income table to the left.
  const QPointF start = income->mapToScene(QPointF(income->width() - 40, 40));
  QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, start.toPoint());
  for (int step = 1; step <= 20; ++step) {
    // Twenty steps of 30 make a drag of 600. The pause of 10 ms between them lets the scroller see
    // a movement, where a single jump could pass for something else.
    QTest::mouseMove(&Window(), (start - QPointF(step * 30, 0)).toPoint(), 10);
  }
  QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier,
                      (start - QPointF(600, 0)).toPoint(), 10);
  // The table may glide on after the release, so its position is read once it has stopped moving.
  ASSERT_TRUE(WaitUntil([&] {
    return income_scroller->property("contentX").toDouble() > 100 &&
           !income_scroller->property("moving").toBool();
  }));
  // The expense table has the same months but its own scroller, which stays at its start.
  EXPECT_EQ(expense_scroller->property("contentX").toDouble(), 0);
  EXPECT_EQ(FindItem(view_, "IncomeTitle")->mapToScene({}).x(), title_x);
  EXPECT_EQ(FindItem(view_, "Totals")->mapToScene({}).x(), totals_x);
  EXPECT_TRUE(screen_.Filtered.empty()) << "a drag is not a click";
}

TEST_F(IncomeExpenseViewTest, AFailedLoadShowsItsMessageAboveTheTotalsWhichKeepTheirValues) {
  Show();
  LoadRange(QDate(2026, 1, 1), QDate(2026, 2, 28));
  // Set after a good load, so that there are values on the screen which the failed load could
  // wrongly clear.
  prices_->failure = QStringLiteral("The prices file cannot be read");
  WaitFor(vm_.LoadAsync());
  DrainEvents();
  ASSERT_TRUE(Visible("ErrorStrip"));
  EXPECT_EQ(TextOf(FindItem(view_, "ErrorText")), "The prices file cannot be read");
  EXPECT_EQ(FindItem(view_, "ErrorText")->property("color").value<QColor>(),
            theme_.ContentOnColor());
  EXPECT_LT(FindItem(view_, "ErrorStrip")->mapToScene({}).y(),
            FindItem(view_, "Totals")->mapToScene({}).y());
  EXPECT_EQ(TextOf(Amount("IncomeCard")), "$300.00");
  EXPECT_EQ(CellText("IncomeGrid", 1, 0), "Employer");
}

TEST_F(IncomeExpenseViewTest, WhileLoadingTheBarRunsAcrossTheTopOfTheSections) {
  Show();
  LoadRange(QDate(2026, 1, 1), QDate(2026, 2, 28));
  // Has to be set before the load starts, so that the load stops at the price source and the view
  // can be examined while it is still running.
  prices_->held = true;
  // The task is kept in a variable because the test goes on while it is pending and awaits it
  // further down.
  QCoro::Task<> load = vm_.LoadAsync();
  ASSERT_TRUE(WaitUntil([&] { return prices_->waiting; }));
  DrainEvents();
  QQuickItem* bar = FindItem(view_, "LoadingBar");
  EXPECT_TRUE(bar->isVisible());
  EXPECT_DOUBLE_EQ(bar->mapToScene({}).y(), FindItem(view_, "Sections")->mapToScene({}).y());
  EXPECT_EQ(bar->width(), view_->width());
  // Lets the held price request continue. Awaiting the load afterwards makes sure that the bar is
  // checked again only when the work is done.
  prices_->gate.start(0);
  WaitFor(std::move(load));
  DrainEvents();
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(IncomeExpenseViewTest, TheReportsHubShowsTheWideViewOnTheDesktopAndThePhoneViewOnAPhone) {
  ASSERT_TRUE(screen_.Load(kJournal));
  // The fixture owns the report; the hub only shares it.
  hub_ = std::make_unique<HubWithReport>(
      3, std::shared_ptr<IncomeExpenseViewModel>(&vm_, [](IncomeExpenseViewModel*) {}));
  struct Case {
    bool phone;
    const char* view;
  };
  // The hub is given the same report both times. The phone flag alone decides which of the two
  // views it creates.
  for (const Case& c : {Case{false, "IncomeExpenseView"}, Case{true, "MobileIncomeExpenseView"}}) {
    SCOPED_TRACE(c.view);
    hub_->phone = c.phone;
    auto* hub_view =
        qobject_cast<QQuickItem*>(LoadView(QStringLiteral("ReflectView"), hub_->hub.get()));
    ASSERT_NE(hub_view, nullptr);
    QQuickItem* shown = HubWithReport::Choose(hub_view, QStringLiteral("Income vs Expense"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName(), c.view);
  }
}

}  // namespace income_expense_view_test
}  // namespace quintavel::testing
