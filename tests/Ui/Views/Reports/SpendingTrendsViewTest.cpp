/*
 * Loads the SpendingTrendsView QML over a view model fed from a short text journal and checks what
 * it displays: card totals, chart geometry, table rows and the chart's height at different widths.
 * The fixture swaps the static currency formatters for its own while a test lives and puts the old
 * ones back afterwards. Each test starts with Show, which fills the view model first, then loads
 * the view and leaves view_ and chart_ set for the other helpers. Geometry is read only after a
 * layout pass, since a change of size or visibility takes effect with the next frame.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Charts/CartesianChartControl.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"

namespace quintavel::testing {
namespace spending_trends_view_test {

// Takes whole units only: 300 becomes "$300.00" because ".00" is appended as text. The closing
// blank line ends the entry, so results can be joined with + into one journal.
QByteArray Spend(const char* date, const char* account, int amount) {
  return QByteArray(date) + " Shop\n    " + account + "    $" + QByteArray::number(amount) +
         ".00\n    Assets:Bank\n\n";
}

// January to March 2026: 300, nothing, then 600 (an average month of 300).
const QByteArray kThreeMonths = Spend("2026-01-10", "Expenses:Food", 300) +
                                Spend("2026-03-05", "Expenses:Food", 200) +
                                Spend("2026-03-06", "Expenses:Rent", 400);

class SpendingTrendsViewTest : public QmlViewTest {
 protected:
  // The converters keep their formatter in static state, so the old ones must be read before the
  // new one is set.
  SpendingTrendsViewTest() {
    saved_format_ = CurrencyFormatConverter::Formatter();
    saved_signed_ = CurrencySignedConverter::Formatter();
    CurrencyFormatConverter::SetFormatter(formatter_);
    CurrencySignedConverter::SetFormatter(formatter_);
  }
  // GoogleTest destroys the fixture after TearDown, so the formatters are put back once the view
  // model is gone.
  ~SpendingTrendsViewTest() override {
    CurrencyFormatConverter::SetFormatter(saved_format_);
    CurrencySignedConverter::SetFormatter(saved_signed_);
  }

  // ASSERT macros need a void function, so the results are handed over through view_ and chart_
  // rather than returned.
  void Show(const QByteArray& journal) {
    ASSERT_TRUE(screen_.Load(journal));
    vm_ = std::make_unique<SpendingTrendsViewModel>(screen_.Records(), screen_.Accounts(),
                                                    screen_.Currency(), screen_.Clock());
    // The range spans three whole months, so the empty February still counts in the average: 900 /
    // 3 = 300.
    ReportScreenJournal::SetRange(*vm_->FilterBar(), QDate(2026, 1, 1), QDate(2026, 3, 31));
    WaitFor(vm_->LoadAsync());
    // Loading the view waits for this flag too, so that the view starts from finished figures.
    ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SpendingTrendsView"), vm_.get()));
    ASSERT_NE(view_, nullptr);
    Layout();
    chart_ = qobject_cast<CartesianChartControl*>(FindItem(view_, "SpendingTrendsChart"));
    ASSERT_NE(chart_, nullptr);
  }
  // Lets the layouts catch up with what just changed: they are polished for the next frame.
  void Layout() {
    // Grabbing renders a frame at once, which runs the pending polish; the events left over are
    // then handled.
    Window().grabWindow();
    DrainEvents();
  }
  // The base class goes first: the view was given vm_ as a raw pointer, so the view model has to
  // outlast that step.
  void TearDown() override {
    QmlViewTest::TearDown();
    vm_.reset();
  }
  // Lays out after each change, so two calls in a row are seen by the view as two separate widths.
  void SetWidth(double width) {
    view_->setWidth(width);
    Layout();
  }
  // Both cards hold an item called "TotalAmount", so the search has to start from the card and not
  // from the view.
  QQuickItem* Amount(const char* card) { return FindItem(FindItem(view_, card), "TotalAmount"); }

  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<ICurrencyFormatter> saved_format_;
  std::shared_ptr<ICurrencyFormatter> saved_signed_;
  ReportScreenJournal screen_;
  std::unique_ptr<SpendingTrendsViewModel> vm_;
  // This and chart_ stay null until Show has run.
  QQuickItem* view_ = nullptr;
  CartesianChartControl* chart_ = nullptr;
  const Theme theme_;
};

TEST_F(SpendingTrendsViewTest, BothTotalsAreInTheExpenseColourAndTheChartStacksTheMonths) {
  Show(kThreeMonths);
  EXPECT_EQ(Amount("AverageCard")->property("text").toString(), "$300.00");
  EXPECT_EQ(Amount("TotalSpendingCard")->property("text").toString(), "$900.00");
  EXPECT_EQ(Amount("AverageCard")->property("color").value<QColor>(), theme_.DestructiveLight());
  EXPECT_EQ(Amount("TotalSpendingCard")->property("color").value<QColor>(),
            theme_.DestructiveLight());

  // March stacks Food (200) on Rent (400); the total line's point sits on top of the stack.
  ASSERT_EQ(chart_->SeriesList().size(), 3u);
  // Points count months from 0, so point 2 is March.
  std::vector<CartesianChartControl::Bar> march;
  for (const CartesianChartControl::Bar& bar : chart_->Bars()) {
    if (bar.Point == 2) march.push_back(bar);
  }
  // The total is a series but draws no bar, which leaves Food and Rent.
  ASSERT_EQ(march.size(), 2u);
  // y grows downwards, so the top of Food meeting the bottom of Rent means that Rent lies above
  // Food.
  EXPECT_NEAR(march[0].Rect.top(), march[1].Rect.bottom(), 0.01);
  // Heights are in proportion to the amounts: 400 is twice 200.
  EXPECT_NEAR(march[1].Rect.height(), 2 * march[0].Rect.height(), 0.01);
  // The first argument is the series and the second the month: series 2 is the total, whose March
  // value of 200 + 400 = 600 is the height of the whole stack.
  EXPECT_NEAR(chart_->PointAt(2, 2).y(), march[1].Rect.top(), 0.01);

  // Hovering a month lists its parts; the total line is not hoverable.
  const QPointF at = chart_->mapToScene(QPointF(march[0].Rect.center()));
  // Starting in the corner makes the next move a real change of position that enters the chart.
  QTest::mouseMove(&Window(), QPoint(1, 1));
  QTest::mouseMove(&Window(), at.toPoint());
  ASSERT_TRUE(WaitUntil([&] { return chart_->HoveredIndex() == 2; }));
  // Shares are of the month's own total: 200 / 600 = 33.3% and 400 / 600 = 66.7%.
  EXPECT_EQ(chart_->ToolTipText(), "Mar 26\nFood: $200.00 (33.3%)\nRent: $400.00 (66.7%)");
}

TEST_F(SpendingTrendsViewTest, TheTableShowsEachMonthAgainstTheAverageWithItsSign) {
  Show(kThreeMonths);
  QQuickItem* table = FindItem(view_, "TrendsTable");
  EXPECT_FALSE(table->isVisible());
  Click(FindItem(FindItem(view_, "FilterBar"), "TableViewBox"));
  Layout();
  ASSERT_TRUE(table->isVisible());
  EXPECT_FALSE(chart_->isVisible());
  // The hidden chart takes no room.
  QQuickItem* totals = FindItem(view_, "Totals");
  EXPECT_NEAR(table->mapToScene(QPointF()).y(),
              totals->mapToScene(QPointF(0, totals->height())).y() + 8, 0.5);

  QList<QQuickItem*> rows = FindItems(table, "TableRow");
  // The rows are ordered by their place on screen, so the comparison does not depend on the order
  // in which the item tree is searched.
  std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
  ASSERT_EQ(rows.size(), 3);
  // The last column is the month less the average of 300: February gives 0 - 300, written with the
  // minus after the dollar sign, and March 600 - 300, written without a plus.
  const QStringList expected[] = {{"Jan 2026", "$300.00", "$0.00"},
                                  {"Feb 2026", "$0.00", "$-300.00"},
                                  {"Mar 2026", "$600.00", "$300.00"}};
  for (int i = 0; i < 3; ++i) {
    QStringList texts;
    for (QQuickItem* cell : FindItems(rows[i], "TableCell")) {
      texts << cell->property("text").toString();
    }
    EXPECT_EQ(texts, expected[i]);
  }
  // The month column fits its longest text.
  QQuickItem* month_cell = FindItems(rows[0], "TableCell").first();
  // The implicit width is what the text needs, so a narrower cell would cut it; the next check
  // makes sure the column is not simply a third of the table.
  EXPECT_GE(month_cell->width(), month_cell->property("implicitWidth").toDouble());
  EXPECT_LT(month_cell->width(), table->width() / 3);

  PressKey(Window(), Qt::Key_Space);  // the switch keeps the focus after the click
  EXPECT_TRUE(chart_->isVisible());
  EXPECT_FALSE(table->isVisible());
}

// The view ignores a change of width of 1 or less since the last one it acted on, so the height at
// exactly 600 depends on where the width came from.
TEST_F(SpendingTrendsViewTest, TheChartIs180HighBelowAWidthOf600And250FromIt) {
  Show(kThreeMonths);
  SetWidth(599);
  EXPECT_EQ(chart_->height(), 180);
  SetWidth(600);  // moved by exactly 1
  EXPECT_EQ(chart_->height(), 180);
  SetWidth(601);  // 2 from the width last handled
  EXPECT_EQ(chart_->height(), 250);
  SetWidth(800);
  // From 800 the step is 200, so 600 is acted on this time and, not being below the limit, gives
  // 250.
  SetWidth(600);
  EXPECT_EQ(chart_->height(), 250);
}

TEST_F(SpendingTrendsViewTest, TheWhiteTotalLineStaysVisibleOnALightSurface) {
  Show(kThreeMonths);
  // The view hands the chart the theme's primary text colour, dark in the light themes.
  EXPECT_EQ(chart_->LightBackgroundStroke(), theme_.ContentPrimary());
  // A fixed dark colour keeps the lightness check below independent of the theme in use.
  chart_->setProperty("lightBackgroundStroke", QColor(0x11, 0x18, 0x27));
  const QPointF point = chart_->PointAt(2, 0);  // January's total
  // Paints the chart off screen with the given background property; the image itself stays
  // transparent, so what is read is what the chart drew.
  const auto pixel_at_point = [&](const QColor& background) {
    chart_->setProperty("background", background);
    // One image pixel per chart unit, so that the coordinates from PointAt can be used as pixel
    // positions.
    QImage image(static_cast<int>(chart_->width()), static_cast<int>(chart_->height()),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    chart_->paint(&painter);
    painter.end();
    // On the point's outline, which is drawn in the line's colour.
    return image.pixelColor(QPoint(qRound(point.x()), qRound(point.y() - 2)));
  };
  const QColor on_dark = pixel_at_point(QColor(0x1E, 0x1E, 0x1E));
  const QColor on_light = pixel_at_point(QColor(0xF7, 0xF9, 0xFC));
  // Lightness runs from 0 to 1. White is 1, while the dark stroke set above is about 0.11, so the
  // two limits leave room for smoothing at the edges.
  EXPECT_GT(on_dark.lightnessF(), 0.7);
  EXPECT_LT(on_light.lightnessF(), 0.5);
}

}  // namespace spending_trends_view_test
}  // namespace quintavel::testing
