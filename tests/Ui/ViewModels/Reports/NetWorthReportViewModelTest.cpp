/*
 * Loads small hledger journals through the balance report fixture, runs the net worth view model
 * over them and checks the month rows, totals, chart data, price status and error text that
 * result. The fixture's clock stands in December 2026, so the default range gives thirteen month
 * ends. The tests about overlapping or abandoned loads share one order: hold the price reader,
 * start the load, wait until it is held, change or destroy the report, then release the reader.
 * One test compares the month rows with the hledger program itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <optional>

#include "Application/Contracts/IPriceFetchService.h"
#include "BalanceReportFixture.h"
#include "Support/WaitFor.h"
#include "Ui/Charts/ChartSeriesData.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel::testing {
namespace net_worth_report_view_model_test {

using ::testing::ElementsAre;

// One currency, a card and a transfer between two bank accounts; "today" is 15 December 2026, so
// the default range runs from December 2025 to December 2026.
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
    "2026-06-15 To savings\n"
    "    Assets:Bank:Savings    $500.00\n"
    "    Assets:Bank:Checking\n"
    "\n"
    "2026-09-01 Rent\n"
    "    Expenses:Rent    $800.00\n"
    "    Assets:Bank:Checking\n"
    "\n"
    "2026-12-01 Card payment\n"
    "    Liabilities:CreditCard:Visa    $50.00\n"
    "    Assets:Bank:Checking\n";

// Dollars, euros held since before the range (1.10 at its start, 1.20 at its end) and a
// commodity without any price.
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

// Stands in for the price service: it hands back whatever the test put in answer and counts the
// calls. It awaits nothing, so a fetch has its result at once and a later wait in the same command
// comes from the reload, not from here.
class FakePriceFetch final : public IPriceFetchService {
 public:
  PriceFetchResult answer;
  int calls = 0;
  QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken) override {
    ++calls;
    co_return answer;
  }
};

// Load, the repositories, the bus, the clock and the price reader come from the fixture base; this
// class adds the fetch service and the helpers that build and read a report.
class NetWorthReportTest : public ::testing::Test, protected BalanceReportFixture {
 protected:
  std::unique_ptr<NetWorthReportViewModel> MakeReport() {
    // Builds the report without loading it, for tests that must arrange a held read before the
    // first load.
    return std::make_unique<NetWorthReportViewModel>(records_, accounts_, currency_, fetch_, bus_,
                                                     clock_);
  }

  std::unique_ptr<NetWorthReportViewModel> Loaded(const QByteArray& journal) {
    // EXPECT rather than ASSERT, because a fatal assertion can stand only in a function that
    // returns void.
    EXPECT_TRUE(Load(journal));
    auto report = MakeReport();
    WaitFor(report->LoadAsync());
    return report;
  }

  // Keeps the order of the rows, so a comparison with the result also checks that the newest month
  // comes first.
  static QStringList Months(NetWorthReportViewModel& report) {
    QStringList months;
    for (NetWorthSnapshotViewModel* row : report.History().Typed()) {
      months.append(row->MonthDisplay());
    }
    return months;
  }

  // Index i here belongs to index i of Months: both walk the same row list without sorting it.
  static QList<Decimal> NetWorths(NetWorthReportViewModel& report) {
    QList<Decimal> values;
    for (NetWorthSnapshotViewModel* row : report.History().Typed()) values.append(row->NetWorth());
    return values;
  }

  // Looks an account up by its display name, which lacks the leading account type:
  // Assets:Bank:Checking is "Bank:Checking". A name that is not offered fails the test and gives
  // null.
  static FilterItem* Account(NetWorthReportViewModel& report, const QString& name) {
    for (FilterItem* item : report.FilterBar()->AvailableAccounts().Typed()) {
      if (item->Name() == name) return item;
    }
    ADD_FAILURE() << "no account " << name.toStdString();
    return nullptr;
  }

  // Shared with the report made by MakeReport, so a test can change the answer and read the call
  // count after the report exists.
  std::shared_ptr<FakePriceFetch> fetch_ = std::make_shared<FakePriceFetch>();
};

TEST_F(NetWorthReportTest, PlainHistoryHasThirteenMonthEndsNewestFirstAndChangeOverTheRange) {
  auto report = Loaded(kPlainJournal);

  // Thirteen rows, not twelve, because both December 2025 and December 2026 belong to the range.
  EXPECT_THAT(Months(*report),
              ElementsAre("Dec 2026", "Nov 2026", "Oct 2026", "Sep 2026", "Aug 2026", "Jul 2026",
                          "Jun 2026", "May 2026", "Apr 2026", "Mar 2026", "Feb 2026", "Jan 2026",
                          "Dec 2025"));
  // A row is dated by the last day of its month, even the newest one, whose month has not ended by
  // the fixture's clock.
  EXPECT_EQ(report->History().At(0)->Month(), QDate(2026, 12, 31));
  EXPECT_EQ(report->History().At(12)->Month(), QDate(2025, 12, 31));
  // December 2025 is 1000 - 50 = 950. The salary lifts March to 2950 and the rent lowers September
  // to 2150. The June transfer stays within the assets, and the December card payment lowers
  // assets and debts by 50 each, so neither shows here.
  EXPECT_THAT(NetWorths(*report),
              ElementsAre(Decimal(2150), Decimal(2150), Decimal(2150), Decimal(2150), Decimal(2950),
                          Decimal(2950), Decimal(2950), Decimal(2950), Decimal(2950), Decimal(2950),
                          Decimal(950), Decimal(950), Decimal(950)));
  // Sep 2026: the card still owes 50.
  EXPECT_EQ(report->History().At(3)->Assets(), Decimal(2200));
  // Debts are given as a positive amount although the card's balance is -50; the assets are 1000 +
  // 2000 - 800 = 2200, and 2200 - 50 gives the 2150 of this row.
  EXPECT_EQ(report->History().At(3)->Debts(), Decimal(50));

  // The totals are those of the newest row: the card is paid off by then, with 2200 - 50 = 2150
  // left in the bank.
  EXPECT_EQ(report->TotalAssets(), Decimal(2150));
  EXPECT_EQ(report->TotalDebts(), Decimal(0));
  EXPECT_EQ(report->CurrentNetWorth(), Decimal(2150));
  // Against the oldest month (950), not the one before the newest.
  EXPECT_EQ(report->NetWorthChange(), Decimal(1200));
  EXPECT_FALSE(report->IsNetWorthChangeNegative());

  // No prices: no breakdown, no rate part, no warning.
  EXPECT_TRUE(report->Breakdown().empty());
  EXPECT_FALSE(report->ShowBreakdown());
  EXPECT_FALSE(report->HasCurrencyChange());
  EXPECT_FALSE(report->HasPriceStatus());
  EXPECT_FALSE(report->IsPriceStatusWarning());
  EXPECT_FALSE(report->IsLoading());
  EXPECT_TRUE(report->ErrorMessage().isEmpty());
  // The journal writes its amounts with $, while the report names the currency by its code.
  EXPECT_EQ(report->ReportingCurrency(), "USD");
}

// Without prices shares cannot be added to dollars: the dollars are the figures and the shares
// are named as having no price.
TEST_F(NetWorthReportTest, PlainHistoryAddsUpTheReportingCurrencyAndNamesTheRest) {
  auto report = Loaded(
      "2025-11-20 Opening\n"
      "    Assets:Bank:Checking    $1000.00\n"
      "    Assets:Broker    10 XYZ\n"
      "    Equity:Opening    $-1000.00\n"
      "    Equity:Opening    -10 XYZ\n");
  // The ten shares must not be added as if they were ten dollars, which would give 1010.
  EXPECT_EQ(report->CurrentNetWorth(), Decimal(1000));
  EXPECT_THAT(report->UnpricedCommodities(), ElementsAre("XYZ"));
  EXPECT_FALSE(report->ShowBreakdown());
  EXPECT_FALSE(report->HasCurrencyChange());

  // A journal held in one other commodity is added up in that one.
  ASSERT_TRUE(
      Load("2025-11-20 Opening\n"
           "    Assets:Bank:Euro    500.00 EUR\n"
           "    Equity:Opening\n"));
  // The same report reads the replaced journal, so XYZ from the first load must also leave its
  // list of unpriced commodities.
  WaitFor(report->LoadAsync());
  EXPECT_EQ(report->CurrentNetWorth(), Decimal(500));
  EXPECT_FALSE(report->HasUnpricedCommodities());
}

TEST_F(NetWorthReportTest, ChartRunsFromTheOldestMonthWithThreeSeries) {
  auto report = Loaded(kPlainJournal);

  // The order of the series is fixed: assets, debts, net worth. The checks below pick them by
  // position.
  ASSERT_EQ(report->ChartSeries().size(), 3);
  // The series travel as QVariant. A variant holding some other type gives a default-constructed
  // value here, which the name checks below would then show.
  const auto assets = report->ChartSeries().at(0).value<ChartSeriesData>();
  const auto debts = report->ChartSeries().at(1).value<ChartSeriesData>();
  const auto net_worth = report->ChartSeries().at(2).value<ChartSeriesData>();
  EXPECT_EQ(assets.Name, "Assets");
  EXPECT_EQ(assets.Kind, ChartSeriesData::Column);
  EXPECT_EQ(assets.FillPaletteIndex, 2);
  EXPECT_EQ(assets.MaxBarWidth, 25);
  EXPECT_EQ(debts.Name, "Debts");
  EXPECT_EQ(debts.FillPaletteIndex, 3);
  EXPECT_EQ(net_worth.Name, "Net Worth");
  EXPECT_EQ(net_worth.Kind, ChartSeriesData::Line);
  EXPECT_EQ(net_worth.FillPaletteIndex, ChartSeriesData::kNoPaint);
  EXPECT_EQ(net_worth.StrokePaletteIndex, 1);
  EXPECT_EQ(net_worth.GeometrySize, 6);
  ASSERT_EQ(net_worth.Values.size(), 13);
  // The chart reads from left to right, the reverse of the history rows: 950 of December 2025
  // comes first and 2150 of December 2026 last.
  EXPECT_EQ(net_worth.Values.front(), 950.0);
  EXPECT_EQ(net_worth.Values.back(), 2150.0);
  // The card's 50 is drawn as a positive column, not below the axis.
  EXPECT_EQ(debts.Values.front(), 50.0);

  ASSERT_EQ(report->XAxes().size(), 1);
  const auto x_axis = report->XAxes().at(0).value<ChartAxisData>();
  EXPECT_EQ(x_axis.Labels.front(), "Dec 25");
  EXPECT_EQ(x_axis.Labels.back(), "Dec 26");
  EXPECT_EQ(x_axis.TextSize, 11);
  ASSERT_EQ(report->YAxes().size(), 1);
  // The axis label rounds to whole dollars: 1234.6 becomes 1,235.
  EXPECT_EQ(report->YAxes().at(0).value<ChartAxisData>().label(1234.6), "$1,235");
}

// Each month end of the plain history against hledger's own balance of the asset and liability
// accounts up to that day.
TEST_F(NetWorthReportTest, PlainNetWorthAtEachMonthEndMatchesHledger) {
  const QString hledger = QStandardPaths::findExecutable(QStringLiteral("hledger"));
  // A machine without hledger fails this test instead of skipping it, so the comparison cannot
  // drop out unnoticed.
  ASSERT_FALSE(hledger.isEmpty()) << "hledger is installed by scripts/bootstrap";
  auto report = Loaded(kPlainJournal);
  // Guards the loop below, which would pass without comparing anything if the history were empty.
  ASSERT_EQ(report->History().rowCount(), 13);

  for (NetWorthSnapshotViewModel* row : report->History().Typed()) {
    QProcess process;
    // -e is exclusive: the day after the month end.
    process.start(hledger, {QStringLiteral("-f"), JournalPath(), QStringLiteral("balance"),
                            QStringLiteral("^Assets"), QStringLiteral("^Liabilities"),
                            QStringLiteral("-e"), row->Month().addDays(1).toString(Qt::ISODate),
                            QStringLiteral("-O"), QStringLiteral("csv")});
    // -1 waits without a time limit. The result is false as well when the program could not be
    // started, so the exit code is read only after a real run.
    ASSERT_TRUE(process.waitForFinished(-1));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The last line is "total","$2150.00" (or "0").
    QString total = lines.back().section(u',', 1).remove(u'"').remove(u'$').remove(u',');
    // section(',', 1) keeps everything after the first comma, so a total such as "$2,150.00" is
    // not cut at its thousands separator; without quotes, dollar sign and commas it reads 2150.00.
    const std::optional<Decimal> expected = Decimal::TryParse(total.trimmed());
    ASSERT_TRUE(expected) << lines.back().toStdString();
    // hledger counts liabilities as negative balances, so its total is already assets less debts:
    // 1000 - 50 = 950 for December 2025.
    EXPECT_EQ(row->NetWorth(), *expected) << row->MonthDisplay().toStdString();
  }
}

TEST_F(NetWorthReportTest, ValuedHistoryConvertsEurosAndSplitsOffTheChangeFromRates) {
  auto report = Loaded(kValuedJournal);

  // The price of 1 November 2025 still holds at the end of December 2025, because the next one is
  // dated 1 December 2026.
  ASSERT_EQ(report->History().rowCount(), 13);
  // Dec 2025: $1,000 + 1,000 EUR at 1.10; Dec 2026: at 1.20. XYZ counts nothing.
  EXPECT_EQ(report->History().At(12)->NetWorth(), Decimal(2100));
  EXPECT_EQ(report->History().At(0)->NetWorth(), Decimal(2200));
  EXPECT_EQ(report->CurrentNetWorth(), Decimal(2200));
  EXPECT_EQ(report->TotalAssets(), Decimal(2200));
  // 2200 - 2100 = 100, the same as the part from rates below: in this journal the whole change
  // comes from the euro's price.
  EXPECT_EQ(report->NetWorthChange(), Decimal(100));
  // The euros held at the start x (end rate - start rate) = 1,000 x 0.10.
  EXPECT_EQ(report->CurrencyChangeAmount(), Decimal(100));
  EXPECT_TRUE(report->HasCurrencyChange());

  // Each row pairs the amount held with its value at the end of the range: 1,000 EUR at 1.20 is
  // $1,200. XYZ keeps its row, with a dash where a value would stand, so that the holding is not
  // lost from sight.
  EXPECT_THAT(report->Breakdown(), ElementsAre(CommodityBreakdownRow{"1,000.00 $", "$1,000.00"},
                                               CommodityBreakdownRow{"1,000.00 EUR", "$1,200.00"},
                                               CommodityBreakdownRow{"10.00 XYZ", "\u2014"}));
  EXPECT_TRUE(report->ShowBreakdown());
  EXPECT_THAT(report->UnpricedCommodities(), ElementsAre("XYZ"));
  EXPECT_EQ(report->PriceStatus(), "Missing price for: XYZ. Fetch prices or add them manually.");
  EXPECT_TRUE(report->IsPriceStatusWarning());
}

TEST_F(NetWorthReportTest, ATransferToAnUntickedAccountCountsOnlyTheTickedSide) {
  auto report = Loaded(
      "2025-11-20 Opening\n"
      "    Assets:Bank:Checking    $1000.00\n"
      "    Equity:Opening\n"
      "\n"
      "2026-06-15 To savings\n"
      "    Assets:Bank:Savings    $100.00\n"
      "    Assets:Bank:Checking\n");
  // With both accounts ticked the transfer takes 100 from one and adds it to the other, so nothing
  // changes.
  EXPECT_EQ(report->NetWorthChange(), Decimal(0));

  // Clearing the ticks first and then setting one leaves Checking as the single account that
  // counts, whatever the journal offers.
  report->FilterBar()->UnselectAllAccounts();
  Account(*report, "Bank:Checking")->SetIsSelected(true);
  // The bar has started its own loads meanwhile; this one is the newest.
  WaitFor(report->LoadAsync());

  // Checking goes from 1000 to 900; the 100 that reached Savings is not seen.
  EXPECT_EQ(report->NetWorthChange(), Decimal(-100));
  EXPECT_EQ(report->CurrentNetWorth(), Decimal(900));
  EXPECT_TRUE(report->IsNetWorthChangeNegative());
  EXPECT_FALSE(report->IsLoading());
}

TEST_F(NetWorthReportTest, ASingleMonthShowsNoChangeRatherThanTheLastRangesChange) {
  auto report = Loaded(kPlainJournal);
  // The change must be nonzero here, or the zero at the end would not show that it was reset.
  ASSERT_EQ(report->NetWorthChange(), Decimal(1200));

  report->FilterBar()->SetSelectedPreset(DateRangePreset::ThisMonth);
  WaitFor(report->LoadAsync());

  EXPECT_EQ(report->History().rowCount(), 1);
  // The figures are balances up to the month end, not the month's own movements, so the shorter
  // range leaves them at 2150.
  EXPECT_EQ(report->CurrentNetWorth(), Decimal(2150));
  // A single row has no earlier month to compare with; keeping 1200 from the wider range would be
  // wrong for the range on screen.
  EXPECT_EQ(report->NetWorthChange(), Decimal(0));
}

TEST_F(NetWorthReportTest, AnOlderLoadFinishingLastDoesNotReplaceTheNewerFigures) {
  ASSERT_TRUE(Load(kPlainJournal));
  auto report = MakeReport();
  // Set before the load starts, so that the older load's price read is the one that is held.
  prices_->HoldNext();
  QCoro::Task<> older = report->LoadAsync();
  // The older load must have reached the reader before the range changes; otherwise the newer load
  // could take the hold in its place.
  ASSERT_TRUE(WaitUntil([&] { return prices_->IsHolding(); }));

  // Changing the range starts the newer load, which runs to its end first.
  report->FilterBar()->SetSelectedPreset(DateRangePreset::ThisMonth);
  // One row can come only from the newer load, since the older one covers thirteen months.
  ASSERT_TRUE(WaitUntil([&] { return report->History().rowCount() == 1; }));
  // The newer load has ended the loading state although the older one is still waiting, so the
  // state follows the newest load.
  EXPECT_TRUE(report->IsLoading() == false);

  prices_->Release();
  WaitFor(std::move(older));
  // Had the older load stored its result, there would be thirteen rows here and a change of 1200.
  EXPECT_EQ(report->History().rowCount(), 1);
  EXPECT_EQ(report->NetWorthChange(), Decimal(0));
  EXPECT_FALSE(report->IsLoading());
}

TEST_F(NetWorthReportTest, AReportDestroyedDuringItsLoadEndsTheLoadQuietly) {
  ASSERT_TRUE(Load(kPlainJournal));
  auto report = MakeReport();
  prices_->HoldNext();
  QCoro::Task<> load = report->LoadAsync();
  ASSERT_TRUE(WaitUntil([&] { return prices_->IsHolding(); }));
  // The load is now suspended inside a report that no longer exists; what runs after the release
  // must not use its members.
  report.reset();
  prices_->Release();
  // An exception from the task would come out of this wait and fail the test, so a load that lost
  // its report has to end normally.
  WaitFor(std::move(load));
}

TEST_F(NetWorthReportTest, AReportDestroyedWhileAFetchReloadsEndsTheFetchWithoutTouchingIt) {
  auto report = Loaded(kPlainJournal);
  // One price added and none missing, which makes the fetch go on to reload the report.
  fetch_->answer = PriceFetchResult{1, {}, {}};
  prices_->HoldNext();
  QCoro::Task<> fetch = report->FetchPrices();
  // The fake service has already answered, so the read held here belongs to the reload that
  // follows the fetch.
  ASSERT_TRUE(WaitUntil([&] { return prices_->IsHolding(); }));
  report.reset();
  prices_->Release();
  // The fetch's outcome has no report left to be shown on: the wait says the report went.
  EXPECT_THROW(WaitFor(std::move(fetch)), OperationCancelled);
}

TEST_F(NetWorthReportTest, AFailureInsideTheLoadIsShownAndNeverThrown) {
  auto report = Loaded(kPlainJournal);
  // Makes the price read inside the coming load fail; the load has to turn that into text on the
  // report.
  prices_->FailWith(QStringLiteral("The prices could not be read."));

  WaitFor(report->LoadAsync());

  EXPECT_EQ(report->ErrorMessage(), "The prices could not be read.");
  EXPECT_FALSE(report->IsLoading());
  // The previous figures stay.
  EXPECT_EQ(report->CurrentNetWorth(), Decimal(2150));
}

TEST_F(NetWorthReportTest, FetchingPricesReportsItsOutcomeOverTheMissingPriceWarning) {
  auto report = Loaded(kValuedJournal);
  // Two prices added and XYZ still without one, as the status text below spells out.
  fetch_->answer = PriceFetchResult{2, {QStringLiteral("XYZ")}, {}};
  WaitFor(report->FetchPricesCommand()->ExecuteAsync());
  EXPECT_EQ(fetch_->calls, 1);
  // XYZ is still unpriced after the fetch, so the general warning would apply too; the outcome of
  // the fetch takes its place.
  EXPECT_EQ(report->PriceStatus(), "Added 2; missing price for XYZ.");
  EXPECT_TRUE(report->IsPriceStatusWarning());
  EXPECT_FALSE(report->IsLoading());

  // Only the journal changes here; the report still shows the valued one until the command below.
  ASSERT_TRUE(Load(kPlainJournal));
  // A result with nothing added and nothing missing.
  fetch_->answer = PriceFetchResult{};
  WaitFor(report->FetchPricesCommand()->ExecuteAsync());
  EXPECT_EQ(report->PriceStatus(), "Prices are up to date.");
  EXPECT_FALSE(report->IsPriceStatusWarning());

  // The next load clears the outcome.
  WaitFor(report->LoadAsync());
  // The plain journal has no unpriced commodity, so with the outcome gone no status is left at
  // all.
  EXPECT_FALSE(report->HasPriceStatus());
}

TEST_F(NetWorthReportTest, AddingAPriceAsksForTheUnpricedCommoditiesInTheReportingCurrency) {
  auto report = Loaded(kValuedJournal);
  std::optional<ShowAddPriceCommand> asked;
  int answer = 1;
  // Plays the part of the dialog. It refers to answer rather than copying it, so the second round
  // can reply with another number.
  auto receiver =
      bus_->Register<ShowAddPriceCommand>([&](ShowAddPriceCommand command) -> QCoro::Task<> {
        asked = command;
        command.Complete(answer);
        co_return;
      });

  WaitFor(report->AddPriceCommand()->ExecuteAsync());
  ASSERT_TRUE(asked);
  EXPECT_EQ(*asked->Suggested, QStringList{"XYZ"});
  EXPECT_EQ(asked->Reporting, "USD");
  // The number the dialog completed with appears in the text, in place of the warning about XYZ.
  EXPECT_EQ(report->PriceStatus(), "Added 1 price(s).");

  answer = 0;
  WaitFor(report->AddPriceCommand()->ExecuteAsync());
  // A dialog that added nothing leaves no outcome, so the missing price warning is back and the
  // text of the first round is gone.
  EXPECT_EQ(report->PriceStatus(), "Missing price for: XYZ. Fetch prices or add them manually.");
  // The handler refers to locals of this test while the bus belongs to the fixture, so the
  // registration ends before they go.
  receiver.Dispose();
}

TEST_F(NetWorthReportTest, TheBarHidesCategoriesAndOffersTheTableSwitch) {
  auto report = MakeReport();
  // These settings hold from construction; the report has not been loaded.
  EXPECT_FALSE(report->FilterBar()->ShowCategoryFilter());
  EXPECT_TRUE(report->FilterBar()->ShowTableViewToggle());
  EXPECT_FALSE(report->CanFetchPrices() == false);
  // Without a fetch service the report can still be built, but fetching is not offered.
  NetWorthReportViewModel without(records_, accounts_, currency_, nullptr, bus_, clock_);
  EXPECT_FALSE(without.CanFetchPrices());
}

}  // namespace net_worth_report_view_model_test
}  // namespace quintavel::testing
