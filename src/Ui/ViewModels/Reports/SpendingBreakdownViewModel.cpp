/*
 * Breaks expenses down by category, group or payee into rows, a total and a pie chart, and opens
 * the matching records when an entry is chosen. A change in the filter bar starts a load:
 * PrepareLoadAsync copies the bar's choices on the UI thread, the work item computes the figures
 * from them, and the returned swap calls Apply. Apply sets the total before BuildChart, which
 * relies on it. The group-to-category map kept from the last applied load is what
 * NavigateToCategory uses to turn a group name into its categories.
 */
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"

#include <exception>
#include <optional>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/ViewModels/Reports/CategoryPostingSelection.h"

namespace quintavel {

namespace {

// NavigateToCategory recognises both entries by comparing this text, so the chart label and the
// check must share the constant.
const QString kEverythingElse = QStringLiteral("Everything Else");
const QString kNoPayee = QStringLiteral("(No Payee)");

// The values are positions in the option list given to the bar in the constructor; reordering one
// means reordering the other.
enum GroupMode { kByCategory = 0, kByGroup = 1, kByPayee = 2 };

// An index outside the three modes, such as -1 or 7, falls back to categories.
GroupMode ModeOf(int index) {
  return index == kByGroup ? kByGroup : index == kByPayee ? kByPayee : kByCategory;
}

SpendingChartSeries Slice(QString name, const Decimal& amount, QString tooltip) {
  SpendingChartSeries slice;
  slice.Kind = SpendingChartSeries::SeriesKind::Pie;
  slice.Values = {amount.ToDouble()};
  // The label copies the name before the next line moves it away.
  slice.DataLabel = name;
  slice.Name = std::move(name);
  slice.MaxRadialColumnWidth = 140;
  slice.DataLabelsSize = 12;
  slice.ToolTips = {std::move(tooltip)};
  return slice;
}

}  // namespace

SpendingBreakdownViewModel::SpendingBreakdownViewModel(
    std::shared_ptr<IRecordRepo> records, std::shared_ptr<IAccountRepo> accounts,
    std::shared_ptr<IBus> bus, std::shared_ptr<ReportCurrencyContext> currency,
    std::shared_ptr<IClock> clock, QObject* parent)
    : FlowReportViewModelBase(LoadingLasts::UntilTheLastEnds, parent),
      records_(records),
      bus_(std::move(bus)),
      currency_(std::move(currency)),
      categories_(new ValueListModel<CategorySpendingViewModel>(
          {{"categoryName", [](const CategorySpendingViewModel& row) { return row.CategoryName; }},
           {"amount",
            [](const CategorySpendingViewModel& row) { return QVariant::fromValue(row.Amount); }},
           {"percentage",
            [](const CategorySpendingViewModel& row) { return row.Percentage.ToDouble(); }}},
          this)),
      filter_bar_(new ReportFilterBarViewModel(
          std::move(records), std::move(accounts), [this] { return LoadAsync(); }, std::move(clock),
          this)) {
  filter_bar_->SetGroupModeOptions(
      {QStringLiteral("Category"), QStringLiteral("Group"), QStringLiteral("Payee")});
  filter_bar_->SetShowTableViewToggle(true);
}

void SpendingBreakdownViewModel::SetTotalSpending(Decimal total) {
  SetProperty(total_spending_, total, QStringLiteral("TotalSpending"));
}

// Maps each group to the distinct names of its expense categories, in the order they are first
// met. Virtual postings and those without an amount are passed over, so a category with no other
// postings gets no entry.
QHash<QString, QStringList> SpendingBreakdownViewModel::BuildGroupToCategoryMap(
    const RecordList& records) {
  QHash<QString, QStringList> map;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount ||
          posting.Account.InferType() != AccountType::Expense()) {
        continue;
      }
      const QString category = posting.Account.DisplayName();
      QStringList& categories = map[SpendingCalculator::GetGroupName(posting.Account)];
      if (!categories.contains(category)) categories.append(category);
    }
  }
  return map;
}

QCoro::Task<Result<ReportWork>> SpendingBreakdownViewModel::PrepareLoadAsync(int) {
  Result<ReportReading> read = co_await ReadThroughBarAsync(filter_bar_, records_, currency_);
  if (!read.IsOk()) co_return Result<ReportWork>::Fail(std::move(read).Error());
  CategoryPostingSelection selection = CategoryPostingSelection::Of(*filter_bar_);
  // Mode and selection are read here on the UI thread and given to the work item as copies, so it
  // never reads the bar while the user changes it.
  const GroupMode mode = ModeOf(filter_bar_->SelectedGroupModeIndex());
  ReportWork work = [this, reading = std::move(read).Value(), selection = std::move(selection),
                     mode]() -> ReportSwap {
    // The currency, the unpriced list, the entries and the group map all come from these narrowed
    // records, so they agree with each other.
    const RecordList records = selection.Narrow(reading.Filter.Keep(*reading.Records));
    const QDate start = reading.Start;
    const QDate end = reading.End;
    const QString valuation = reading.Currency.FlowCurrency(records);
    const SpendingCalculator::Currency code = SpendingCalculator::Currency::Some(valuation);
    // Borrowed from the reading, which the work item owns and which therefore outlives the
    // calculations.
    const IRateSource* rates = reading.Currency.Rates.get();
    Computed computed;
    computed.Unpriced = SpendingCalculator::UnpricedCommodities(
        records, start, end, valuation, rates, &SpendingCalculator::IsExpensePosting);
    switch (mode) {
      case kByGroup:
        computed.Entries = SpendingCalculator::CalculateByGroup(records, start, end, code, rates);
        computed.GroupCategories = BuildGroupToCategoryMap(records);
        break;
      case kByPayee:
        computed.Entries = SpendingCalculator::CalculateByPayee(records, start, end, code, rates);
        break;
      case kByCategory:
        computed.Entries =
            SpendingCalculator::CalculateByCategory(records, start, end, code, rates);
        break;
    }
    // The lambda is mutable so that the figures can be moved out of it, which means only its first
    // call delivers them.
    return [this, computed = std::move(computed)]() mutable { Apply(std::move(computed)); };
  };
  co_return Result<ReportWork>::Ok(std::move(work));
}

void SpendingBreakdownViewModel::Apply(Computed computed) {
  // Empty unless the load was by group, so a map from an earlier grouping does not linger.
  group_categories_ = std::move(computed.GroupCategories);
  SetUnpricedCommodities(std::move(computed.Unpriced));
  // The total is net: entries of 300, 100 and -50 give 350. The negative entry gets no row, so the
  // rows show about 85.7 and 28.6 percent, which together exceed 100.
  Decimal total;
  for (const CategorySpending& entry : computed.Entries) total += entry.Amount;
  SetTotalSpending(total);

  std::vector<CategorySpending> positive;
  std::vector<CategorySpendingViewModel> rows;
  const Decimal hundred(100);
  for (const CategorySpending& entry : computed.Entries) {
    if (entry.Amount <= Decimal()) continue;
    positive.push_back(entry);
    // A net total of zero or less gives 0 percent instead of a division; 50 and -80 leave one row
    // of 50 at 0.
    const Decimal percentage = total > Decimal() ? entry.Amount / total * hundred : Decimal();
    rows.push_back(CategorySpendingViewModel{entry.CategoryName, entry.Amount, percentage});
  }
  // Must come before the rows are moved into the model on the next line.
  SetProperty(is_empty_, rows.empty(), QStringLiteral("IsEmpty"));
  categories_->Reset(std::move(rows));
  BuildChart(positive);
}

// Expects only positive amounts and draws them in the order given. When the total is not positive,
// the slice count stays at the minimum and the remainder is still lumped together.
void SpendingBreakdownViewModel::BuildChart(const std::vector<CategorySpending>& positive) {
  const std::size_t count = positive.size();
  std::size_t shown = kMinimumSlices;
  if (total_spending_ > Decimal() && count > shown) {
    // More slices until what is left for "Everything Else" is at most a third of the total.
    const Decimal limit = total_spending_ / Decimal(3);
    // With a total of 900 the limit is 300. If 400 would be left over and the next entry is 150,
    // one more slice leaves 250 and the loop stops.
    while (true) {
      Decimal rest;
      for (std::size_t i = shown; i < count; ++i) rest += positive[i].Amount;
      if (rest <= limit) break;
      // Every entry now has its own slice, so no remainder slice is added below.
      if (++shown == count) break;
    }
  }
  const std::shared_ptr<ICurrencyFormatter> formatter = currency_->Formatter();
  auto tooltip = [&formatter](const Decimal& amount) {
    return formatter ? formatter->FormatDisplay(amount) : amount.ToString();
  };
  std::vector<SpendingChartSeries> series;
  // Both bounds are needed, since the minimum slice count can exceed the number of entries.
  for (std::size_t i = 0; i < count && i < shown; ++i) {
    SpendingChartSeries slice =
        Slice(positive[i].CategoryName, positive[i].Amount, tooltip(positive[i].Amount));
    // Colours repeat once the palette is used up; the remainder slice gets a fixed fill instead.
    slice.PaletteIndex = static_cast<int>(i % kChartPaletteSize);
    series.push_back(std::move(slice));
  }
  if (count > shown) {
    Decimal rest;
    for (std::size_t i = shown; i < count; ++i) rest += positive[i].Amount;
    SpendingChartSeries slice = Slice(kEverythingElse, rest, tooltip(rest));
    slice.Fill = QColor::fromRgba(kChartRestColor);
    series.push_back(std::move(slice));
  }
  OnPropertyChanging(QStringLiteral("ChartSeries"));
  chart_series_ = std::move(series);
  OnPropertyChanged(QStringLiteral("ChartSeries"));
}

QCoro::Task<> SpendingBreakdownViewModel::NavigateToCategory(QString name) {
  // The remainder slice stands for several entries, so there is no single name to filter by.
  if (name == kEverythingElse) co_return;
  const GroupMode mode = ModeOf(filter_bar_->SelectedGroupModeIndex());
  if (mode == kByPayee) {
    if (name == kNoPayee) co_return;
    NavigateToRecordsFiltered command;
    command.StartDate = filter_bar_->EffectiveStartDate();
    command.EndDate = filter_bar_->EffectiveEndDate();
    command.FilterText = name;
    co_await WhileAlive(bus_->SendAsync(command));
    co_return;
  }
  // The mode is the bar's current one, but the map dates from the last applied load. A name the
  // map does not hold falls through to the single-category command.
  const auto group = group_categories_.constFind(name);
  if (mode == kByGroup && group != group_categories_.cend()) {
    // The categories are copied into the command before the wait, because a load finishing
    // meanwhile replaces the map and would leave the iterator dangling.
    const NavigateToRecordsWithCategoriesFilter command(MakeTextList(*group));
    co_await WhileAlive(bus_->SendAsync(command));
    co_return;
  }
  const NavigateToRecordsWithCategoryFilter command(name);
  co_await WhileAlive(bus_->SendAsync(command));
}

Command* SpendingBreakdownViewModel::NavigateToCategoryCommand() {
  return EnsureAsyncCommand(navigate_to_category_command_, [this](QVariant parameter) {
    // The converted text is a temporary; the coroutine takes its parameter by value, so the name
    // survives its waits.
    return NavigateToCategory(parameter.toString());
  });
}

}  // namespace quintavel
