/*
 * Runs the gain and loss report over small journals written to a temporary folder and checks its
 * realised and unrealised figures, row order, price warnings and error handling. Most tests load a
 * journal through the fixture, which waits for the first load, and then read the rows or change a
 * setting. The cost basis method lives in a configuration file in the same folder, so a second
 * report can pick up what the first one stored. Changes to the method or the filter bar start a
 * reload by themselves, and tests that rely on this poll until the new figures appear.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "BalanceReportFixture.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel::testing {
namespace {

using ::testing::ElementsAre;

// Three lots of ABC bought at $10, $12 and $14, three units sold at $15 in June, ABC at $20 at
// the end of the range.
constexpr char kLotsJournal[] =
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

class GainLossReportTest : public ::testing::Test, protected BalanceReportFixture {
 protected:
  // Each call builds a new filter bar and report over the fixture's shared records and
  // configuration, so two reports have only the stored data in common. The report takes ownership
  // of the bar, which tests then reach through FilterBar().
  std::unique_ptr<GainLossReportViewModel> MakeReport() {
    auto bar = std::make_unique<ReportFilterBarViewModel>(
        records_, accounts_, ReportFilterBarViewModel::FilterChangedCallback(), clock_);
    return std::make_unique<GainLossReportViewModel>(records_, config_, currency_, nullptr,
                                                     std::move(bar), bus_);
  }

  // The journal is loaded before the report is built, and the first load has ended when this
  // returns. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  std::unique_ptr<GainLossReportViewModel> Loaded(const QByteArray& journal) {
    EXPECT_TRUE(Load(journal));
    auto report = MakeReport();
    WaitFor(report->LoadAsync());
    return report;
  }

  QString ConfigPath() const {
    return QDir(FolderPath()).filePath(QStringLiteral("quintavel.json"));
  }

  // A file that cannot be opened reads as empty text, the same as an empty file. Tests that need
  // the file to be absent therefore ask QFile::exists.
  QByteArray ConfigText() const {
    QFile file(ConfigPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static QStringList Commodities(GainLossReportViewModel& report) {
    QStringList names;
    for (CommodityGainLossRowViewModel* row : report.Rows().Typed()) names.append(row->Commodity());
    return names;
  }
};

// First in, first out: the sale of three units takes the $10 lot and both units at $12, a cost of
// 34 against proceeds of 45. The $14 lot stays open and is worth $20 at the end, so 6 is
// unrealised.
TEST_F(GainLossReportTest, FirstInFirstOutSaleShowsTheLotsItConsumed) {
  auto report = Loaded(kLotsJournal);

  EXPECT_EQ(report->SelectedCostBasisMethodIndex(), 0);
  ASSERT_EQ(report->Rows().rowCount(), 1);
  CommodityGainLossRowViewModel* abc = report->Rows().At(0);
  EXPECT_EQ(abc->Commodity(), "ABC");
  EXPECT_EQ(abc->HeldDisplay(), "1.0000");
  // Proceeds 45 against lots of 10 + 2 x 12.
  EXPECT_EQ(abc->RealizedDisplay(), "$11.00");
  EXPECT_EQ(abc->BasisDisplay(), "$14.00");
  EXPECT_EQ(abc->MarketValueDisplay(), "$20.00");
  EXPECT_EQ(abc->UnrealizedDisplay(), "$6.00");
  EXPECT_EQ(report->TotalRealized(), Decimal(11));
  EXPECT_EQ(report->TotalUnrealized(), Decimal(6));

  ASSERT_EQ(abc->RealizedEvents().rowCount(), 1);
  RealizedEventRowViewModel* sale = abc->RealizedEvents().At(0);
  EXPECT_EQ(sale->Date(), "2026-06-10");
  EXPECT_EQ(sale->Quantity(), "3.0000");
  EXPECT_EQ(sale->Cost(), "$34.00");
  EXPECT_EQ(sale->Proceeds(), "$45.00");
  EXPECT_EQ(sale->Gain(), "$11.00");
  EXPECT_EQ(sale->ConsumedLots(), "from 1.0000 @ $10.00, 2.0000 @ $12.00");

  // Lots used up by the sale disappear from the open lots; just the March purchase is left.
  ASSERT_EQ(abc->OpenLots().rowCount(), 1);
  OpenLotRowViewModel* lot = abc->OpenLots().At(0);
  EXPECT_EQ(lot->Acquired(), "2026-03-10");
  EXPECT_EQ(lot->Quantity(), "1.0000");
  EXPECT_EQ(lot->UnitCost(), "$14.00");
  EXPECT_EQ(lot->MarketValue(), "$20.00");
  EXPECT_EQ(lot->GainLoss(), "$6.00");
  EXPECT_FALSE(report->HasPriceStatus());
}

TEST_F(GainLossReportTest, ChoosingAverageCostStoresItAndReloadsWithIt) {
  auto report = Loaded(kLotsJournal);
  ASSERT_EQ(report->TotalRealized(), Decimal(11));

  // Index 3 is average cost. The call gives nothing to wait on, so the test polls for the new
  // total: 45 - 36 = 9 instead of 11.
  report->SetSelectedCostBasisMethodIndex(3);

  ASSERT_TRUE(WaitUntil([&] { return report->TotalRealized() == Decimal(9); }));
  // The file holds the method's name, not its index.
  EXPECT_TRUE(ConfigText().contains("\"costBasisMethod\": \"Average cost\""))
      << ConfigText().toStdString();
  EXPECT_EQ(report->SelectedCostBasisMethodIndex(), 3);
  // 48 for four units: 12 each; three sold at 15.
  EXPECT_EQ(report->Rows().At(0)->RealizedEvents().At(0)->Cost(), "$36.00");
  // The reload has to be over before a second report is built on the same folder.
  ASSERT_TRUE(WaitUntil([&] { return !report->IsLoading(); }));

  // A fresh report over the same folder reads the stored method.
  auto again = MakeReport();
  WaitFor(again->LoadAsync());
  EXPECT_EQ(again->SelectedCostBasisMethodIndex(), 3);
}

TEST_F(GainLossReportTest, NoUsableStoredMethodMeansFifoAndLoadingWritesNothing) {
  auto report = Loaded(kLotsJournal);
  EXPECT_EQ(report->SelectedCostBasisMethodIndex(), 0);
  // Falling back to the default method must not create the configuration file.
  EXPECT_FALSE(QFile::exists(ConfigPath()));

  QFile file(ConfigPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"costBasisMethod\": \"Cheapest first\"}");
  file.close();
  // A name that matches no method also falls back to index 0, and the load must leave the unknown
  // text in the file exactly as it was.
  WaitFor(report->LoadAsync());
  EXPECT_EQ(report->SelectedCostBasisMethodIndex(), 0);
  EXPECT_EQ(ConfigText(), "{\"costBasisMethod\": \"Cheapest first\"}");
}

TEST_F(GainLossReportTest, AnIndexOutsideTheMethodsKeepsTheMethodAndTellsTheSelector) {
  auto report = Loaded(kLotsJournal);
  int announced = 0;
  QObject::connect(report.get(), &GainLossReportViewModel::selectedCostBasisMethodIndexChanged,
                   [&] { ++announced; });
  // The index stays 0, yet the change signal is still expected once, so that a selector showing
  // the rejected value reads the kept one again. Nothing is stored.
  report->SetSelectedCostBasisMethodIndex(-1);
  EXPECT_EQ(report->SelectedCostBasisMethodIndex(), 0);
  EXPECT_EQ(announced, 1);
  EXPECT_FALSE(QFile::exists(ConfigPath()));
}

// The journal lists the commodities in a different order from the expected one. ABC comes first
// for its cost in braces, NOP last for want of a P directive. Ordinal order puts capitals before
// small letters, hence XYZ before aaa.
TEST_F(GainLossReportTest, RowsPutCostBasedFirstThenPricedThenNamesInOrdinalOrder) {
  auto report = Loaded(
      "P 2026-12-01 ABC $20.00\n"
      "P 2026-12-01 DEF $4.00\n"
      "P 2026-12-01 XYZ $4.00\n"
      "P 2026-12-01 aaa $4.00\n"
      "\n"
      "2026-01-10 Buy\n"
      "    Assets:Broker    1 ABC {$10.00}\n"
      "    Assets:Broker    5 aaa @ $3.00\n"
      "    Assets:Broker    5 XYZ @ $3.00\n"
      "    Assets:Broker    5 NOP @ $3.00\n"
      "    Assets:Broker    5 DEF @ $3.00\n"
      "    Assets:Bank:Checking    $-70.00\n");

  EXPECT_THAT(Commodities(*report), ElementsAre("ABC", "DEF", "XYZ", "aaa", "NOP"));
  // NOP was bought at @ $3.00, but a transaction price does not count as a market price here.
  EXPECT_THAT(report->UnpricedCommodities(), ElementsAre("NOP"));
  EXPECT_EQ(report->Rows().At(4)->MarketValueDisplay(), "\u2014");
  EXPECT_EQ(report->Rows().At(4)->UnrealizedDisplay(), "\u2014");
  EXPECT_EQ(report->PriceStatus(), "Missing price for: NOP. Fetch prices or add them manually.");
}

// Realised gain needs the lot cost and the sale price alone: 15 - 10 = 5. The unit still held has
// no market price, so ABC is reported as unpriced all the same.
TEST_F(GainLossReportTest, WithoutPriceDirectivesTheLotsAreStillMatched) {
  auto report = Loaded(
      "2026-01-10 Buy\n"
      "    Assets:Broker    2 ABC {$10.00}\n"
      "    Assets:Bank:Checking    $-20.00\n"
      "\n"
      "2026-06-10 Sell\n"
      "    Assets:Broker    -1 ABC @ $15.00\n"
      "    Assets:Bank:Checking    $15.00\n");
  EXPECT_EQ(report->TotalRealized(), Decimal(5));
  EXPECT_THAT(report->UnpricedCommodities(), ElementsAre("ABC"));
}

TEST_F(GainLossReportTest, TheBarShowsNeitherCategoriesNorTheTableSwitchAndItsChangesReload) {
  auto report = Loaded(kLotsJournal);
  EXPECT_FALSE(report->FilterBar()->ShowCategoryFilter());
  EXPECT_FALSE(report->FilterBar()->ShowTableViewToggle());
  // A range that ends before the sale has nothing realised.
  report->FilterBar()->SetSelectedPreset(DateRangePreset::LastYear);
  // No load is started here; the change of preset has to trigger it.
  ASSERT_TRUE(WaitUntil([&] { return report->TotalRealized() == Decimal(0); }));
  ASSERT_TRUE(WaitUntil([&] { return !report->IsLoading(); }));
  // There is no row either, because the range also ends before the first purchase and nothing was
  // held yet.
  EXPECT_EQ(report->Rows().rowCount(), 0);
}

// Only the first brokerage account ticked: the sale paid into the unticked bank is still a sale,
// and the shares moved to the unticked second account leave the first.
TEST_F(GainLossReportTest, TickedAccountsCountTheirOwnLegs) {
  auto report = Loaded(
      "P 2026-12-01 ABC $20.00\n"
      "\n"
      "2026-01-10 Buy\n"
      "    Assets:Broker:A    2 ABC {$10.00}\n"
      "    Assets:Bank:Checking    $-20.00\n"
      "\n"
      "2026-06-10 Sell\n"
      "    Assets:Broker:A    -1 ABC @ $15.00\n"
      "    Assets:Bank:Checking    $15.00\n"
      "\n"
      "2026-07-01 Move\n"
      "    Assets:Broker:B    0.5 ABC\n"
      "    Assets:Broker:A    -0.5 ABC\n");
  ASSERT_EQ(report->Rows().rowCount(), 1);
  // With every account counted the move cancels out: 2 - 1 + 0.5 - 0.5 = 1.
  EXPECT_EQ(report->Rows().At(0)->HeldDisplay(), "1.0000");

  report->FilterBar()->UnselectAllAccounts();
  for (FilterItem* item : report->FilterBar()->AvailableAccounts().Typed()) {
    // Accounts are named in the bar without their top account, so Assets:Broker:A is found as
    // Broker:A.
    if (item->Name() == "Broker:A") item->SetIsSelected(true);
  }
  WaitFor(report->LoadAsync());

  ASSERT_EQ(report->Rows().rowCount(), 1);
  // The gain is still 15 - 10 = 5: the move reduces the holding to 2 - 1 - 0.5 = 0.5 but is not
  // treated as a sale.
  EXPECT_EQ(report->TotalRealized(), Decimal(5));
  EXPECT_EQ(report->Rows().At(0)->HeldDisplay(), "0.5000");
  EXPECT_FALSE(report->IsLoading());
}

TEST_F(GainLossReportTest, AFailureInsideTheLoadIsShownAndNeverThrown) {
  auto report = Loaded(kLotsJournal);
  // The first load succeeded, so there is already a row on show when the price source begins to
  // fail.
  prices_->FailWith(QStringLiteral("The prices could not be read."));
  WaitFor(report->LoadAsync());
  EXPECT_EQ(report->ErrorMessage(), "The prices could not be read.");
  EXPECT_FALSE(report->IsLoading());
  // The row from the earlier load stays; a failed load does not empty the table.
  EXPECT_EQ(report->Rows().rowCount(), 1);
}

}  // namespace
}  // namespace quintavel::testing
