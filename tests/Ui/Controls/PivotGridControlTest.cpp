#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWheelEvent>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/PivotGridModel.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"

namespace quintavel::testing {
namespace pivot_grid_control_test {

using ::testing::ElementsAre;

// Food's two categories and Home's one across three months, and Rent in January only.
constexpr char kJournal[] =
    "2026-01-10 Grocer\n"
    "    Expenses:Food:Groceries    $200.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-01-31 Landlord\n"
    "    Expenses:Rent    $150.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-03 Diner\n"
    "    Expenses:Food:Dining    $300.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-03-15 Hardware store\n"
    "    Expenses:Food:Groceries    $30.00\n"
    "    Expenses:Home:Tools    $700.00\n"
    "    Assets:Bank\n";

class PivotGridControlTest : public QmlViewTest {
 protected:
  PivotGridControlTest() : saved_formatter_(CurrencyFormatConverter::Formatter()) {
    CurrencyFormatConverter::SetFormatter(std::make_shared<CurrencyFormatter>());
    EXPECT_TRUE(screen_.Load(kJournal));
  }
  ~PivotGridControlTest() override { CurrencyFormatConverter::SetFormatter(saved_formatter_); }

  // The first quarter of 2026, loaded.
  void Reload() {
    ReportScreenJournal::SetRange(*vm_.FilterBar(), QDate(2026, 1, 1), QDate(2026, 3, 31));
    WaitFor(vm_.LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return !vm_.IsLoading(); }));
    DrainEvents();
  }
  QObject* Show() {
    view_ = LoadViewFromUrl(ControlFixture("PivotGridHost.qml"), &vm_);
    EXPECT_NE(view_, nullptr);
    model_ = view_->findChild<PivotGridModel*>();
    EXPECT_NE(model_, nullptr);
    return view_;
  }
  QQuickItem* CellAt(int line, int column) {
    const QByteArray name =
        "PivotCell_" + QByteArray::number(line) + "_" + QByteArray::number(column);
    // In the item tree only: the cells of an earlier build stay QObject children until deleted.
    const QList<QQuickItem*> found = FindItems(view_, name.constData());
    EXPECT_EQ(found.size(), 1) << name.constData();
    return found.isEmpty() ? nullptr : found.first();
  }
  QString Text(int line, int column) {
    QQuickItem* cell = CellAt(line, column);
    if (cell == nullptr) return {};
    auto* text = cell->findChild<QQuickItem*>(QStringLiteral("CellText"));
    return text != nullptr ? text->property("text").toString() : QString();
  }
  // The label column from the first line to the total line.
  QStringList LineLabels() {
    QStringList labels;
    for (int line = 1; line < model_->GridRows().size(); ++line) labels.append(Text(line, 0));
    return labels;
  }
  // Waits until the label column shows `expected` (a click is handled right after its delivery,
  // and a rebuild it causes after that).
  QStringList LinesBecome(const QStringList& expected) {
    WaitUntil([&] { return LineLabels() == expected; }, std::chrono::seconds(5));
    return LineLabels();
  }
  QString TextBecomes(int line, int column, const QString& expected) {
    WaitUntil([&] { return Text(line, column) == expected; }, std::chrono::seconds(5));
    return Text(line, column);
  }

  // Drags the grid sideways with the mouse until `column`'s cells are in view.
  void ScrollTo(int column) {
    auto* scroller = FindItem(view_, "PivotScroller");
    const double right = 200 + column * 80;
    for (int attempt = 0;
         attempt < 5 && scroller->property("contentX").toDouble() + scroller->width() < right;
         ++attempt) {
      const QPointF start = scroller->mapToScene(QPointF(scroller->width() - 10, 10));
      QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, start.toPoint());
      for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(&Window(), (start - QPointF(step * 20, 0)).toPoint());
        DrainEvents();
      }
      QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier,
                          (start - QPointF(200, 0)).toPoint());
      ASSERT_TRUE(WaitUntil([&] { return !scroller->property("moving").toBool(); }));
    }
  }

  std::shared_ptr<ICurrencyFormatter> saved_formatter_;
  ReportScreenJournal screen_;
  IncomeExpenseViewModel vm_{screen_.Records(), screen_.Accounts(), screen_.Bus(),
                             screen_.Currency(), screen_.Clock()};
  QObject* view_ = nullptr;
  PivotGridModel* model_ = nullptr;
};

TEST_F(PivotGridControlTest, WithoutMonthsTheGridSaysNoData) {
  Show();
  DrainEvents();
  EXPECT_TRUE(FindItem(view_, "NoData")->isVisible());
  EXPECT_FALSE(FindItem(view_, "PivotScroller")->isVisible());
}

TEST_F(PivotGridControlTest, ALoadRebuildsTheGridOnceWithHeadersLinesAndTotal) {
  Show();
  // Setting the range reloads by itself (once for each of its parts, the filter choices loading
  // meanwhile): the grid is counted from a settled screen on.
  Reload();
  QSignalSpy rebuilds(model_, &PivotGridModel::gridRowsChanged);
  WaitFor(vm_.LoadAsync());
  ASSERT_TRUE(WaitUntil([&] { return !vm_.IsLoading(); }));
  DrainEvents();
  EXPECT_EQ(rebuilds.count(), 1);
  EXPECT_FALSE(FindItem(view_, "NoData")->isVisible());
  EXPECT_EQ(Text(0, 1), "Jan 26");
  EXPECT_EQ(Text(0, 4), "Total");
  EXPECT_THAT(LineLabels(), ElementsAre("▶ Home", "▶ Food", "▶ Rent", "Total Expenses"));
  EXPECT_EQ(Text(2, 1), "$200.00");
  EXPECT_EQ(Text(2, 4), "$530.00");
  // Four columns do not fit 300 pixels: the grid scrolls sideways on its own.
  auto* scroller = FindItem(view_, "PivotScroller");
  EXPECT_GT(scroller->property("contentWidth").toDouble(), scroller->width());
  ScrollTo(4);
  EXPECT_GT(scroller->property("contentX").toDouble(), 0);
}

TEST_F(PivotGridControlTest, MonthHeadersSortLargestFirstThenSmallestAndGroupsKeepTheirLines) {
  Show();
  Reload();
  // Open Food: its categories come right under it.
  Click(CellAt(2, 0));
  EXPECT_EQ(LinesBecome({"▶ Home", "▼ Food", "  Food:Dining", "  Food:Groceries", "▶ Rent",
                         "Total Expenses"}),
            (QStringList{"▶ Home", "▼ Food", "  Food:Dining", "  Food:Groceries", "▶ Rent",
                         "Total Expenses"}));

  Click(CellAt(0, 1));
  EXPECT_EQ(TextBecomes(0, 1, "Jan 26 ▼"), "Jan 26 ▼");
  EXPECT_THAT(LineLabels(), ElementsAre("▼ Food", "  Food:Groceries", "  Food:Dining", "▶ Rent",
                                        "▶ Home", "Total Expenses"));
  Click(CellAt(0, 1));
  EXPECT_EQ(TextBecomes(0, 1, "Jan 26 ▲"), "Jan 26 ▲");
  EXPECT_THAT(LineLabels(), ElementsAre("▶ Home", "▶ Rent", "▼ Food", "  Food:Dining",
                                        "  Food:Groceries", "Total Expenses"));

  // The label header sorts A to Z first and shows the arrow alone.
  Click(CellAt(0, 0));
  EXPECT_EQ(TextBecomes(0, 0, "▲"), "▲");
  EXPECT_EQ(Text(0, 1), "Jan 26");
  EXPECT_THAT(LineLabels(), ElementsAre("▼ Food", "  Food:Dining", "  Food:Groceries", "▶ Home",
                                        "▶ Rent", "Total Expenses"));
  // Closing a group keeps the sort; a reload clears it.
  Click(CellAt(1, 0));
  EXPECT_EQ(LinesBecome({"▶ Food", "▶ Home", "▶ Rent", "Total Expenses"}),
            (QStringList{"▶ Food", "▶ Home", "▶ Rent", "Total Expenses"}));
  EXPECT_EQ(Text(0, 0), "▲");
  Reload();
  EXPECT_EQ(Text(0, 0), "");
  EXPECT_THAT(LineLabels(), ElementsAre("▶ Home", "▶ Food", "▶ Rent", "Total Expenses"));
}

TEST_F(PivotGridControlTest, AmountsAndLabelsRunTheCommandWithTheirMonth) {
  Show();
  Reload();
  // Rent's March amount: the third month.
  ScrollTo(3);
  Click(CellAt(3, 3));
  ASSERT_TRUE(WaitUntil([&] { return screen_.Filtered.size() == 1; }));
  EXPECT_EQ(screen_.Filtered[0].StartDate, QDate(2026, 3, 1));
  EXPECT_EQ(screen_.Filtered[0].EndDate, QDate(2026, 3, 31));
  EXPECT_EQ(*screen_.Filtered[0].CategoryDisplayNames, QStringList{"Rent"});

  // Rent's total: all dates.
  ScrollTo(4);
  Click(CellAt(3, 4));
  ASSERT_TRUE(WaitUntil([&] { return screen_.Filtered.size() == 2; }));
  EXPECT_EQ(screen_.Filtered[1].StartDate, std::nullopt);
  EXPECT_EQ(screen_.Filtered[1].EndDate, std::nullopt);

  // The total line does nothing.
  Click(CellAt(4, 4));
  DrainEvents();
  EXPECT_EQ(screen_.Filtered.size(), 2u);
}

TEST_F(PivotGridControlTest, AnEmptyPeriodShowsTheHeadersAndATotalLineOfZeros) {
  Show();
  ReportScreenJournal::SetRange(*vm_.FilterBar(), QDate(2026, 5, 1), QDate(2026, 5, 31));
  WaitFor(vm_.LoadAsync());
  ASSERT_TRUE(WaitUntil([&] { return !vm_.IsLoading(); }));
  DrainEvents();
  EXPECT_EQ(Text(0, 1), "May 26");
  EXPECT_THAT(LineLabels(), ElementsAre("Total Expenses"));
  EXPECT_EQ(Text(1, 1), "$0.00");
  EXPECT_EQ(Text(1, 2), "$0.00");
}

TEST(PivotGridSortTest, ChildLinesBeforeAnyGroupAreLeftOutAndMissingMonthsSortAsZero) {
  PivotRowViewModel orphan(QStringLiteral("Orphan"), {Decimal(5)}, Decimal(5), 1);
  PivotRowViewModel short_line(QStringLiteral("Short"), {}, Decimal(1), 0);
  PivotRowViewModel negative(QStringLiteral("Negative"), {Decimal(-3)}, Decimal(-3), 0);
  PivotRowViewModel child(QStringLiteral("Child"), {Decimal(2)}, Decimal(2), 1);
  const std::vector<PivotRowViewModel*> sorted =
      PivotGridModel::SortRows({&orphan, &short_line, &negative, &child}, 1, 1, true);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0], &negative);
  EXPECT_EQ(sorted[1], &child);
  EXPECT_EQ(sorted[2], &short_line);
}

}  // namespace pivot_grid_control_test
}  // namespace quintavel::testing
