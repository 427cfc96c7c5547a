/*
 * Drives the gain/loss report screen in a real QML view and checks what it shows and what a click
 * on it changes. A test passes a small journal to Show, which loads it, runs the view model's
 * first load and only then creates the view. The test then finds items by object name, compares
 * their text, colour or position, and reads the view model or the configuration file where the
 * screen alone is not enough. Clicks start asynchronous work, so tests wait for the view model to
 * finish and drain events before reading the view again.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <memory>
#include <optional>

#include "Application/Contracts/IPriceFetchService.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/Reports/BalanceReportFixture.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/Views/Reports/ReportViewInput.h"

namespace quintavel::testing {
namespace gain_loss_report_view_test {

// ABC: lots bought at $10, $12 and $14, three units sold at $15 in June, priced $20 at the end
// of the range. XYZ: two units at $5, never priced.
constexpr char kPricedLots[] =
    "P 2026-12-01 ABC $20.00\n"
    "\n"
    "2026-01-10 Buy\n"
    "    Assets:Broker    1 ABC {$10.00}\n"
    "    Assets:Bank:Checking    $-10.00\n"
    "\n"
    "2026-02-10 Buy\n"
    "    Assets:Broker    2 ABC {$12.00}\n"
    "    Assets:Bank:Checking    $-24.00\n"
    "\n"
    "2026-03-10 Buy\n"
    "    Assets:Broker    1 ABC {$14.00}\n"
    "    Assets:Bank:Checking    $-14.00\n"
    "\n"
    "2026-06-10 Sell\n"
    "    Assets:Broker    -3 ABC @ $15.00\n"
    "    Assets:Bank:Checking    $45.00\n";

// Starts with a blank line because it is appended straight after the last posting of kPricedLots,
// and the blank line keeps the two transactions apart.
constexpr char kUnpricedLot[] =
    "\n"
    "2026-04-01 Buy\n"
    "    Assets:Broker    2 XYZ {$5.00}\n"
    "    Assets:Bank:Checking    $-10.00\n";

QByteArray WithUnpriced() { return QByteArray(kPricedLots) + kUnpricedLot; }

// Stands in for the price service and counts the requests it gets. The body has no co_await, so a
// fetch finishes inside the call itself. The fixture shares the object with the view model, so a
// test can set answer after Show and before the click that fetches.
class FakePriceFetch final : public IPriceFetchService {
 public:
  PriceFetchResult answer;
  int calls = 0;
  QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken) override {
    ++calls;
    co_return answer;
  }
};

// Joins the QML window and lookup helpers with the report fixture that supplies the journal
// services. The view model holds shared services while the view gets a plain pointer to the view
// model, so vm_ has to stay alive as long as the view does.
class GainLossReportViewTest : public QmlViewTest, protected BalanceReportFixture {
 protected:
  // The signed converter's formatter is static and shared by the whole process. The old one is
  // saved in the initializer list, before the body replaces it, and the destructor puts it back so
  // that later tests see it unchanged.
  GainLossReportViewTest() : saved_signed_(CurrencySignedConverter::Formatter()) {
    CurrencySignedConverter::SetFormatter(formatter_);
  }
  ~GainLossReportViewTest() override { CurrencySignedConverter::SetFormatter(saved_signed_); }
  // GoogleTest calls TearDown before it destroys the fixture, so the views go while vm_ and hub_,
  // which they are bound to, still exist.
  void TearDown() override { QmlViewTest::TearDown(); }

  // Call this first in a test: vm_ and view_ are null until it has run. It returns void because
  // the ASSERT macros need a function without a result.
  void Show(const QByteArray& journal) {
    ASSERT_TRUE(Load(journal));
    // The filter bar gets an empty change callback here and is then handed over to the view model,
    // which owns it from that point.
    auto bar = std::make_unique<ReportFilterBarViewModel>(
        records_, accounts_, ReportFilterBarViewModel::FilterChangedCallback(), clock_);
    vm_ = std::make_shared<GainLossReportViewModel>(records_, config_, currency_, fetch_,
                                                    std::move(bar), bus_);
    // The load is finished before the view is created, so the first bindings already read loaded
    // figures and a test can check them without a further wait.
    WaitFor(vm_->LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("GainLossReportView"), vm_.get()));
    ASSERT_NE(view_, nullptr);
    DrainEvents();
  }
  // For use after an action that starts a reload. Waiting for IsLoading to drop covers the view
  // model, and draining events then lets the view catch up.
  void Settle() {
    ASSERT_TRUE(WaitUntil([&] { return !vm_->IsLoading(); }));
    DrainEvents();
  }
  // An item that does not exist counts as not visible. isVisible also takes the ancestors into
  // account, so an item inside a hidden parent gives false.
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }
  QString TextOf(QQuickItem* item) { return item->property("text").toString(); }
  // The cards share the name TotalAmount for their figure, so the search starts at the card and
  // not at the view.
  QString AmountOf(const char* card) {
    return TextOf(FindItem(FindItem(view_, card), "TotalAmount"));
  }
  // The loader of a grid row's cell.
  static QQuickItem* CellOf(QQuickItem* row, int column) {
    QList<QQuickItem*> found;
    CollectItems(row, QStringLiteral("Cell_%1").arg(column), found);
    // value(0) gives null for an empty list, where first() would need at least one element.
    return found.value(0);
  }
  // The text a grid cell shows.
  static QString CellText(QQuickItem* row, int column) {
    QQuickItem* cell = CellOf(row, column);
    // The cell is a loader, so the text belongs to the item it has loaded. A missing cell or an
    // empty loader ends in an empty string instead of a null dereference.
    QQuickItem* shown = cell != nullptr ? cell->property("item").value<QQuickItem*>() : nullptr;
    return shown != nullptr ? shown->property("text").toString() : QString();
  }
  // The grid row of `commodity`, as drawn.
  QQuickItem* RowOf(const QString& commodity) {
    for (QQuickItem* row : FindItems(FindItem(view_, "CommodityGrid"), "GridRow")) {
      // Column 0 holds the commodity name, which identifies the row. Hidden rows are skipped so
      // that the result can be clicked and measured.
      if (row->isVisible() && CellText(row, 0) == commodity) return row;
    }
    // The function returns a pointer, so it cannot use ASSERT. It records the failure and returns
    // null, which callers have to check before using the row.
    ADD_FAILURE() << "no row of " << commodity.toStdString();
    return nullptr;
  }
  void ClickRow(const QString& commodity, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QQuickItem* row = RowOf(commodity);
    ASSERT_NE(row, nullptr);
    QQuickItem* cell = CellOf(row, 1);
    ASSERT_NE(cell, nullptr);
    // The mouse event needs window coordinates, so the middle of the cell is mapped to the scene.
    // Aiming at a cell in the row's own line keeps the click off the details that open below it.
    const QPointF centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
    QTest::mouseClick(&Window(), Qt::LeftButton, modifiers, centre.toPoint());
    DrainEvents();
  }
  // Details items may exist while hidden, so being open is judged by visibility. An empty list
  // means that no row is expanded.
  QList<QQuickItem*> OpenDetails() {
    QList<QQuickItem*> open;
    for (QQuickItem* details : FindItems(view_, "CommodityDetails")) {
      if (details->isVisible()) open.append(details);
    }
    return open;
  }
  static QList<double> CellLefts(QQuickItem* line) {
    QList<double> lefts;
    // Maps the origin of each cell to the scene, which makes the positions of cells in different
    // parents comparable.
    for (QQuickItem* cell : FindItems(line, "DetailCell")) lefts.append(cell->mapToScene({}).x());
    return lefts;
  }

  std::shared_ptr<ICurrencyFormatter> saved_signed_;
  std::shared_ptr<FakePriceFetch> fetch_ = std::make_shared<FakePriceFetch>();
  std::shared_ptr<GainLossReportViewModel> vm_;
  QQuickItem* view_ = nullptr;
  // Outlives the views, which TearDown deletes.
  std::unique_ptr<HubWithReport> hub_;
  const Theme theme_;
};

TEST_F(GainLossReportViewTest, ShowsTheTotalsAndOneRowPerCommodity) {
  Show(kPricedLots);
  QStringList labels;
  for (QQuickItem* label : FindItems(view_, "TotalLabel")) labels << TextOf(label);
  EXPECT_EQ(labels, QStringList({"Realized gain/loss", "Unrealized gain/loss"}));
  // First in, first out is in force at the start: the three units sold cost $10 + 2 x $12 = $34
  // and brought in 3 x $15 = $45, a gain of $11. The $14 unit is left and is worth $20, hence $6
  // unrealized.
  EXPECT_EQ(AmountOf("RealizedCard"), "$11.00");
  EXPECT_EQ(AmountOf("UnrealizedCard"), "$6.00");
  EXPECT_FALSE(Visible("ErrorStrip"));
  EXPECT_FALSE(Visible("PriceBanner"));
  EXPECT_FALSE(Visible("LoadingBar"));

  QStringList headers;
  for (QQuickItem* header : FindItems(FindItem(view_, "CommodityGrid"), "HeaderText")) {
    headers << TextOf(header);
  }
  EXPECT_EQ(headers,
            QStringList({"Commodity", "Held", "Realized", "Basis", "Market", "Unrealized"}));
  QQuickItem* abc = RowOf("ABC");
  ASSERT_NE(abc, nullptr);
  QStringList cells;
  // Starts at 1 because RowOf has already matched column 0.
  for (int column = 1; column < 6; ++column) cells << CellText(abc, column);
  EXPECT_EQ(cells, QStringList({"1.0000", "$11.00", "$14.00", "$20.00", "$6.00"}));
  EXPECT_TRUE(OpenDetails().isEmpty()) << "nothing is selected at first";
}

TEST_F(GainLossReportViewTest, ALossIsSignedInTheTotals) {
  Show(
      "2026-01-10 Buy\n    Assets:Broker    2 ABC {$10.00}\n    Assets:Bank:Checking    $-20.00\n\n"
      "2026-06-10 Sell\n    Assets:Broker    -1 ABC @ $7.00\n    Assets:Bank:Checking    $7.00\n\n"
      "P 2026-12-01 ABC $4.00\n");
  // One of the two $10 units is sold at $7, a loss of $3. The other is priced at $4, a loss of $6.
  // The minus sign stands after the currency symbol.
  EXPECT_EQ(AmountOf("RealizedCard"), "$-3.00");
  EXPECT_EQ(AmountOf("UnrealizedCard"), "$-6.00");
}

TEST_F(GainLossReportViewTest, TheSelectedRowOpensIntoItsLotsAndSalesInLinedUpColumns) {
  Show(WithUnpriced());
  ClickRow("ABC");
  QList<QQuickItem*> open = OpenDetails();
  ASSERT_EQ(open.size(), 1);
  QQuickItem* details = open.first();
  EXPECT_TRUE(FindItem(details, "OpenLotsCaption")->isVisible());
  EXPECT_EQ(TextOf(FindItem(details, "OpenLotsCaption")), "Open lots");
  EXPECT_EQ(TextOf(FindItem(details, "RealizedCaption")), "Realized");
  // Under its own row.
  EXPECT_GT(details->mapToScene({}).y(), RowOf("ABC")->mapToScene({}).y());

  const QList<QQuickItem*> lots = FindItems(details, "OpenLot");
  // The sale used up the $10 lot and both $12 units, so the March lot is the one still open.
  ASSERT_EQ(lots.size(), 1);
  QStringList lot;
  for (QQuickItem* cell : FindItems(lots[0], "DetailCell")) lot << TextOf(cell);
  EXPECT_EQ(lot, QStringList({"2026-03-10", "1.0000", "$14.00", "$20.00", "$6.00"}));
  const QList<QQuickItem*> sales = FindItems(details, "RealizedEvent");
  ASSERT_EQ(sales.size(), 1);
  QStringList sale;
  for (QQuickItem* cell : FindItems(sales[0], "DetailCell")) sale << TextOf(cell);
  // After the date and quantity come the cost of $34, the proceeds of $45 and the gain of $11, the
  // same gain as in the row above.
  EXPECT_EQ(sale, QStringList({"2026-06-10", "3.0000", "$34.00", "$45.00", "$11.00"}));
  QQuickItem* consumed = FindItem(sales[0], "ConsumedLots");
  EXPECT_EQ(TextOf(consumed), "from 1.0000 @ $10.00, 2.0000 @ $12.00");

  // A first column of 110 and four equal shares, the same in both lists; the lots a sale used
  // start under its second column.
  // Once the lines have been laid out.
  ASSERT_TRUE(WaitUntil([&] {
    // Before layout the cells can still share one position, so the wait asks for five cells, a
    // second one to the right of the first, and equal positions in both lists.
    const QList<double> lefts = CellLefts(lots[0]);
    return lefts.size() == 5 && lefts[1] > lefts[0] && CellLefts(sales[0]) == lefts;
  }));
  const QList<double> lot_lefts = CellLefts(lots[0]);
  EXPECT_EQ(CellLefts(sales[0]), lot_lefts);
  EXPECT_DOUBLE_EQ(lot_lefts[1] - lot_lefts[0], 110);
  EXPECT_DOUBLE_EQ(lot_lefts[2] - lot_lefts[1], lot_lefts[3] - lot_lefts[2]);
  EXPECT_DOUBLE_EQ(lot_lefts[4] - lot_lefts[3], lot_lefts[3] - lot_lefts[2]);
  EXPECT_DOUBLE_EQ(consumed->mapToScene({}).x(), lot_lefts[1]);
  // The margins: 16 from the row's left edge.
  EXPECT_DOUBLE_EQ(lot_lefts[0] - RowOf("ABC")->mapToScene({}).x(), 16);

  // Another row closes the first one's details; Control on the selected row closes them all.
  ClickRow("XYZ");
  // The earlier list is fetched anew, since it describes which details were open before the second
  // click. A size of 1 shows that ABC's details have closed.
  open = OpenDetails();
  ASSERT_EQ(open.size(), 1);
  EXPECT_GT(open.first()->mapToScene({}).y(), RowOf("XYZ")->mapToScene({}).y());
  EXPECT_FALSE(FindItem(open.first(), "RealizedCaption")->isVisible()) << "XYZ was never sold";
  EXPECT_TRUE(FindItem(open.first(), "OpenLotsCaption")->isVisible());
  ClickRow("XYZ", Qt::ControlModifier);
  EXPECT_TRUE(OpenDetails().isEmpty());
}

TEST_F(GainLossReportViewTest, ACommodityWithNeitherLotsNorSalesOpensIntoItsMarginsOnly) {
  // Bought and sold before the range.
  Show(
      "2025-02-01 Buy\n    Assets:Broker    1 XYZ {$5.00}\n    Assets:Bank:Checking    $-5.00\n\n"
      "2025-03-01 Sell\n    Assets:Broker    -1 XYZ @ $6.00\n    Assets:Bank:Checking    $6.00\n");
  // These checks secure the premise: the commodity still has a row although nothing in it falls to
  // the range, so there is something to click.
  ASSERT_EQ(vm_->Rows().rowCount(), 1);
  ASSERT_FALSE(vm_->Rows().At(0)->HasOpenLots());
  ASSERT_FALSE(vm_->Rows().At(0)->HasRealizedEvents());
  ClickRow("XYZ");
  const QList<QQuickItem*> open = OpenDetails();
  ASSERT_EQ(open.size(), 1);
  for (const char* part : {"OpenLotsCaption", "OpenLots", "RealizedCaption", "RealizedEvents"}) {
    EXPECT_FALSE(FindItem(open.first(), part)->isVisible()) << part;
  }
  // With its four parts hidden the details shrink to their margins of 12 in total. The height
  // follows a layout pass, so it is waited for.
  EXPECT_TRUE(WaitUntil([&] { return open.first()->height() == 12; })) << open.first()->height();
}

TEST_F(GainLossReportViewTest, ChoosingACostBasisMethodStoresItAndReloadsTheFigures) {
  Show(kPricedLots);
  QQuickItem* box = FindItem(view_, "CostBasisBox");
  EXPECT_EQ(box->property("currentText").toString(), "FIFO");

  ASSERT_TRUE(ChooseInComboBox(box, QStringLiteral("Average cost")));
  // The four units cost $48 together, so the average is $12: $45 less 3 x $12 leaves $9. Waiting
  // for the figure itself proves that a reload took place, which IsLoading alone could not show if
  // it were read too early.
  ASSERT_TRUE(WaitUntil([&] { return vm_->TotalRealized() == Decimal(9); }));
  Settle();
  EXPECT_EQ(vm_->SelectedCostBasisMethodIndex(), 3);
  EXPECT_EQ(box->property("currentText").toString(), "Average cost");
  EXPECT_EQ(AmountOf("RealizedCard"), "$9.00");
  // Reads the file from disk to show that the choice was stored and does not live in the view
  // model alone.
  QFile config(QDir(FolderPath()).filePath(QStringLiteral("quintavel.json")));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_TRUE(config.readAll().contains("\"costBasisMethod\": \"Average cost\""));

  ASSERT_TRUE(ChooseInComboBox(box, QStringLiteral("LIFO")));
  // Last in first out: the $14 and two $12 lots against $45.
  ASSERT_TRUE(WaitUntil([&] { return vm_->TotalRealized() == Decimal(7); }));
  Settle();
  EXPECT_EQ(AmountOf("RealizedCard"), "$7.00");
}

TEST_F(GainLossReportViewTest, TheBannerColoursFollowWhetherPricesAreMissingNotTheText) {
  // Unpriced: the warning colours, for the report's own text and for a fetch's outcome alike.
  Show(WithUnpriced());
  QQuickItem* banner = FindItem(view_, "PriceBanner");
  QQuickItem* text = FindItem(view_, "PriceStatusText");
  ASSERT_TRUE(banner->isVisible());
  EXPECT_EQ(TextOf(text), "Missing price for: XYZ. Fetch prices or add them manually.");
  EXPECT_EQ(banner->property("color").value<QColor>(), theme_.WarningBg());
  EXPECT_EQ(text->property("color").value<QColor>(), theme_.WarningText());

  // XYZ stays unpriced after the fetch, so the wording changes while the condition behind the
  // colours does not.
  fetch_->answer.StillUnpriced = QStringList{"XYZ"};
  Click(FindItem(view_, "FetchPricesButton"));
  // The call count rises before the report has finished its work, so both conditions are needed
  // before the text is read.
  ASSERT_TRUE(WaitUntil([&] { return fetch_->calls == 1 && !vm_->IsLoading(); }));
  DrainEvents();
  EXPECT_EQ(TextOf(text), vm_->PriceStatus());
  EXPECT_NE(TextOf(text), "Missing price for: XYZ. Fetch prices or add them manually.");
  EXPECT_EQ(banner->property("color").value<QColor>(), theme_.WarningBg());
  EXPECT_EQ(text->property("color").value<QColor>(), theme_.WarningText());
}

TEST_F(GainLossReportViewTest, AFetchThatLeavesNothingMissingShowsInMutedTextOnTheRaisedSurface) {
  Show(kPricedLots);
  QQuickItem* banner = FindItem(view_, "PriceBanner");
  EXPECT_FALSE(banner->isVisible());
  // The hidden banner takes no room: the totals follow the filter bar.
  EXPECT_DOUBLE_EQ(FindItem(view_, "Totals")->mapToScene({}).y(),
                   FindItem(view_, "FilterBar")->height() + 8);

  // The fake's answer is left at its default, with no commodity listed as still unpriced, and the
  // journal already prices ABC.
  Click(FindItem(view_, "FetchPricesButton"));
  ASSERT_TRUE(WaitUntil([&] { return fetch_->calls == 1 && !vm_->IsLoading(); }));
  DrainEvents();
  ASSERT_TRUE(banner->isVisible());
  EXPECT_EQ(TextOf(FindItem(view_, "PriceStatusText")), "Prices are up to date.");
  EXPECT_EQ(banner->property("color").value<QColor>(), theme_.SurfaceRaised());
  EXPECT_EQ(FindItem(view_, "PriceStatusText")->property("color").value<QColor>(),
            theme_.ContentMuted());
}

TEST_F(GainLossReportViewTest, AddPriceAsksTheReportForTheDialogWithTheUnpricedCommodities) {
  Show(WithUnpriced());
  std::optional<ShowAddPriceCommand> asked;
  auto receiver =
      bus_->Register<ShowAddPriceCommand>([&](ShowAddPriceCommand command) -> QCoro::Task<> {
        asked = command;
        command.Complete(1);
        co_return;
      });
  Click(FindItem(view_, "AddPriceButton"));
  ASSERT_TRUE(WaitUntil([&] { return asked.has_value() && !vm_->IsLoading(); }));
  DrainEvents();
  // ABC has a price in the journal, so XYZ is the one commodity suggested.
  EXPECT_EQ(*asked->Suggested, QStringList{"XYZ"});
  ASSERT_TRUE(WaitUntil([&] { return vm_->PriceStatus() == "Added 1 price(s)."; }));
  DrainEvents();
  EXPECT_EQ(TextOf(FindItem(view_, "PriceStatusText")), "Added 1 price(s).");
  // The handler writes to a local variable by reference, so its registration ends while that
  // variable still exists.
  receiver.Dispose();
}

TEST_F(GainLossReportViewTest, ALongStatusWrapsInsideTheBanner) {
  QByteArray journal(kPricedLots);
  // Eight commodities without a price make the list in the status too long for one line at the
  // narrow width set below.
  for (const char* symbol : {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF",
                             "GGGGGGGG", "HHHHHHHH"}) {
    journal += QByteArray("\n2026-04-01 Buy\n    Assets:Broker    1 ") + symbol +
               " {$5.00}\n    Assets:Bank:Checking    $-5.00\n";
  }
  Show(journal);
  view_->setWidth(390);
  DrainEvents();
  QQuickItem* banner = FindItem(view_, "PriceBanner");
  QQuickItem* text = FindItem(view_, "PriceStatusText");
  ASSERT_TRUE(banner->isVisible());
  EXPECT_GT(text->property("lineCount").toInt(), 1);
  EXPECT_LE(banner->width(), 390);
  // The banner grows to its lines once laid out again.
  EXPECT_TRUE(WaitUntil([&] { return banner->height() >= text->implicitHeight() + 12; }))
      << banner->height() << " for lines of " << text->implicitHeight();
}

TEST_F(GainLossReportViewTest, AFailedLoadShowsItsMessageInTheStripAboveTheTotals) {
  Show(WithUnpriced());
  // The failure is set after a good first load, so the view already exists and the second load is
  // the one that reports it.
  prices_->FailWith(QStringLiteral("The prices file cannot be read"));
  WaitFor(vm_->LoadAsync());
  DrainEvents();
  ASSERT_TRUE(Visible("ErrorStrip"));
  EXPECT_EQ(TextOf(FindItem(view_, "ErrorText")), "The prices file cannot be read");
  EXPECT_EQ(FindItem(view_, "ErrorStrip")->property("color").value<QColor>(), theme_.Destructive());
  EXPECT_EQ(FindItem(view_, "ErrorText")->property("color").value<QColor>(),
            theme_.ContentOnColor());
  EXPECT_LT(FindItem(view_, "ErrorStrip")->mapToScene({}).y(),
            FindItem(view_, "Totals")->mapToScene({}).y());
}

TEST_F(GainLossReportViewTest, WithNoCommoditiesTheGridShowsOnlyItsHeader) {
  // The journal moves money but holds no commodity lots, so the grid has no rows and the realized
  // total falls back to zero.
  Show("2026-01-10 Pay\n    Assets:Bank:Checking    $100.00\n    Income:Salary\n");
  EXPECT_EQ(vm_->Rows().rowCount(), 0);
  EXPECT_TRUE(FindItem(view_, "GridHeader")->isVisible());
  EXPECT_TRUE(FindItems(FindItem(view_, "CommodityGrid"), "GridRow").isEmpty());
  EXPECT_EQ(AmountOf("RealizedCard"), "$0.00");
}

TEST_F(GainLossReportViewTest, TheReportsHubShowsItWhenGainLossIsChosenOnTheDesktopAndThePhone) {
  Show(kPricedLots);
  hub_ = std::make_unique<HubWithReport>(6, vm_);
  // The report has one view for both layouts, so the same object name is expected whichever way
  // the hub is set.
  for (const bool phone : {false, true}) {
    SCOPED_TRACE(phone ? "phone" : "desktop");
    hub_->phone = phone;
    auto* hub_view =
        qobject_cast<QQuickItem*>(LoadView(QStringLiteral("ReflectView"), hub_->hub.get()));
    ASSERT_NE(hub_view, nullptr);
    QQuickItem* shown = HubWithReport::Choose(hub_view, QStringLiteral("Gain/Loss"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName(), "GainLossReportView");
  }
}

}  // namespace gain_loss_report_view_test
}  // namespace quintavel::testing
