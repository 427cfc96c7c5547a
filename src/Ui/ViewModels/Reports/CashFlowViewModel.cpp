/*
 * Turns a period's records into income and expense sums and into the nodes and links of a
 * two-column flow diagram. A load reads through the filter bar and hands back a work item that
 * does the summing, which in turn returns a swap that sets the properties. The swap ends in
 * BuildSankeyData, which keeps the unconsolidated sums so that a change between compact and full
 * layout can redraw without another load. MakeDiagram and Consolidate work on their arguments
 * alone.
 */
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"

#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/CashFlowIncome.h"

namespace quintavel {

namespace {

const QString kOther = QStringLiteral("Other");
const QString kSavingsId = QStringLiteral("savings");
const QString kSavingsLabel = QStringLiteral("Savings");
// Flows this small would be drawn as hairlines; they are left out.
const Decimal kSmallestLink = Decimal::Parse(u"0.01");

// Adds entries below 0 as well, so a total can be smaller than the sum of what Drawable lets
// through; an empty list gives 0.
Decimal SumOf(const std::vector<CategorySpending>& entries) {
  Decimal sum;
  for (const CategorySpending& entry : entries) sum += entry.Amount;
  return sum;
}

std::vector<CategorySpending> Drawable(const std::vector<CategorySpending>& entries) {
  std::vector<CategorySpending> drawable;
  for (const CategorySpending& entry : entries) {
    if (entry.Amount > Decimal()) drawable.push_back(entry);
  }
  return drawable;
}

}  // namespace

CashFlowViewModel::CashFlowViewModel(std::shared_ptr<IRecordRepo> records,
                                     std::shared_ptr<IAccountRepo> accounts,
                                     std::shared_ptr<ReportCurrencyContext> currency,
                                     std::shared_ptr<IClock> clock, QObject* parent)
    : FlowReportViewModelBase(LoadingLasts::UntilTheNewestEnds, parent),
      records_(records),
      currency_(std::move(currency)) {
  // records_ was copied in the initializer list, before the parameter is moved into the bar here;
  // moving it there instead would hand the bar an empty pointer.
  filter_bar_ = new ReportFilterBarViewModel(
      std::move(records), std::move(accounts), [this]() { return LoadAsync(); }, std::move(clock),
      this);
}

// ---- loading ----

QCoro::Task<Result<ReportWork>> CashFlowViewModel::PrepareLoadAsync(int) {
  Result<ReportReading> read = co_await ReadThroughBarAsync(filter_bar_, records_, currency_);
  if (!read.IsOk()) co_return Result<ReportWork>::Fail(std::move(read).Error());
  // The work item owns the reading, so the raw rates pointer below stays valid while it runs. It
  // touches no member: `this` is only passed on to the swap.
  ReportWork work = [this, reading = std::move(read).Value()]() -> ReportSwap {
    const RecordList records(reading.Filter.Keep(*reading.Records));
    const QDate start = reading.Start;
    const QDate end = reading.End;
    const QString code = reading.Currency.FlowCurrency(records);
    const Option<QString> valuation = Option<QString>::Some(code);
    const IRateSource* rates = reading.Currency.Rates.get();
    std::vector<CategorySpending> income =
        CashFlowIncome::ByPayee(records, start, end, valuation, rates);
    std::vector<CategorySpending> expenses =
        SpendingCalculator::CalculateByGroup(records, start, end, valuation, rates);
    QStringList unpriced = SpendingCalculator::UnpricedCommodities(
        records, start, end, code, rates, [](const Posting& posting) {
          return SpendingCalculator::IsExpensePosting(posting) ||
                 CashFlowIncome::IsIncomePosting(posting);
        });
    // Runs on the UI thread, and only while this report is there.
    return [this, income = std::move(income), expenses = std::move(expenses),
            unpriced = std::move(unpriced)]() mutable {
      SetUnpricedCommodities(std::move(unpriced));
      // Emptiness and totals are read here, before the lists are moved into the diagram.
      SetProperty(is_empty_, income.empty() && expenses.empty(), QStringLiteral("IsEmpty"));
      const Decimal total_income = SumOf(income);
      const Decimal total_expenses = SumOf(expenses);
      SetTotals(total_income, total_expenses);
      BuildSankeyData(std::move(income), std::move(expenses), total_income, total_expenses);
    };
  };
  co_return Result<ReportWork>::Ok(std::move(work));
}

// ---- sums ----

std::vector<CategorySpending> CashFlowViewModel::Consolidate(std::vector<CategorySpending> entries,
                                                             int max_entries) {
  // A limit below 1 counts as 1, which keeps max - 1 from wrapping round as an unsigned number.
  // With a limit of 1 everything goes into the rest.
  const auto max = static_cast<std::size_t>(std::max(max_entries, 1));
  if (entries.size() <= max) return entries;
  Decimal rest;
  bool unconverted = false;
  // The rest starts at the last place allowed, to leave that place for its sum: amounts 50, 30, 15
  // and 5 with a limit of 3 become 50, 30 and Other 20. The cut goes by position; nothing is
  // sorted here.
  for (std::size_t i = max - 1; i < entries.size(); ++i) {
    rest += entries[i].Amount;
    unconverted = unconverted || entries[i].Unconverted;
  }
  entries.resize(max - 1);
  if (rest > Decimal()) entries.push_back(CategorySpending{kOther, rest, unconverted});
  return entries;
}

CashFlowDiagram CashFlowViewModel::MakeDiagram(const std::vector<CategorySpending>& income,
                                               const std::vector<CategorySpending>& expenses,
                                               Decimal total_income, Decimal total_expenses,
                                               bool compact) {
  const std::vector<CategorySpending> left =
      Consolidate(Drawable(income), compact ? kMaxIncomeNodesCompact : kMaxIncomeNodes);
  const std::vector<CategorySpending> right =
      Consolidate(Drawable(expenses), compact ? kMaxExpenseNodesCompact : kMaxExpenseNodes);

  CashFlowDiagram diagram;
  QList<SankeyNode> sources;
  QList<SankeyNode> destinations;
  // Links refer to ids, not names, since a name such as Other can stand in both columns; the i and
  // e prefixes keep the columns' ids apart.
  for (std::size_t i = 0; i < left.size(); ++i) {
    sources.append(
        SankeyNode{QStringLiteral("i%1").arg(i), left[i].CategoryName, left[i].Amount, 0});
  }
  for (std::size_t i = 0; i < right.size(); ++i) {
    destinations.append(
        SankeyNode{QStringLiteral("e%1").arg(i), right[i].CategoryName, right[i].Amount, 1});
  }
  // Savings takes up what the expenses leave: 20 for an income of 100 and expenses of 80. When
  // expenses are equal or higher, no node is added for the difference.
  if (total_income > total_expenses) {
    destinations.append(SankeyNode{kSavingsId, kSavingsLabel, total_income - total_expenses, 1});
  }
  diagram.Nodes = sources + destinations;

  Decimal right_total;
  for (const SankeyNode& node : destinations) right_total += node.Value;
  // Guards the division below: with nothing on the right, the nodes come back without links.
  if (!(right_total > Decimal())) return diagram;
  for (const SankeyNode& source : sources) {
    for (const SankeyNode& destination : destinations) {
      // Each source is spread by the destinations' shares: a payee with 60, against 80 of expenses
      // and 20 of savings, sends 60 * 0.8 = 48 to the one and 60 * 0.2 = 12 to the other.
      const Decimal value = source.Value * (destination.Value / right_total);
      if (value > kSmallestLink) diagram.Links.append(SankeyLink{source.Id, destination.Id, value});
    }
  }
  return diagram;
}

void CashFlowViewModel::BuildSankeyData(std::vector<CategorySpending> income,
                                        std::vector<CategorySpending> expenses,
                                        Decimal total_income, Decimal total_expenses) {
  // The arguments are moved into the members first, so the diagram has to be made from the
  // members.
  last_income_ = std::move(income);
  last_expenses_ = std::move(expenses);
  last_total_income_ = total_income;
  last_total_expenses_ = total_expenses;
  CashFlowDiagram diagram =
      MakeDiagram(last_income_, last_expenses_, total_income, total_expenses, is_compact_layout_);
  // New lists every time: announced even when equal to the last ones.
  OnPropertyChanging(QStringLiteral("SankeyNodes"));
  sankey_nodes_ = std::move(diagram.Nodes);
  OnPropertyChanged(QStringLiteral("SankeyNodes"));
  OnPropertyChanging(QStringLiteral("SankeyLinks"));
  sankey_links_ = std::move(diagram.Links);
  OnPropertyChanged(QStringLiteral("SankeyLinks"));
}

void CashFlowViewModel::SetIsCompactLayout(bool compact) {
  if (is_compact_layout_ == compact) return;
  is_compact_layout_ = compact;
  // With no sums to redraw, the flag just waits for the next load, whose BuildSankeyData reads it.
  if (last_income_.empty() && last_expenses_.empty()) return;
  // The lists go in as copies, so moving them back into the same members loses nothing.
  BuildSankeyData(last_income_, last_expenses_, last_total_income_, last_total_expenses_);
}

// ---- properties ----

QVariantList CashFlowViewModel::SankeyNodesValue() const {
  QVariantList values;
  values.reserve(sankey_nodes_.size());
  for (const SankeyNode& node : sankey_nodes_) values.append(QVariant::fromValue(node));
  return values;
}

QVariantList CashFlowViewModel::SankeyLinksValue() const {
  QVariantList values;
  values.reserve(sankey_links_.size());
  for (const SankeyLink& link : sankey_links_) values.append(QVariant::fromValue(link));
  return values;
}

void CashFlowViewModel::SetTotals(Decimal income, Decimal expenses) {
  SetProperty(total_income_, income, QStringLiteral("TotalIncome"));
  SetProperty(total_expenses_, expenses, QStringLiteral("TotalExpenses"));
  const Decimal net = income - expenses;
  // Both totals can change while the net does not, as from 100 and 80 to 120 and 100; then only
  // the totals are announced.
  if (net == net_) return;
  // IsNetNegative follows Net: announced after the value is set, before Net itself.
  OnPropertyChanging(QStringLiteral("Net"));
  net_ = net;
  OnPropertyChanged(QStringLiteral("IsNetNegative"));
  OnPropertyChanged(QStringLiteral("Net"));
}

}  // namespace quintavel
