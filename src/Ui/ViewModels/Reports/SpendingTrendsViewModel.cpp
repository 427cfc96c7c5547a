/*
 * Loads records through the filter bar, sums their spending by month and turns the months into
 * chart series, axes, table rows and totals. A load has three steps: PrepareLoadAsync awaits the
 * records, the work it returns calculates from captured values, and the swap that work returns
 * writes the members. The swap goes through Apply, which sets the figures and then calls
 * BuildChart. The chart helpers share two lists, series and columns, where the same position means
 * the same column, and each column holds one amount per month in snapshot order.
 */
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Reports/CategoryPostingSelection.h"

namespace quintavel {

namespace {

const QString kOther = QStringLiteral("Other");

// A chart value as an amount: through its shortest exact text, so 0.1 stays 0.1.
Decimal ToDecimal(double value) {
  // The text has ten decimals, so 0.1 passes as 0.1000000000 and digits beyond the tenth are
  // rounded off. Text that does not parse becomes 0.
  return Decimal::TryParse(QString::number(value, 'f', 10)).value_or(Decimal());
}

// The Y axis's text of a value: the shared formatter's whole amount, else the culture's.
QString AmountLabel(double value) {
  // The formatter is fetched on each call, so an axis that already exists follows a later change
  // of formatter.
  if (const std::shared_ptr<ICurrencyFormatter> formatter = CurrencyFormatConverter::Formatter()) {
    return formatter->FormatNoDecimals(ToDecimal(value));
  }
  const QLocale locale;
  return locale.toCurrencyString(value, locale.currencySymbol(), 0);
}

// PaletteIndex stays -1 here, so a caller sets either a palette position or a fixed fill.
SpendingChartSeries Column(QString name, QList<double> values) {
  SpendingChartSeries column;
  column.Kind = SpendingChartSeries::SeriesKind::StackedColumn;
  column.Name = std::move(name);
  column.Values = std::move(values);
  column.MaxBarWidth = 30;
  return column;
}

// A category's spending over the whole range.
struct NamedSpending {
  QString Name;
  Decimal Sum;
};

// The names with the most spending over the whole range, as many as the palette has colours;
// equal sums keep first-met order.
std::vector<NamedSpending> TopCategories(const std::vector<MonthlySpendingSnapshot>& snapshots) {
  // The hash stores positions in this vector rather than pointers, as push_back may move the
  // elements.
  std::vector<NamedSpending> names;
  QHash<QString, std::size_t> index;
  for (const MonthlySpendingSnapshot& snapshot : snapshots) {
    for (const CategorySpending& entry : snapshot.Categories) {
      auto found = index.constFind(entry.CategoryName);
      if (found == index.cend()) {
        // The size before push_back is the position the new name is about to take.
        found = index.insert(entry.CategoryName, names.size());
        names.push_back(NamedSpending{entry.CategoryName, Decimal()});
      }
      names[*found].Sum += entry.Amount;
    }
  }
  // Sums of 50, 80 and 50 become 80, first 50, second 50. The positions in the hash no longer hold
  // after this sort.
  std::stable_sort(names.begin(), names.end(),
                   [](const NamedSpending& a, const NamedSpending& b) { return a.Sum > b.Sum; });
  // With ten names the two smallest are dropped here, and their amounts end up in the rest column.
  if (names.size() > static_cast<std::size_t>(kChartPaletteSize)) names.resize(kChartPaletteSize);
  return names;
}

// The amount of `name` in a month (its first entry; 0 when the month has none).
Decimal AmountIn(const MonthlySpendingSnapshot& snapshot, const QString& name) {
  for (const CategorySpending& entry : snapshot.Categories) {
    if (entry.CategoryName == name) return entry.Amount;
  }
  return Decimal();
}

// A stacked column per category, in its palette colour; `columns` gets each one's amounts.
void AddCategoryColumns(const std::vector<NamedSpending>& names,
                        const std::vector<MonthlySpendingSnapshot>& snapshots,
                        std::vector<SpendingChartSeries>& series,
                        std::vector<std::vector<Decimal>>& columns) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    QList<double> values;
    std::vector<Decimal> amounts;
    // Every month adds a value, 0 included, so that a position in the column is the same month in
    // all columns.
    for (const MonthlySpendingSnapshot& snapshot : snapshots) {
      amounts.push_back(AmountIn(snapshot, names[i].Name));
      values.append(amounts.back().ToDouble());
    }
    SpendingChartSeries column = Column(names[i].Name, std::move(values));
    column.PaletteIndex = static_cast<int>(i % kChartPaletteSize);
    series.push_back(std::move(column));
    // Pushed together with the series, because AddToolTips finds a column's series by its
    // position.
    columns.push_back(std::move(amounts));
  }
}

// The rest of each month as an "Other" column, when any month has a rest. Worked out exactly: in
// floating point a month whose entries are all shown could leave a crumb and draw an "Other" of
// nothing.
void AddRestColumn(const std::vector<MonthlySpendingSnapshot>& snapshots,
                   std::vector<SpendingChartSeries>& series,
                   std::vector<std::vector<Decimal>>& columns) {
  std::vector<Decimal> rest;
  bool any_rest = false;
  for (std::size_t month = 0; month < snapshots.size(); ++month) {
    // What the category columns leave of the month: a total of 100 with columns of 60 and 30
    // leaves 10.
    Decimal left = snapshots[month].Total;
    for (const std::vector<Decimal>& column : columns) left -= column[month];
    // Negative amounts among the categories not shown can push the total below the shown sum. A
    // total of 90 with 100 shown gives -10, which counts as no rest.
    if (left <= Decimal()) left = Decimal();
    any_rest = any_rest || left > Decimal();
    rest.push_back(left);
  }
  // Without a rest both lists stay as they are, so the chart gets no empty series.
  if (!any_rest) return;
  QList<double> values;
  for (const Decimal& amount : rest) values.append(amount.ToDouble());
  SpendingChartSeries other = Column(kOther, std::move(values));
  // PaletteIndex is still -1, which makes this fill the one that counts.
  other.Fill = QColor::fromRgba(kChartRestColor);
  series.push_back(std::move(other));
  // The rest joins the columns too, so that it gets tooltips and counts in the stack they are
  // measured against.
  columns.push_back(rest);
}

// Tooltips of the columns: the amount and its share of the month's stack.
void AddToolTips(const std::vector<std::vector<Decimal>>& columns, std::size_t months,
                 const ICurrencyFormatter* formatter, const QLocale& locale,
                 std::vector<SpendingChartSeries>& series) {
  for (std::size_t s = 0; s < columns.size(); ++s) {
    QStringList tips;
    for (std::size_t month = 0; month < months; ++month) {
      // The share is taken of the columns as drawn, not of the snapshot's total: 30 in a stack of
      // 120 reads 25.0%.
      Decimal stack;
      for (const std::vector<Decimal>& column : columns) stack += column[month];
      const Decimal value = columns[s][month];
      // A month without amounts has a stack of 0, and the check keeps it from being a divisor.
      const double share = stack.IsZero() ? 0.0 : (value / stack * Decimal(100)).ToDouble();
      const QString amount = formatter ? formatter->FormatDisplay(value) : value.ToString();
      tips.append(amount + QStringLiteral(" (") + locale.toString(share, 'f', 1) +
                  QStringLiteral("%)"));
    }
    series[s].ToolTips = std::move(tips);
  }
}

// The line of each month's total over the columns.
SpendingChartSeries TotalLine(const std::vector<MonthlySpendingSnapshot>& snapshots) {
  // The line has no tooltips and cannot be hovered, which leaves the pointer to the columns
  // beneath it.
  SpendingChartSeries line;
  line.Kind = SpendingChartSeries::SeriesKind::Line;
  line.Name = QStringLiteral("Total");
  for (const MonthlySpendingSnapshot& snapshot : snapshots) {
    line.Values.append(snapshot.Total.ToDouble());
  }
  line.Stroke = QColor::fromRgba(0xFFFFFFFF);
  line.StrokeThickness = 2;
  line.GeometrySize = 4;
  line.IsHoverable = false;
  return line;
}

}  // namespace

// `records` is copied into records_ and only later moved into the filter bar. Members are
// initialised in the order the class declares them, so records_ has to stay declared before
// filter_bar_.
SpendingTrendsViewModel::SpendingTrendsViewModel(std::shared_ptr<IRecordRepo> records,
                                                 std::shared_ptr<IAccountRepo> accounts,
                                                 std::shared_ptr<ReportCurrencyContext> currency,
                                                 std::shared_ptr<IClock> clock, QObject* parent)
    : FlowReportViewModelBase(LoadingLasts::UntilTheLastEnds, parent),
      records_(records),
      currency_(std::move(currency)),
      trend_rows_(new ValueListModel<SpendingTrendRowViewModel>(
          {{"month", [](const SpendingTrendRowViewModel& row) { return row.Month; }},
           {"totalSpending",
            [](const SpendingTrendRowViewModel& row) {
              return QVariant::fromValue(row.TotalSpending);
            }},
           {"comparedToAverage",
            [](const SpendingTrendRowViewModel& row) {
              return QVariant::fromValue(row.ComparedToAverage);
            }}},
          this)),
      filter_bar_(new ReportFilterBarViewModel(
          std::move(records), std::move(accounts), [this] { return LoadAsync(); }, std::move(clock),
          this)) {
  // The order matters: PrepareLoadAsync takes index 1 to mean "Group".
  filter_bar_->SetGroupModeOptions({QStringLiteral("Category"), QStringLiteral("Group")});
  filter_bar_->SetShowTableViewToggle(true);
}

QCoro::Task<Result<ReportWork>> SpendingTrendsViewModel::PrepareLoadAsync(int) {
  Result<ReportReading> read = co_await ReadThroughBarAsync(filter_bar_, records_, currency_);
  // A failed read hands on its error and yields no work, so the figures of the previous load stay.
  if (!read.IsOk()) co_return Result<ReportWork>::Fail(std::move(read).Error());
  // The bar's choices are copied before the work is made, so the work itself does not read the
  // filter bar.
  CategoryPostingSelection selection = CategoryPostingSelection::Of(*filter_bar_);
  const bool by_group = filter_bar_->SelectedGroupModeIndex() == 1;
  ReportWork work = [this, reading = std::move(read).Value(), selection = std::move(selection),
                     by_group]() -> ReportSwap {
    const RecordList records = selection.Narrow(reading.Filter.Keep(*reading.Records));
    const QDate start = reading.Start;
    const QDate end = reading.End;
    // The currency is chosen from the records left after filtering, and the unpriced check below
    // uses the same one.
    const QString valuation = reading.Currency.FlowCurrency(records);
    const SpendingCalculator::Currency code = SpendingCalculator::Currency::Some(valuation);
    // A plain pointer into `reading`, which the work holds by value for as long as it runs.
    const IRateSource* rates = reading.Currency.Rates.get();
    Computed computed;
    computed.Snapshots =
        by_group
            ? SpendingCalculator::CalculateMonthlyTrendsByGroup(records, start, end, code, rates)
            : SpendingCalculator::CalculateMonthlyTrends(records, start, end, code, rates);
    computed.Unpriced = SpendingCalculator::UnpricedCommodities(
        records, start, end, valuation, rates, &SpendingCalculator::IsExpensePosting);
    // Members are written only in this step. It moves its captured data out, so it is good for one
    // run.
    return [this, computed = std::move(computed)]() mutable {
      SetUnpricedCommodities(std::move(computed.Unpriced));
      Apply(computed.Snapshots);
    };
  };
  co_return Result<ReportWork>::Ok(std::move(work));
}

void SpendingTrendsViewModel::Apply(const std::vector<MonthlySpendingSnapshot>& snapshots) {
  Decimal total;
  for (const MonthlySpendingSnapshot& snapshot : snapshots) total += snapshot.Total;
  SetProperty(total_spending_, total, QStringLiteral("TotalSpending"));
  // Months without spending count as well: 100, 50 and 0 average 50, and their rows compare as 50,
  // 0 and -50. No months at all give 0 instead of a division by zero.
  const Decimal average =
      snapshots.empty() ? Decimal() : total / Decimal(static_cast<std::int64_t>(snapshots.size()));
  SetProperty(average_monthly_spending_, average, QStringLiteral("AverageMonthlySpending"));

  const QLocale locale;
  std::vector<SpendingTrendRowViewModel> rows;
  rows.reserve(snapshots.size());
  for (const MonthlySpendingSnapshot& snapshot : snapshots) {
    rows.push_back(
        SpendingTrendRowViewModel{locale.toString(snapshot.Date, QStringLiteral("MMM yyyy")),
                                  snapshot.Total, snapshot.Total - average});
  }
  trend_rows_->Reset(std::move(rows));
  // Judged by entries, not by the total: a month whose entries cancel out to 0 is still something
  // to show. A range without months counts as empty.
  const bool empty = std::all_of(
      snapshots.begin(), snapshots.end(),
      [](const MonthlySpendingSnapshot& snapshot) { return snapshot.Categories.empty(); });
  SetProperty(is_empty_, empty, QStringLiteral("IsEmpty"));
  BuildChart(snapshots);
}

void SpendingTrendsViewModel::BuildChart(const std::vector<MonthlySpendingSnapshot>& snapshots) {
  const std::vector<NamedSpending> names = TopCategories(snapshots);
  const QLocale locale;
  QStringList labels;
  for (const MonthlySpendingSnapshot& snapshot : snapshots) {
    labels.append(locale.toString(snapshot.Date, QStringLiteral("MMM yy")));
  }
  std::vector<SpendingChartSeries> series;
  std::vector<std::vector<Decimal>> columns;
  // The order is fixed: the rest is what the category columns leave over, and the tooltips need
  // every column in place to know the stack. The total line comes last because it has no entry in
  // `columns` and would shift the positions.
  AddCategoryColumns(names, snapshots, series, columns);
  AddRestColumn(snapshots, series, columns);
  const std::shared_ptr<ICurrencyFormatter> formatter = currency_->Formatter();
  AddToolTips(columns, snapshots.size(), formatter.get(), locale, series);
  series.push_back(TotalLine(snapshots));

  // Announced on each build without comparing old and new. The axes below do the same; they hold a
  // std::function, which has no equality between two functions.
  OnPropertyChanging(QStringLiteral("ChartSeries"));
  chart_series_ = std::move(series);
  OnPropertyChanged(QStringLiteral("ChartSeries"));

  SpendingChartAxis x;
  x.Labels = std::move(labels);
  x.LabelsRotation = 0;
  x.TextSize = 11;
  OnPropertyChanging(QStringLiteral("XAxes"));
  x_axes_ = {std::move(x)};
  OnPropertyChanged(QStringLiteral("XAxes"));

  SpendingChartAxis y;
  y.TextSize = 11;
  // A free function captures nothing, so copies of the axis given to QML do not depend on this
  // object's lifetime.
  y.Labeler = &AmountLabel;
  OnPropertyChanging(QStringLiteral("YAxes"));
  y_axes_ = {std::move(y)};
  OnPropertyChanged(QStringLiteral("YAxes"));
}

}  // namespace quintavel
