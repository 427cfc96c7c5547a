/*
 * Shows CashFlowView over a real report model and checks its totals, its Sankey diagram, the
 * switch to a compact layout, and its error and loading states. CashFlowScreen supplies the model,
 * the journal and a price source that a test can make fail or hold back. A test first calls
 * Show(), which loads the journal, waits for the model and finds the chart; later loads are
 * started on the model directly while the view stays open. Expected colours are read from a Theme
 * object, not written out as values.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Charts/SankeyDiagramControl.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/CashFlowScreen.h"
#include "Ui/Themes/Theme.h"

namespace quintavel::testing {
namespace {

class CashFlowViewTest : public QmlViewTest {
 protected:
  CashFlowViewModel& Vm() { return *screen_.vm; }

  // Loads `journal` into the report, then shows the view at the window's width.
  void Show(const char* journal = kCashFlowJournal) {
    // The order matters: the model reads the journal when it loads, and the view opens on a model
    // that is already filled. Each call replaces view_ and chart_, so pointers to items of an
    // earlier view should not be kept across it.
    ASSERT_TRUE(screen_.journal.Load(journal));
    WaitFor(Vm().LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("CashFlowView"), &Vm()));
    ASSERT_NE(view_, nullptr);
    chart_ = qobject_cast<SankeyDiagramControl*>(FindItem(view_, "SankeyChart"));
    ASSERT_NE(chart_, nullptr);
  }
  // Resizes the view item, not the window, then lets the layout settle so that the caller can read
  // the outcome at once.
  void SetWidth(double width) {
    view_->setWidth(width);
    DrainEvents();
  }
  // The cards name their amount alike, so the card is looked up first and the amount within it.
  QQuickItem* Amount(const char* card) { return FindItem(FindItem(view_, card), "TotalAmount"); }
  QString AmountText(const char* card) { return Amount(card)->property("text").toString(); }
  QColor AmountColor(const char* card) { return Amount(card)->property("color").value<QColor>(); }
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }

  CashFlowScreen screen_;
  QQuickItem* view_ = nullptr;
  SankeyDiagramControl* chart_ = nullptr;
  const Theme theme_;
};

TEST_F(CashFlowViewTest, ShowsTheTotalsAndTheDiagramOfTheReport) {
  Show();
  EXPECT_EQ(AmountText("IncomeCard"), "$1,200.00");
  EXPECT_EQ(AmountText("ExpensesCard"), "$900.00");
  EXPECT_EQ(AmountText("NetCard"), "$300.00");
  EXPECT_EQ(AmountColor("IncomeCard"), theme_.Positive());
  EXPECT_EQ(AmountColor("ExpensesCard"), theme_.DestructiveLight());
  EXPECT_EQ(AmountColor("NetCard"), theme_.Positive());
  QStringList labels;
  for (QQuickItem* label : FindItems(view_, "TotalLabel"))
    labels << label->property("text").toString();
  EXPECT_EQ(labels, QStringList({"Income", "Expenses", "Net"}));
  // The chart must hold exactly the model's data; the drawn bands are checked separately below.
  EXPECT_EQ(chart_->Nodes(), Vm().SankeyNodes());
  EXPECT_EQ(chart_->Links(), Vm().SankeyLinks());
  EXPECT_FALSE(Visible("ErrorStrip"));
  EXPECT_FALSE(Visible("LoadingBar"));
  EXPECT_NE(FindItem(view_, "FilterBar"), nullptr);

  ASSERT_FALSE(chart_->Bands().empty());
  const PositionedLink& band = chart_->Bands()[0].Link;
  // Band positions leave out the chart's margins, so these are added back. The point lies 4 in
  // from the band's left end and halfway down its thickness: a band at SourceY 40 and 20 thick is
  // hit at 50 plus the vertical margin. It is mapped to the scene because mouseMove takes window
  // coordinates.
  const QPointF inside = chart_->mapToScene(
      QPointF(chart_->LabelMargin() + band.SourceX + 4,
              band.SourceY + SankeyDiagramControl::kVerticalMargin + band.Thickness / 2));
  // From outside the diagram straight onto a band: one move shows its flow.
  QTest::mouseMove(&Window(), QPoint(2, 2));
  QTest::mouseMove(&Window(), inside.toPoint());
  // Hovering is reported through the event loop, so it is waited for. Index 0 is the band aimed at
  // above.
  EXPECT_TRUE(WaitUntil([&] { return chart_->HoveredLinkIndex() == 0; }));
  EXPECT_FALSE(chart_->ToolTipText().isEmpty());
}

// Income less expenses: 100 - 250 gives $-150.00, with the sign after the dollar, and 100 - 100
// gives $0.00. Zero takes the positive colour, so only a net below zero is destructive.
TEST_F(CashFlowViewTest, ALossIsSignedInTheDestructiveColourAndNothingLeftOverIsPositive) {
  struct Case {
    const char* journal;
    const char* net;
    bool destructive;
  };
  const Case cases[] = {
      {"2026-05-01 Employer\n    Assets:Bank    $100.00\n    Income:Salary\n\n"
       "2026-05-02 Landlord\n    Expenses:Home:Rent    $250.00\n    Assets:Bank\n",
       "$-150.00", true},
      {"2026-05-01 Employer\n    Assets:Bank    $100.00\n    Income:Salary\n\n"
       "2026-05-02 Landlord\n    Expenses:Home:Rent    $100.00\n    Assets:Bank\n",
       "$0.00", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.net);
    Show(row.journal);
    EXPECT_EQ(AmountText("NetCard"), row.net);
    EXPECT_EQ(AmountColor("NetCard"),
              row.destructive ? theme_.DestructiveLight() : theme_.Positive());
  }
}

TEST_F(CashFlowViewTest, BelowAWidthOf600TheDiagramIsCompactAndUnlabelled) {
  Show();
  EXPECT_TRUE(chart_->ShowLabels());
  EXPECT_FALSE(Vm().IsCompactLayout());

  // The limit itself counts as wide: 599 is compact and 600 is not. That step is exactly 1, just
  // enough to be acted on.
  SetWidth(599);
  EXPECT_FALSE(chart_->ShowLabels());
  EXPECT_TRUE(Vm().IsCompactLayout());
  SetWidth(600);
  EXPECT_TRUE(chart_->ShowLabels());
  EXPECT_FALSE(Vm().IsCompactLayout());

  // A move of less than 1 changes nothing.
  SetWidth(590);
  // The change is measured from the last width acted on, not from the previous one. 590 to 599.5
  // is acted on and stays compact; 600.2 is only 0.7 further and is ignored, although it is past
  // the limit. 601 is 1.5 from 599.5, so it switches, while from 600.2 it would be only 0.8.
  SetWidth(599.5);
  EXPECT_FALSE(chart_->ShowLabels());
  SetWidth(600.2);
  EXPECT_FALSE(chart_->ShowLabels());
  EXPECT_TRUE(Vm().IsCompactLayout());
  SetWidth(601);
  EXPECT_TRUE(chart_->ShowLabels());
  EXPECT_FALSE(Vm().IsCompactLayout());
}

TEST_F(CashFlowViewTest, AFailedLoadShowsItsMessageAboveTheTotalsAndKeepsTheFigures) {
  Show();
  QQuickItem* strip = FindItem(view_, "ErrorStrip");
  EXPECT_FALSE(strip->isVisible());
  // A lambda, so that the position is read afresh at each call and not fixed before the layout
  // changes.
  const auto totals_top = [&] { return FindItem(view_, "Totals")->mapToScene(QPointF()).y(); };
  const double filter_bottom = FindItem(view_, "FilterBar")->height();
  EXPECT_EQ(totals_top(), filter_bottom + 8) << "the hidden strip takes no space";
  // Set after Show(), whose own load has to succeed to give the figures that must survive the
  // failed one.
  screen_.prices->failure = QStringLiteral("The prices file cannot be read");
  WaitFor(Vm().LoadAsync());
  DrainEvents();
  ASSERT_EQ(Vm().ErrorMessage(), "The prices file cannot be read");
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(FindItem(view_, "ErrorText")->property("text").toString(), Vm().ErrorMessage());
  EXPECT_EQ(FindItem(view_, "ErrorText")->property("color").value<QColor>(),
            theme_.ContentOnColor());
  EXPECT_EQ(strip->property("color").value<QColor>(), theme_.Destructive());
  EXPECT_LT(strip->mapToScene(QPointF()).y(), FindItem(view_, "Totals")->mapToScene(QPointF()).y());
  EXPECT_EQ(AmountText("IncomeCard"), "$1,200.00");
}

TEST_F(CashFlowViewTest, WhileLoadingTheBarRunsOverTheTopOfTheDiagram) {
  Show();
  // Makes the next load stop at the prices, so that the loading state lasts long enough to be
  // looked at.
  screen_.prices->held = true;
  // Not waited for here: the load cannot end until the gate opens. The task is kept so that it can
  // be finished below.
  QCoro::Task<> load = Vm().LoadAsync();
  // Once the price source reports that it is waiting, the load is certain to be under way.
  ASSERT_TRUE(WaitUntil([&] { return screen_.prices->waiting; }));
  DrainEvents();
  EXPECT_TRUE(Visible("LoadingBar"));
  EXPECT_EQ(AmountText("IncomeCard"), "$1,200.00") << "the figures stay while loading";
  EXPECT_FALSE(chart_->Nodes().isEmpty());
  // Has to come before the wait on the task, which would otherwise never end. The task is moved
  // because it cannot be copied.
  screen_.prices->gate.start(0);
  WaitFor(std::move(load));
  DrainEvents();
  EXPECT_FALSE(Visible("LoadingBar"));
  // y() is relative to the bar's parent item and can be read while the bar is hidden.
  EXPECT_EQ(FindItem(view_, "LoadingBar")->y(), 0);
}

}  // namespace
}  // namespace quintavel::testing
