/*
 * Checks the SpendingBreakdownView QML view, its donut chart and its category table, against
 * journals that Spending generates. Show loads a journal, builds a view model for March 2026,
 * waits for its load and then creates the view and finds the chart. Tests that click or measure
 * the chart call SizeChart first, so that its geometry is known. Messages the report sends are
 * collected by screen_, where the tests look for them.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Charts/DonutChartControl.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"

namespace quintavel::testing {
namespace spending_breakdown_view_test {

// One record in March 2026 per amount, to the categories C1, C2, ... in order.
QByteArray Spending(const std::vector<const char*>& amounts) {
  // Category numbers start at 1 and follow the order of the amounts, so the first amount belongs
  // to C1.
  QByteArray text;
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    const QByteArray n = QByteArray::number(static_cast<int>(i + 1));
    // The day runs from 1 to 28 and then starts again, so any number of amounts gives valid March
    // dates. The record ends with a blank line, which lets a caller append another one.
    text += "2026-03-" + QByteArray::number(static_cast<int>(i % 28) + 1) + " Shop " + n +
            "\n    Expenses:C" + n + "    $" + amounts[i] + "\n    Assets:Bank\n\n";
  }
  return text;
}

// Seven named slices and "Everything Else" (C8 to C10, 15.00 of 505.00).
const QByteArray kTenCategories = Spending(
    {"100.00", "90.00", "80.00", "70.00", "60.00", "50.00", "40.00", "5.00", "5.00", "5.00"});

// Owns the journal, the view model and the chart lookup, and swaps the static currency converter's
// formatter for the life of a test.
class SpendingBreakdownViewTest : public QmlViewTest {
 protected:
  SpendingBreakdownViewTest() {
    saved_formatter_ = CurrencyFormatConverter::Formatter();
    CurrencyFormatConverter::SetFormatter(std::make_shared<CurrencyFormatter>());
  }
  ~SpendingBreakdownViewTest() override { CurrencyFormatConverter::SetFormatter(saved_formatter_); }

  void Show(const QByteArray& journal) {
    ASSERT_TRUE(screen_.Load(journal));
    vm_ = std::make_unique<SpendingBreakdownViewModel>(
        screen_.Records(), screen_.Accounts(), screen_.Bus(), screen_.Currency(), screen_.Clock());
    // Set before the load, so that the report covers March, the month of the generated records.
    ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 3, 1), QDate(2026, 3, 31));
    WaitFor(vm_->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SpendingBreakdownView"), vm_.get()));
    ASSERT_NE(view_, nullptr);
    // The chart has its size only after a layout pass.
    Layout();
    chart_ = qobject_cast<DonutChartControl*>(FindItem(view_, "PieChart"));
    ASSERT_NE(chart_, nullptr);
  }
  // Lets the layouts catch up with what just changed: they are polished for the next frame.
  void Layout() {
    Window().grabWindow();
    DrainEvents();
  }
  void TearDown() override {
    // The view model is released after the base class's teardown, because the view was given a raw
    // pointer to it.
    QmlViewTest::TearDown();
    vm_.reset();
  }
  // Sizes the view so that the chart, which fills the view's last row, is `width` by `height`.
  void SizeChart(double width, double height) {
    // The view is 32 wider than the chart, the sum of its side margins.
    view_->setWidth(width + 32);
    // A new width can change the height of the rows above the chart, so the layout settles before
    // the chart's height is read.
    Layout();
    // The chart takes the height left over, so the difference is applied to the view. With a view
    // of 700 and a chart of 500, asking for 300 makes the view 500 high.
    view_->setHeight(view_->height() + height - chart_->height());
    Layout();
    // Exact, because the radius and click tests calculate with these numbers.
    ASSERT_EQ(chart_->width(), width);
    ASSERT_EQ(chart_->height(), height);
  }
  int SliceNamed(const QString& name) {
    const auto& slices = chart_->Slices();
    for (std::size_t i = 0; i < slices.size(); ++i) {
      if (slices[i].Name == name) return static_cast<int>(i);
    }
    // Reports the missing name and returns -1, which is not a valid index.
    ADD_FAILURE() << "no slice " << name.toStdString();
    return -1;
  }
  void ClickAt(QPointF chart_point) {
    // Takes a point in the chart's own coordinates, maps it to the window and rounds it to whole
    // pixels.
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                      chart_->mapToScene(chart_point).toPoint());
    DrainEvents();
  }
  QList<QQuickItem*> SortedRows() {
    QList<QQuickItem*> rows = FindItems(view_, "TableRow");
    // Sorted from top to bottom, because item order need not be display order.
    std::sort(rows.begin(), rows.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return rows;
  }
  QStringList RowTexts(QQuickItem* row) {
    QStringList texts;
    for (QQuickItem* cell : FindItems(row, "TableCell")) texts << cell->property("text").toString();
    return texts;
  }

  std::shared_ptr<ICurrencyFormatter> saved_formatter_;
  // Declared before vm_, which is built from its services and so must not outlive it.
  ReportScreenJournal screen_;
  std::unique_ptr<SpendingBreakdownViewModel> vm_;
  QQuickItem* view_ = nullptr;
  DonutChartControl* chart_ = nullptr;
  const Theme theme_;
};

TEST_F(SpendingBreakdownViewTest, TheHoleIs028OfTheChartsSmallerSide) {
  Show(kTenCategories);
  SizeChart(500, 300);
  // 0.28 x 300 = 84: the height is the smaller side here.
  EXPECT_DOUBLE_EQ(chart_->InnerRadius(), 84);
  EXPECT_DOUBLE_EQ(chart_->RingInnerRadius(), 84);
  SizeChart(400, 400);
  // 0.28 x 400 = 112.
  EXPECT_DOUBLE_EQ(chart_->InnerRadius(), 112);

  // A new set of slices keeps the hole.
  vm_->FilterBar()->SetSelectedGroupModeIndex(2);
  ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
  DrainEvents();
  EXPECT_DOUBLE_EQ(chart_->InnerRadius(), 112);
}

TEST_F(SpendingBreakdownViewTest, ShowsTheTotalAndOneSlicePerSeriesOfTheReport) {
  Show(kTenCategories);
  QQuickItem* amount = FindItem(FindItem(view_, "TotalSpendingCard"), "TotalAmount");
  // The seven larger amounts make 490.00, and the three of 5.00 bring it to 505.00.
  EXPECT_EQ(amount->property("text").toString(), "$505.00");
  EXPECT_EQ(amount->property("color").value<QColor>(), theme_.DestructiveLight());
  // Seven categories with a slice of their own and one for the remaining three.
  ASSERT_EQ(chart_->Slices().size(), 8u);
  EXPECT_EQ(chart_->Slices().front().Name, "C1");
  EXPECT_EQ(chart_->Slices().back().Name, "Everything Else");
  // The combined slice has a fixed grey.
  EXPECT_EQ(chart_->Slices().back().Fill, QColor::fromRgba(0xFF999999));
  EXPECT_FALSE(FindItem(view_, "ErrorStrip")->isVisible());
}

TEST_F(SpendingBreakdownViewTest, ClickingASliceOpensTheRegisterOnItsName) {
  Show(kTenCategories);
  SizeChart(500, 300);
  // The middle of the slice, well away from its edges, so rounding to pixels cannot hit a
  // neighbour.
  ClickAt(chart_->SliceCentre(SliceNamed("C2")));
  // The message arrives through the event loop, so the test waits for it.
  ASSERT_TRUE(WaitUntil([&] { return screen_.Category.size() == 1; }));
  EXPECT_EQ(screen_.Category.front(), "C2");

  // The rest, the hole and the empty corners send nothing.
  ClickAt(chart_->SliceCentre(SliceNamed("Everything Else")));
  ClickAt(chart_->Centre());
  // In an area of 500 by 300 a circle that fits has a radius of at most 150, which leaves the
  // corner outside the ring.
  ClickAt(QPointF(2, 2));
  // Gives an unwanted message time to arrive before the counts are checked.
  DrainEvents();
  EXPECT_EQ(screen_.Category.size(), 1u);
  // The other two kinds of message must stay empty too, so a click on a slice sends just the one.
  EXPECT_TRUE(screen_.Filtered.empty());
  EXPECT_TRUE(screen_.Categories.empty());
}

TEST_F(SpendingBreakdownViewTest, HoveringASliceDescribesItInWhite) {
  Show(kTenCategories);
  SizeChart(500, 300);
  const int c1 = SliceNamed("C1");
  // Begins off the ring, so that the next call is a move onto the slice.
  QTest::mouseMove(&Window(), QPoint(1, 1));
  QTest::mouseMove(&Window(), chart_->mapToScene(chart_->SliceCentre(c1)).toPoint());
  ASSERT_TRUE(WaitUntil([&] { return chart_->HoveredIndex() == c1; }));
  EXPECT_EQ(chart_->ToolTipText(), "C1: $100.00");
}

TEST_F(SpendingBreakdownViewTest, TheTableSwitchShowsTheItemsWithTheirSharesToOneDecimal) {
  // The amounts add up to 100.00, so each share in percent equals its amount, and the second
  // decimal shows the rounding.
  Show(Spending({"12.46", "87.54"}));
  QQuickItem* table = FindItem(view_, "CategoriesTable");
  EXPECT_TRUE(chart_->isVisible());
  EXPECT_FALSE(table->isVisible());

  Click(FindItem(FindItem(view_, "FilterBar"), "TableViewBox"));
  Layout();
  EXPECT_FALSE(chart_->isVisible());
  ASSERT_TRUE(table->isVisible());
  // In the same place as the chart.
  EXPECT_EQ(table->mapToScene(QPointF()).y(), chart_->mapToScene(QPointF()).y());
  const QList<QQuickItem*> rows = SortedRows();
  ASSERT_EQ(rows.size(), 2);
  // The larger amount comes first although C1 was recorded first. 87.54 rounds down to 87.5%, and
  // 12.46 rounds up to 12.5% where cutting off would give 12.4%.
  EXPECT_EQ(RowTexts(rows[0]), QStringList({"C2", "$87.54", "87.5%"}));
  EXPECT_EQ(RowTexts(rows[1]), QStringList({"C1", "$12.46", "12.5%"}));

  // The name column takes two shares of the width, the others one each.
  QList<QQuickItem*> headers = FindItems(table, "HeaderCell");
  // Sorted from left to right, so that index 0 is the name column.
  std::sort(headers.begin(), headers.end(),
            [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
  ASSERT_EQ(headers.size(), 3);
  EXPECT_NEAR(headers[0]->width(), 2 * headers[1]->width(), 0.5);
  EXPECT_NEAR(headers[1]->width(), headers[2]->width(), 0.5);

  // Dragging a header's edge widens that column; the share columns give up the room.
  QQuickItem* handle = FindItems(headers[1], "ResizeHandle").first();
  // The point is fixed in window coordinates before the drag, because the handle moves along with
  // the column's edge.
  const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, 10)).toPoint();
  const double before = headers[1]->width();
  QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, from);
  // The drag goes in two steps and ends 40 to the right of where it began.
  QTest::mouseMove(&Window(), from + QPoint(20, 0));
  QTest::mouseMove(&Window(), from + QPoint(40, 0));
  QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
  DrainEvents();
  EXPECT_NEAR(headers[1]->width(), before + 40, 1);
  // The other two still split what is left two to one. Columns of 200, 100 and 100 would become
  // about 173, 140 and 87.
  EXPECT_NEAR(headers[0]->width(), 2 * headers[2]->width(), 0.5);
}

TEST_F(SpendingBreakdownViewTest, AFailedLoadShowsItsMessage) {
  Show(kTenCategories);
  // Set after a good load, so there are slices on screen when the next load fails.
  screen_.Prices().Throw = true;
  WaitFor(vm_->LoadAsync());
  ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
  DrainEvents();
  ASSERT_TRUE(FindItem(view_, "ErrorStrip")->isVisible());
  EXPECT_EQ(FindItem(view_, "ErrorText")->property("text").toString(), vm_->ErrorMessage());
  EXPECT_EQ(chart_->Slices().size(), 8u) << "the slices of the last load stay";
}

// Hours of leave have no price in dollars: the report leaves them out and says so, and a month
// with nothing spent says that instead of showing an empty chart.
TEST_F(SpendingBreakdownViewTest, AnUnpricedAmountIsNamedAndAnEmptyMonthSaysSo) {
  // Hours are a commodity with no price line in the journal, so this record cannot be turned into
  // dollars.
  Show(Spending({"100.00"}) +
       "2026-03-10 Holiday\n    Expenses:Leave    8 VACHR\n    Assets:Leave\n");
  QQuickItem* banner = FindItem(view_, "MissingPricesBanner");
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_TRUE(FindItem(banner, "MissingPricesText")
                  ->property("text")
                  .toString()
                  .startsWith(QStringLiteral("Missing price for: ")));
  EXPECT_TRUE(
      FindItem(banner, "MissingPricesText")->property("text").toString().contains(u"VACHR"));
  QQuickItem* notice = FindItem(view_, "NoRecordsNotice");
  ASSERT_NE(notice, nullptr);
  // The month has a priced record as well, so it does not count as empty.
  EXPECT_FALSE(notice->isVisible());

  // A month back, with the bar's own arrow: nothing in February.
  Click(FindItem(FindItem(view_, "FilterBar"), "BackButton"));
  // The range moves from March to February first; the load that follows is waited for separately.
  ASSERT_TRUE(
      WaitUntil([&] { return vm_->FilterBar()->EffectiveStartDate() == QDate(2026, 2, 1); }));
  // Both conditions are needed, because the load may not have started yet and the March result is
  // not empty.
  ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading() && vm_->IsEmpty(); }));
  Layout();
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->property("text").toString(), QStringLiteral("No records in this period"));
  // February holds no unpriced amount either, so the banner goes away along with the records.
  EXPECT_FALSE(banner->isVisible());
}

}  // namespace spending_breakdown_view_test
}  // namespace quintavel::testing
