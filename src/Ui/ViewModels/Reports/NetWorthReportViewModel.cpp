/*
 * Works out assets, debts and net worth month by month and shows them as headline figures, a
 * history table, a breakdown by commodity and a chart. PrepareLoadAsync reads through the filter
 * bar, Compute does the arithmetic from its arguments alone so that it can run off the UI thread,
 * and the swap passes the result to Apply. Compute has two ways: with historical rates everything
 * is converted to the reporting currency, without them a single currency is added up. Both fill
 * the same result, in which money owed is a positive debt and the months run from oldest to
 * newest, as Apply relies on.
 */
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Common/Bus/Commands.h"
#include "Domain/Services/DailyBalances.h"
#include "Domain/Services/NetWorthCalculator.h"
#include "Domain/Services/Pricing/ValuationResult.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/Charts/ChartSeriesData.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

namespace {

// The chart palette positions of the three series.
constexpr int kNetWorthPaint = 1;
constexpr int kAssetsPaint = 2;
constexpr int kDebtsPaint = 3;

bool SameCurrency(const Commodity& commodity, const QString& reporting) {
  return commodity.Symbol == reporting || CurrencyEquivalence::AreSame(commodity.Symbol, reporting);
}

// Adds the counted amounts one to one, without any rate, so `counted` must hold nothing but
// spellings of one currency. If none of them occurs in the amount, the sum is zero.
Decimal SumOf(const MixedAmount& amount, const QSet<Commodity>& counted) {
  Decimal sum;
  for (auto it = amount.Amounts().cbegin(); it != amount.Amounts().cend(); ++it) {
    if (counted.contains(it.key())) sum += it.value();
  }
  return sum;
}

// Without prices only one currency can be added up: the reporting one (however the journal
// spells it), or the journal's only commodity when it holds just one.
void ComputePlain(const DailyBalances& daily, QDate start, QDate end, const QString& reporting,
                  NetWorthReportResult& result) {
  const std::vector<NetWorthSnapshot> history =
      NetWorthSnapshot::CalculateHistory(daily, start, end);
  // Gathered over every month of the range, not just the last, so a commodity held in January and
  // gone by March still counts as held.
  QSet<Commodity> held;
  for (const NetWorthSnapshot& snapshot : history) {
    for (const MixedAmount* amount :
         {&snapshot.Assets, &snapshot.Tracking, &snapshot.Liabilities}) {
      for (auto it = amount->Amounts().cbegin(); it != amount->Amounts().cend(); ++it) {
        // A zero balance is not a holding. Counting it would list the commodity as unpriced and
        // could defeat the single-commodity case below.
        if (!it.value().IsZero()) held.insert(it.key());
      }
    }
  }
  QSet<Commodity> counted;
  for (const Commodity& commodity : held) {
    if (SameCurrency(commodity, reporting)) counted.insert(commodity);
  }
  // With USD as the reporting currency and a journal holding only EUR, the EUR amounts are added
  // up. With EUR and GBP nothing is counted: every month shows zero and both are listed as
  // unpriced.
  if (counted.isEmpty() && held.size() == 1) counted = held;
  for (const Commodity& commodity : held) {
    if (!counted.contains(commodity)) result.Unpriced.append(commodity.Symbol);
  }
  // A QSet iterates in no fixed order, so the names are sorted to keep the list the same from load
  // to load. The order is ordinal, with capitals before small letters.
  std::sort(result.Unpriced.begin(), result.Unpriced.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });

  result.Months.reserve(history.size());
  for (const NetWorthSnapshot& snapshot : history) {
    // An account's side follows its type, not its balance's sign: an overdrawn asset lowers
    // the assets and an overpaid debt lowers the debts.
    const Decimal assets = SumOf(snapshot.Assets, counted) + SumOf(snapshot.Tracking, counted);
    // Money owed is a negative balance, so the sign is turned. Assets of 1000, tracking accounts
    // of 200 and liabilities of -300 give assets 1200, debts 300 and a net worth of 900.
    const Decimal debts = -SumOf(snapshot.Liabilities, counted);
    result.Months.push_back({snapshot.Date, assets, debts, assets - debts});
  }
}

// Fills the result from snapshots already converted to the reporting currency. Unlike
// ComputePlain, which gathers unpriced commodities over the whole range, this takes them from the
// last month alone, the same month the breakdown describes.
void ComputeValued(const DailyBalances& daily, QDate start, QDate end, const QString& reporting,
                   const HistoricalRates& rates, NetWorthReportResult& result) {
  const std::vector<ItemizedNetWorthSnapshot> history =
      ItemizedNetWorthSnapshot::CalculateHistory(daily, start, end, reporting, rates);
  result.Months.reserve(history.size());
  for (const ItemizedNetWorthSnapshot& snapshot : history) {
    result.Months.push_back({snapshot.Date, snapshot.Assets.Amount + snapshot.Tracking.Amount,
                             -snapshot.Liabilities.Amount, snapshot.NetWorth.Amount});
  }
  // Keeps just the part of the change that comes from moving rates; the rest of the decomposition
  // is not used here.
  result.CurrencyChange =
      CurrencyChange::Decompose(daily, start, end, reporting, rates).FromRates.Amount;
  // back() on an empty vector is undefined. Leaving here keeps the unpriced list and the breakdown
  // empty.
  if (history.empty()) return;

  const ItemizedNetWorthSnapshot& last = history.back();
  if (last.Unpriced) result.Unpriced = *last.Unpriced;
  std::sort(result.Unpriced.begin(), result.Unpriced.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
  // Liabilities keep their negative sign here, so each commodity is netted across the three sides:
  // 500 EUR of assets and -200 EUR of debt become one line of 300 EUR.
  const MixedAmount held =
      last.AssetsByCommodity.Add(last.TrackingByCommodity).Add(last.LiabilitiesByCommodity);
  std::vector<ValuationLine> lines = ValuationResult::Lines(held, reporting, rates, end);
  std::sort(lines.begin(), lines.end(), [](const ValuationLine& a, const ValuationLine& b) {
    return a.Commodity.compare(b.Commodity, Qt::CaseSensitive) < 0;
  });
  // A line without a rate keeps its native amount and shows the missing-value text instead of a
  // zero, which would read as worthless.
  for (const ValuationLine& line : lines) {
    result.Breakdown.push_back(
        {ReportAmountText::FormatNumber(line.Native, 2) + u' ' + line.Commodity,
         line.Converted ? ReportAmountText::FormatMoney(*line.Converted)
                        : ReportAmountText::Missing()});
  }
}

}  // namespace

// ---- NetWorthSnapshotViewModel ----

NetWorthSnapshotViewModel::NetWorthSnapshotViewModel(QDate month, Decimal assets, Decimal debts,
                                                     Decimal net_worth, QObject* parent)
    : QObject(parent), month_(month), assets_(assets), debts_(debts), net_worth_(net_worth) {}

// The locale is looked up on each call, so the month's name follows the application's current
// default locale.
QString NetWorthSnapshotViewModel::MonthDisplay() const {
  return QLocale().toString(month_, QStringLiteral("MMM yyyy"));
}

// Setting the value already held is silent. The three figures are independent of each other: net
// worth is not recalculated here, so a caller that changes the assets or debts has to set it as
// well.
void NetWorthSnapshotViewModel::SetAssets(Decimal value) {
  if (assets_ == value) return;
  assets_ = value;
  emit assetsChanged();
}

void NetWorthSnapshotViewModel::SetDebts(Decimal value) {
  if (debts_ == value) return;
  debts_ = value;
  emit debtsChanged();
}

void NetWorthSnapshotViewModel::SetNetWorth(Decimal value) {
  if (net_worth_ == value) return;
  net_worth_ = value;
  emit netWorthChanged();
}

// ---- the computation ----

NetWorthReportResult NetWorthReportResult::Compute(std::shared_ptr<const RecordList> records,
                                                   const ReportAccountSelection& accounts,
                                                   QDate start, QDate end,
                                                   const ReportCurrency& currency) {
  // Compared with `records` by pointer below, not by content: the same pointer back means that
  // nothing was filtered out. An equal copy would give the same figures and merely lose the shared
  // day totals.
  const std::shared_ptr<const RecordList> counted = ReportPostingFilter::Apply(records, accounts);
  // Every account: the day totals of the whole list, which the other reports share. A choice of
  // accounts makes a list of its own.
  const std::shared_ptr<const DailyBalances> daily =
      counted == records ? DailyBalances::Of(counted)
                         : std::make_shared<const DailyBalances>(*counted);
  NetWorthReportResult result;
  result.Valued = currency.HasHistoricalRates;
  const QString& reporting = currency.ReportingCurrency.Symbol;
  // Rates is dereferenced in this branch alone, so HasHistoricalRates may be true only when Rates
  // is set.
  if (result.Valued) {
    ComputeValued(*daily, start, end, reporting, *currency.Rates, result);
  } else {
    ComputePlain(*daily, start, end, reporting, result);
  }
  return result;
}

// ---- NetWorthReportViewModel ----

NetWorthReportViewModel::NetWorthReportViewModel(std::shared_ptr<IRecordRepo> records,
                                                 std::shared_ptr<IAccountRepo> accounts,
                                                 std::shared_ptr<ReportCurrencyContext> currency,
                                                 std::shared_ptr<IPriceFetchService> prices,
                                                 std::shared_ptr<IBus> bus,
                                                 std::shared_ptr<IClock> clock, QObject* parent)
    : PricedReportViewModelBase(std::move(prices), std::move(bus), parent),
      records_(records),
      currency_(std::move(currency)),
      filter_bar_(new ReportFilterBarViewModel(std::move(records), std::move(accounts), {},
                                               std::move(clock), this)),
      history_(new ObjectList<NetWorthSnapshotViewModel>(ObjectListModel::Ownership::Owning, this)),
      breakdown_(new ValueListModel<CommodityBreakdownRow>(
          {{"native", [](const CommodityBreakdownRow& row) { return QVariant(row.Native); }},
           {"converted", [](const CommodityBreakdownRow& row) { return QVariant(row.Converted); }}},
          this)) {
  // The bar was created with an empty callback and gets its listener last, so setting the two
  // switches cannot start a load from within the constructor.
  filter_bar_->SetShowCategoryFilter(false);
  filter_bar_->SetShowTableViewToggle(true);
  filter_bar_->SetOnFilterChanged([this]() { return LoadAsync(); });
}

NetWorthReportViewModel::~NetWorthReportViewModel() = default;

QCoro::Task<Result<ReportWork>> NetWorthReportViewModel::PrepareLoadAsync(int) {
  Result<ReportReading> read = co_await ReadThroughBarAsync(filter_bar_, records_, currency_);
  // A failed read ends here as a failed result, before any work exists, so this load swaps in no
  // figures.
  if (!read.IsOk()) co_return Result<ReportWork>::Fail(std::move(read).Error());
  // Copied out of the bar before the work starts, because the work must not read the bar from
  // another thread.
  ReportAccountSelection accounts = ReportAccountSelection::From(*filter_bar_);
  ReportWork work = [this, reading = std::move(read).Value(),
                     accounts = std::move(accounts)]() -> ReportSwap {
    NetWorthReportResult result = NetWorthReportResult::Compute(
        reading.Records, accounts, reading.Start, reading.End, reading.Currency);
    // `reading` stays with the work, so the currency's symbol and the result are given to the swap
    // as its own values.
    return [this, reporting = reading.Currency.ReportingCurrency.Symbol,
            result = std::move(result)]() mutable {
      SetReportingCurrency(reporting);
      Apply(std::move(result));
    };
  };
  co_return Result<ReportWork>::Ok(std::move(work));
}

void NetWorthReportViewModel::Apply(NetWorthReportResult result) {
  // Refers into `result`, so Months must stay in place until BuildChart at the end; the move of
  // Breakdown further down does not touch it.
  const std::vector<NetWorthReportResult::Month>& months = result.Months;
  SetUnpricedCommodities(result.Unpriced);
  // Only the valued computation fills this in; without rates the change is zero, which also turns
  // HasCurrencyChange off.
  const Decimal currency_change = result.Valued ? result.CurrencyChange : Decimal();
  SetProperty(currency_change_amount_, currency_change, QStringLiteral("CurrencyChangeAmount"),
              {QStringLiteral("IsCurrencyChangeNegative")});
  SetProperty(has_currency_change_, !currency_change.IsZero(), QStringLiteral("HasCurrencyChange"));
  breakdown_->Reset(std::move(result.Breakdown));
  // Read after the reset, so it judges the new rows. One commodity gives no breakdown; two or more
  // do.
  SetProperty(show_breakdown_, breakdown_->Rows().size() > 1, QStringLiteral("ShowBreakdown"));

  // An empty history shows zeros rather than the figures of an earlier range, and a single
  // month has not changed.
  const NetWorthReportResult::Month none{};
  // Both branches are existing objects, so the reference binds without a copy and `none` has to
  // outlive it.
  const NetWorthReportResult::Month& first = months.empty() ? none : months.front();
  const NetWorthReportResult::Month& last = months.empty() ? none : months.back();
  SetProperty(total_assets_, last.Assets, QStringLiteral("TotalAssets"));
  SetProperty(total_debts_, last.Debts, QStringLiteral("TotalDebts"));
  SetProperty(current_net_worth_, last.NetWorth, QStringLiteral("CurrentNetWorth"),
              {QStringLiteral("IsNetWorthNegative")});
  // Measured between the first and last snapshots: 900, 1000 and 1150 give 250. Whatever happened
  // before the first snapshot is not part of it.
  SetProperty(net_worth_change_, last.NetWorth - first.NetWorth, QStringLiteral("NetWorthChange"),
              {QStringLiteral("IsNetWorthChangeNegative")});

  std::vector<NetWorthSnapshotViewModel*> rows;
  rows.reserve(months.size());
  // The table lists the newest month first, while the chart below is given the months in their
  // original order.
  for (auto it = months.rbegin(); it != months.rend(); ++it) {
    rows.push_back(new NetWorthSnapshotViewModel(it->Date, it->Assets, it->Debts, it->NetWorth));
  }
  history_->Reset(std::move(rows));
  BuildChart(months);
}

// Builds two column series and a line over the same months. Debts arrive as positive amounts, so
// their columns rise beside the assets instead of hanging below zero.
void NetWorthReportViewModel::BuildChart(const std::vector<NetWorthReportResult::Month>& months) {
  const QLocale locale;
  QStringList labels;
  ChartSeriesData assets;
  assets.Kind = ChartSeriesData::Column;
  assets.Name = QStringLiteral("Assets");
  assets.FillPaletteIndex = kAssetsPaint;
  assets.MaxBarWidth = 25;
  ChartSeriesData debts;
  debts.Kind = ChartSeriesData::Column;
  debts.Name = QStringLiteral("Debts");
  debts.FillPaletteIndex = kDebtsPaint;
  debts.MaxBarWidth = 25;
  ChartSeriesData net_worth;
  net_worth.Kind = ChartSeriesData::Line;
  net_worth.Name = QStringLiteral("Net Worth");
  net_worth.StrokePaletteIndex = kNetWorthPaint;
  net_worth.StrokeThickness = 2;
  net_worth.GeometrySize = 6;
  net_worth.GeometryStrokePaletteIndex = kNetWorthPaint;
  net_worth.GeometryStrokeThickness = 2;
  // The label and the three values are appended in the same pass, which keeps position i of every
  // list on the same month. The conversion to double can lose exactness and serves the drawing
  // alone; the shown figures stay Decimal.
  for (const NetWorthReportResult::Month& month : months) {
    labels.append(locale.toString(month.Date, QStringLiteral("MMM yy")));
    assets.Values.append(month.Assets.ToDouble());
    debts.Values.append(month.Debts.ToDouble());
    net_worth.Values.append(month.NetWorth.ToDouble());
  }
  ChartAxisData x_axis;
  x_axis.Labels = std::move(labels);
  x_axis.LabelsRotation = 0;
  x_axis.TextSize = 11;
  ChartAxisData y_axis;
  y_axis.TextSize = 11;
  y_axis.LabelFor =
      std::make_shared<const ChartAxisData::Labeler>(&ReportAmountText::FormatAxisValue);

  // A new list each load: the view rebuilds its chart from it.
  OnPropertyChanging(QStringLiteral("ChartSeries"));
  // fromValue stores a copy, so the series must be complete by now; a later change to the locals
  // would not reach the chart.
  chart_series_ = {QVariant::fromValue(assets), QVariant::fromValue(debts),
                   QVariant::fromValue(net_worth)};
  OnPropertyChanged(QStringLiteral("ChartSeries"));
  OnPropertyChanging(QStringLiteral("XAxes"));
  x_axes_ = {QVariant::fromValue(x_axis)};
  OnPropertyChanged(QStringLiteral("XAxes"));
  OnPropertyChanging(QStringLiteral("YAxes"));
  y_axes_ = {QVariant::fromValue(y_axis)};
  OnPropertyChanged(QStringLiteral("YAxes"));
}

}  // namespace quintavel
