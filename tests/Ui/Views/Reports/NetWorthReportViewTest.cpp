/*
 * Checks the NetWorthReportView QML view over a real view model: totals, breakdown, price banner,
 * chart, month table and error strip. Show is the entry point for the tests: it loads a journal,
 * builds and loads a view model, then creates the view and finds its chart, leaving vm_, view_ and
 * chart_ pointing at the newest set. Changes to size or visibility need a Layout call before
 * positions are read. View models pile up in vms_ so that earlier views keep theirs until
 * TearDown.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <memory>

#include "Application/Contracts/IPriceFetchService.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Charts/CartesianChartControl.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Reports/BalanceReportFixture.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel::testing {
namespace net_worth_report_view_test {

// Today is 15 December 2026: thirteen month ends from December 2025. Assets 2,150.00 at the
// end, 950.00 at the start.
constexpr char kPlainJournal[] =
    "2025-11-20 Opening\n"
    "    Assets:Bank:Checking    $1000.00\n"
    "    Equity:Opening\n"
    "\n"
    "2025-12-10 Groceries on the card\n"
    "    Expenses:Food    $50.00\n"
    "    Liabilities:CreditCard:Visa\n"
    "\n"
    "2026-03-05 Salary\n"
    "    Assets:Bank:Checking    $2000.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-12-01 Card payment\n"
    "    Liabilities:CreditCard:Visa    $50.00\n"
    "    Assets:Bank:Checking\n";

// Dollars and euros (1.10 at the start, 1.20 at the end) and shares without a price.
constexpr char kValuedJournal[] =
    "P 2025-11-01 EUR 1.10 USD\n"
    "P 2026-12-01 EUR 1.20 USD\n"
    "\n"
    "2025-11-20 Opening\n"
    "    Assets:Bank:Checking    $1000.00\n"
    "    Assets:Bank:Euro    1000.00 EUR\n"
    "    Equity:Opening    $-1000.00\n"
    "    Equity:Opening    -1000.00 EUR\n"
    "\n"
    "2026-02-01 Odd shares\n"
    "    Assets:Broker    10 XYZ\n"
    "    Equity:Opening    -10 XYZ\n";

// Stands in for the price service: it counts the requests and finishes with an empty result, so a
// test can tell that a click reached it.
class CountingPriceFetch final : public IPriceFetchService {
 public:
  int calls = 0;
  QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken) override {
    ++calls;
    co_return PriceFetchResult{};
  }
};

// BalanceReportFixture supplies the journal loading and the services that the view model is built
// from.
class NetWorthReportViewTest : public QmlViewTest, protected BalanceReportFixture {
 protected:
  NetWorthReportViewTest() {
    // The converter's formatter is static, so the current one is kept and put back by the
    // destructor.
    saved_signed_ = CurrencySignedConverter::Formatter();
    CurrencySignedConverter::SetFormatter(formatter_);
  }
  ~NetWorthReportViewTest() override { CurrencySignedConverter::SetFormatter(saved_signed_); }

  // Loads `journal` into a new report (with a price fetcher unless told otherwise) and shows it.
  void Show(const char* journal, bool with_fetch = true) {
    ASSERT_TRUE(Load(journal));
    // An earlier view of the test stays alive, hidden, with its report.
    if (view_ != nullptr) view_->setVisible(false);
    // Kept in a vector because Show can run several times in one test, and each earlier view still
    // holds a raw pointer to its view model.
    vms_.push_back(std::make_unique<NetWorthReportViewModel>(
        records_, accounts_, currency_, with_fetch ? fetch_ : nullptr, bus_, clock_));
    vm_ = vms_.back().get();
    // The load finishes before the view is created, so the view opens on complete figures.
    WaitFor(vm_->LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("NetWorthReportView"), vm_));
    ASSERT_NE(view_, nullptr);
    Layout();
    chart_ = qobject_cast<CartesianChartControl*>(FindItem(view_, "NetWorthChart"));
    ASSERT_NE(chart_, nullptr);
  }
  // Lets the layouts catch up with what just changed: they are polished for the next frame.
  void Layout() {
    // Grabbing the window renders a frame, which forces the pending polish; draining then delivers
    // the events this caused.
    Window().grabWindow();
    DrainEvents();
  }
  void TearDown() override {
    // The base class tears down first, while the view models still exist, because the views were
    // given raw pointers to them.
    QmlViewTest::TearDown();
    vms_.clear();
  }
  void SetWidth(double width) {
    view_->setWidth(width);
    Layout();
  }
  QQuickItem* Amount(const char* card) { return FindItem(FindItem(view_, card), "TotalAmount"); }
  QString AmountText(const char* card) { return Amount(card)->property("text").toString(); }
  QColor AmountColor(const char* card) { return Amount(card)->property("color").value<QColor>(); }
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }
  QStringList RowTexts(int row) {
    QStringList texts;
    // Rows come in item order, which need not be the order on screen, so they are sorted from top
    // to bottom.
    QList<QQuickItem*> rows = FindItems(view_, "TableRow");
    std::sort(rows.begin(), rows.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    // A row past the end gives an empty list, so a comparison fails without reading out of bounds.
    if (row >= rows.size()) return texts;
    for (QQuickItem* cell : FindItems(rows[row], "TableCell")) {
      texts << cell->property("text").toString();
    }
    return texts;
  }

  std::shared_ptr<ICurrencyFormatter> saved_signed_;
  // Shared by the view models of one test, so its count runs across repeated calls of Show.
  std::shared_ptr<CountingPriceFetch> fetch_ = std::make_shared<CountingPriceFetch>();
  std::vector<std::unique_ptr<NetWorthReportViewModel>> vms_;
  NetWorthReportViewModel* vm_ = nullptr;
  QQuickItem* view_ = nullptr;
  CartesianChartControl* chart_ = nullptr;
  const Theme theme_;
};

TEST_F(NetWorthReportViewTest, ShowsTheTotalsBreakdownBannerAndChartOfTheReport) {
  Show(kValuedJournal);
  QStringList labels;
  for (QQuickItem* label : FindItems(view_, "TotalLabel")) {
    // Hidden cards keep their labels in the tree, so only the visible ones are compared.
    if (label->isVisible()) labels << label->property("text").toString();
  }
  EXPECT_EQ(labels, QStringList({"Assets", "Debts", "Net Worth", "Change", "Commodity change"}));
  // 1000.00 dollars plus 1000.00 EUR at 1.20 make 2,200.00; the unpriced shares add nothing.
  EXPECT_EQ(AmountText("AssetsCard"), "$2,200.00");
  EXPECT_EQ(AmountText("DebtsCard"), "$0.00");
  EXPECT_EQ(AmountText("NetWorthCard"), "$2,200.00");
  EXPECT_EQ(AmountColor("AssetsCard"), theme_.Positive());
  // Debts keep the destructive colour even at zero, unlike the net worth and change figures, whose
  // colour follows their sign.
  EXPECT_EQ(AmountColor("DebtsCard"), theme_.DestructiveLight());
  // The euros gained 1000.00 x (1.20 - 1.10) = 100.00 from the price alone.
  EXPECT_EQ(AmountText("CommodityChangeCard"), "$100.00");

  // Two commodities held: the breakdown lists both, each with its value.
  ASSERT_TRUE(Visible("BreakdownCard"));
  const QList<QQuickItem*> natives = FindItems(view_, "BreakdownNative");
  ASSERT_EQ(natives.size(), static_cast<qsizetype>(vm_->Breakdown().size()));
  EXPECT_EQ(natives[0]->property("text").toString(), vm_->Breakdown()[0].Native);
  EXPECT_EQ(FindItems(view_, "BreakdownConverted")[0]->property("text").toString(),
            vm_->Breakdown()[0].Converted);

  // The shares have no price: the banner says so in the warning colours, wrapping.
  ASSERT_TRUE(Visible("PriceBanner"));
  EXPECT_EQ(FindItem(view_, "PriceText")->property("text").toString(), vm_->PriceStatus());
  EXPECT_EQ(FindItem(view_, "PriceBanner")->property("color").value<QColor>(), theme_.WarningBg());
  EXPECT_EQ(FindItem(view_, "PriceText")->property("color").value<QColor>(), theme_.WarningText());
  // Narrow enough that the message needs more than one line; the banner must stay within the view
  // and not stretch to fit the text.
  SetWidth(300);
  EXPECT_LE(FindItem(view_, "PriceBanner")->width(), 300);
  EXPECT_GT(FindItem(view_, "PriceText")->property("lineCount").toInt(), 1);

  // The chart draws the report's three series over its months.
  ASSERT_EQ(chart_->SeriesList().size(), 3u);
  EXPECT_EQ(chart_->CategoryCount(), 13);
  EXPECT_FALSE(chart_->Bars().empty());
  EXPECT_FALSE(Visible("ErrorStrip"));
  EXPECT_FALSE(Visible("LoadingBar"));
}

TEST_F(NetWorthReportViewTest, AHoveredMonthShowsItsFiguresInTheTooltip) {
  Show(kPlainJournal);
  const QRectF plot = chart_->PlotArea();
  // The plot is divided evenly between the months, so month i is centred at (i + 0.5) slots; 12.5
  // is the middle of the thirteenth.
  const double slot = plot.width() / chart_->CategoryCount();
  // The last month, December 2026.
  const QPointF inside(plot.left() + slot * 12.5, plot.center().y());
  // Starts from a corner outside the plot, so the next call is a real move onto the month.
  QTest::mouseMove(&Window(), QPoint(2, 2));
  QTest::mouseMove(&Window(), chart_->mapToScene(inside).toPoint());
  ASSERT_TRUE(WaitUntil([&] { return chart_->HoveredIndex() == 12; }));
  // Assets are 1000.00 + 2000.00 - 50.00 = 2,950.00, and the card payment brings the debt of 50.00
  // back to zero.
  EXPECT_EQ(chart_->ToolTipText(), "Dec 26\nAssets: $2,950.00\nDebts: $0.00\nNet Worth: $2,950.00");
}

TEST_F(NetWorthReportViewTest, NegativeFiguresAreInTheDestructiveColourAndZeroIsPositive) {
  // The figures are given as shown, with the minus sign after the dollar sign, and the flags say
  // which colour goes with each.
  struct Case {
    const char* journal;
    const char* net_worth;
    bool net_negative;
    const char* change;
    bool change_negative;
  };
  // The first case owes 100.00 before the range and 50.00 more in it: net worth -150.00, change
  // -50.00. The second spends its opening 100.00 on credit: net worth 0.00, change -100.00. The
  // third has no movement in the range, so its change is 0.00.
  const Case cases[] = {
      // A card debt taken before the range and grown in it.
      {"2025-11-20 Card\n    Expenses:Food    $100.00\n    Liabilities:Card\n\n"
       "2026-06-01 Card\n    Expenses:Food    $50.00\n    Liabilities:Card\n",
       "$-150.00", true, "$-50.00", true},
      {"2025-11-20 Opening\n    Assets:Bank    $100.00\n    Equity:Opening\n\n"
       "2026-06-01 Card\n    Expenses:Food    $100.00\n    Liabilities:Card\n",
       "$0.00", false, "$-100.00", true},
      {"2025-11-20 Opening\n    Assets:Bank    $100.00\n    Equity:Opening\n", "$100.00", false,
       "$0.00", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.journal);
    // Each case gets a new view and view model, and the lookups below search the new view because
    // Show moves view_ to it.
    Show(row.journal);
    EXPECT_EQ(AmountText("NetWorthCard"), row.net_worth);
    EXPECT_EQ(AmountColor("NetWorthCard"),
              row.net_negative ? theme_.DestructiveLight() : theme_.Positive());
    EXPECT_EQ(AmountText("ChangeCard"), row.change);
    EXPECT_EQ(AmountColor("ChangeCard"),
              row.change_negative ? theme_.DestructiveLight() : theme_.Positive());
    // Without prices there is no commodity change and no breakdown.
    EXPECT_FALSE(Visible("CommodityChangeCard"));
    EXPECT_FALSE(Visible("BreakdownCard"));
  }
}

TEST_F(NetWorthReportViewTest, TheTableSwitchSwapsTheChartForTheTableOfMonths) {
  Show(kPlainJournal);
  QQuickItem* table = FindItem(view_, "HistoryTable");
  EXPECT_TRUE(chart_->isVisible());
  EXPECT_FALSE(table->isVisible());
  // Measured while the chart is still shown, to compare with the table's top after the switch.
  const double totals_bottom = [&] {
    QQuickItem* totals = FindItem(view_, "Totals");
    return totals->mapToScene(QPointF(0, totals->height())).y();
  }();

  Click(FindItem(FindItem(view_, "FilterBar"), "TableViewBox"));
  // The table gets its size and rows from a layout pass, so its geometry is not read before this.
  Layout();
  ASSERT_TRUE(vm_->FilterBar()->IsTableView());
  EXPECT_FALSE(chart_->isVisible());
  ASSERT_TRUE(table->isVisible());
  // The hidden chart takes no room: the table starts below the totals and runs to the bottom.
  EXPECT_NEAR(table->mapToScene(QPointF()).y(), totals_bottom + 8, 0.5);
  EXPECT_NEAR(table->mapToScene(QPointF(0, table->height())).y(), view_->height(), 0.5);

  QStringList headers;
  for (QQuickItem* header : FindItems(table, "HeaderText")) {
    headers << header->property("text").toString();
  }
  EXPECT_EQ(headers, QStringList({"Month", "Assets", "Debts", "Net Worth"}));
  // The newest month comes first, so row 0 is the end of the range and row 12 its start, where
  // 1,000.00 less the 50.00 on the card leaves 950.00.
  EXPECT_EQ(RowTexts(0), QStringList({"Dec 2026", "$2,950.00", "$0.00", "$2,950.00"}));
  EXPECT_EQ(RowTexts(12), QStringList({"Dec 2025", "$1,000.00", "$50.00", "$950.00"}));

  // Rows are chosen one at a time, by a click and with the keys.
  QList<QQuickItem*> rows = FindItems(table, "TableRow");
  // Sorted so that rows[1] is the second row on screen, the one whose index the table should
  // report.
  std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
  Click(rows[1]);
  EXPECT_EQ(table->property("currentIndex").toInt(), 1);
  // The click also gave the table the keyboard focus, which this key and the next rely on.
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(table->property("currentIndex").toInt(), 2);
  PressKey(Window(), Qt::Key_Home);
  EXPECT_EQ(table->property("currentIndex").toInt(), 0);

  // The switch again (from the keyboard) brings the chart back.
  QQuickItem* box = FindItem(FindItem(view_, "FilterBar"), "TableViewBox");
  // The table has the focus from the key presses above, so the box must take it before Space can
  // toggle it.
  box->forceActiveFocus();
  PressKey(Window(), Qt::Key_Space);
  EXPECT_FALSE(vm_->FilterBar()->IsTableView());
  EXPECT_TRUE(chart_->isVisible());
  EXPECT_FALSE(table->isVisible());
}

TEST_F(NetWorthReportViewTest, TheChartIs180HighBelowAWidthOf600And250FromIt) {
  Show(kPlainJournal);
  struct Case {
    double width;
    double height;
  };
  // Both sides of the limit, then one width well below it and one well above.
  for (const Case row : {Case{599, 180}, Case{600, 250}, Case{390, 180}, Case{1280, 250}}) {
    SCOPED_TRACE(row.width);
    // Going through 900 makes each step larger than 1. Straight from 599 to 600 would be a move of
    // exactly 1, which the view ignores.
    SetWidth(900);
    SetWidth(row.width);
    EXPECT_EQ(chart_->height(), row.height);
  }

  // A move of 1 or less changes nothing.
  SetWidth(599.5);
  EXPECT_EQ(chart_->height(), 180);
  // 0.9 away from 599.5, so the height stays although the width has passed 600.
  SetWidth(600.4);
  EXPECT_EQ(chart_->height(), 180);
  // Exactly 1 from 599.5, which is still not enough.
  SetWidth(600.5);
  EXPECT_EQ(chart_->height(), 180);
  // This is 0.5 from the previous width but 1.5 from 599.5. The move is measured from the last
  // width that was acted on, so small steps add up.
  SetWidth(601);
  EXPECT_EQ(chart_->height(), 250);
}

TEST_F(NetWorthReportViewTest, ThePriceButtonsShowOnlyWithAFetcherAndActOnTheReport) {
  // Without a fetcher the view model gets a null service, and both buttons stay hidden.
  Show(kValuedJournal, /*with_fetch=*/false);
  EXPECT_FALSE(Visible("FetchPricesButton"));
  EXPECT_FALSE(Visible("AddPriceButton"));

  Show(kValuedJournal);
  ASSERT_TRUE(Visible("FetchPricesButton"));
  EXPECT_TRUE(Visible("AddPriceButton"));
  Click(FindItem(view_, "FetchPricesButton"));
  // Waits for the fetch and for the loading that goes with it, so the text below is the final one.
  // A count of exactly 1 also shows that one click makes one request.
  ASSERT_TRUE(WaitUntil([&] { return fetch_->calls == 1 && !vm_->IsLoading(); }));
  DrainEvents();
  EXPECT_EQ(FindItem(view_, "PriceText")->property("text").toString(), "Prices are up to date.");
}

TEST_F(NetWorthReportViewTest, AFailedLoadShowsItsMessageAboveTheTotals) {
  Show(kPlainJournal);
  EXPECT_FALSE(Visible("ErrorStrip"));
  // Set after a good load, so the failure hits a report that already shows figures.
  prices_->FailWith(QStringLiteral("The prices file cannot be read"));
  WaitFor(vm_->LoadAsync());
  DrainEvents();
  ASSERT_TRUE(Visible("ErrorStrip"));
  EXPECT_EQ(FindItem(view_, "ErrorText")->property("text").toString(), vm_->ErrorMessage());
  EXPECT_EQ(FindItem(view_, "ErrorStrip")->property("color").value<QColor>(), theme_.Destructive());
  // Compared in scene coordinates, which hold whatever the parents of the two items are.
  EXPECT_LT(FindItem(view_, "ErrorStrip")->mapToScene(QPointF()).y(),
            FindItem(view_, "Totals")->mapToScene(QPointF()).y());
}

}  // namespace net_worth_report_view_test
}  // namespace quintavel::testing
