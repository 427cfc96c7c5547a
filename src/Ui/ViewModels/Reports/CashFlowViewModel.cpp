#include "Ui/ViewModels/Reports/CashFlowViewModel.h"

#include <QHash>
#include <exception>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Domain/Entities/RecordList.h"

namespace quintavel {

namespace {

const QString kOther = QStringLiteral("Other");
const QString kStartingBalance = QStringLiteral("Starting Balance");
const QString kSavingsId = QStringLiteral("savings");
const QString kSavingsLabel = QStringLiteral("Savings");
// Flows this small would be drawn as hairlines; they are left out.
const Decimal kSmallestLink = Decimal::Parse(u"0.01");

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

bool IsIncomePosting(const Posting& posting) {
  return !posting.IsVirtual() && posting.Amount.has_value() &&
         posting.Account.InferType() == AccountType::Income();
}

// The two sums of one load, or what stopped them.
struct CashFlowSums {
  std::vector<CategorySpending> Income;
  std::vector<CategorySpending> Expenses;
  QStringList Unpriced;
  std::exception_ptr Error;
};

// Both sums over the narrowed records, on the thread pool. A failure is carried back whole
// (a future would hand back a bare "unhandled exception" in its place).
QCoro::Task<CashFlowSums> SumOnPool(std::vector<Record> records, QDate start, QDate end,
                                    ReportCurrency currency) {
  auto work = [records = RecordList(std::move(records)), start, end,
               currency = std::move(currency)]() {
    CashFlowSums sums;
    try {
      const QString code = currency.FlowCurrency(records);
      const Option<QString> valuation = Option<QString>::Some(code);
      const IRateSource* rates = currency.Rates.get();
      sums.Income =
          CashFlowViewModel::CalculateIncomeByPayee(records, start, end, valuation, rates);
      sums.Expenses = SpendingCalculator::CalculateByGroup(records, start, end, valuation, rates);
      sums.Unpriced = SpendingCalculator::UnpricedCommodities(
          records, start, end, code, rates, [](const Posting& posting) {
            return SpendingCalculator::IsExpensePosting(posting) || IsIncomePosting(posting);
          });
    } catch (...) {
      sums.Error = std::current_exception();
    }
    return sums;
  };
  return RunOnPoolAsync(std::move(work));
}

// The filter bar's reload, which nobody awaits: a load that ends because the report went away
// has nothing to report.
QCoro::Task<> QuietWhenGone(QCoro::Task<> load) {
  try {
    co_await std::move(load);
  } catch (const OperationCancelledException&) {
  }
}

}  // namespace

CashFlowViewModel::CashFlowViewModel(std::shared_ptr<IRecordRepo> records,
                                     std::shared_ptr<IAccountRepo> accounts,
                                     std::shared_ptr<ReportCurrencyContext> currency,
                                     std::shared_ptr<IClock> clock, QObject* parent)
    : ViewModelBase(parent), records_(records), currency_(std::move(currency)) {
  filter_bar_ = new ReportFilterBarViewModel(
      std::move(records), std::move(accounts), [this]() { return QuietWhenGone(LoadAsync()); },
      std::move(clock), this);
}

// ---- loading ----

QCoro::Task<> CashFlowViewModel::LoadAsync() {
  const int generation = ++load_generation_;
  SetIsLoading(true);
  SetErrorMessage({});
  try {
    co_await WhileAlive(filter_bar_->LoadFilterOptionsAsync());
    Result<IRecordRepo::SharedRecords> all =
        co_await WhileAlive(records_->GetAllAsync(LifetimeToken()));
    if (!all.IsOk()) {
      if (generation == load_generation_) SetErrorMessage(all.Error().Message);
    } else {
      std::vector<Record> records = filter_bar_->FilterRecords(*all.Value(), true);
      const QDate start = filter_bar_->EffectiveStartDate();
      const QDate end = filter_bar_->EffectiveEndDate();
      ReportCurrency currency = co_await WhileAlive(currency_->LoadAsync(LifetimeToken()));
      CashFlowSums sums =
          co_await WhileAlive(SumOnPool(std::move(records), start, end, std::move(currency)));
      if (sums.Error) std::rethrow_exception(sums.Error);
      // A later load started meanwhile: its figures are the newer ones.
      if (generation == load_generation_) {
        SetUnpricedCommodities(std::move(sums.Unpriced));
        SetProperty(is_empty_, sums.Income.empty() && sums.Expenses.empty(),
                    QStringLiteral("IsEmpty"));
        const Decimal total_income = SumOf(sums.Income);
        const Decimal total_expenses = SumOf(sums.Expenses);
        SetTotals(total_income, total_expenses);
        BuildSankeyData(std::move(sums.Income), std::move(sums.Expenses), total_income,
                        total_expenses);
      }
    }
  } catch (const OperationCancelledException&) {
    throw;
  } catch (...) {
    // Shown on the report, like a failed read: the previous figures stay.
    if (generation == load_generation_) {
      SetErrorMessage(ExceptionMessage(std::current_exception()));
    }
  }
  if (generation == load_generation_) SetIsLoading(false);
}

// ---- sums ----

std::vector<CategorySpending> CashFlowViewModel::CalculateIncomeByPayee(
    const RecordList& records, const QDate& start, const QDate& end,
    const Option<QString>& currency, const IRateSource* rates) {
  struct PayeeIncome {
    QString Label;
    Decimal Amount;
    UnitTracker Units;
  };
  std::vector<PayeeIncome> incomes;
  for (const Record& record : records) {
    if (record.Date < start || record.Date > end) continue;
    if (record.Payee == kStartingBalance) continue;
    PayeeIncome item{PayeeLabel(record.Payee), Decimal(), UnitTracker()};
    for (const Posting& posting : *record.Postings) {
      if (!IsIncomePosting(posting)) continue;
      const ExpenseFlow flow = SpendingCalculator::FlowOf(record, posting, currency, rates);
      // Income postings are negative; a loss booked to income (positive) lowers it.
      item.Amount -= flow.Value;
      item.Units.Add(flow.Unit);
    }
    if (!item.Amount.IsZero()) incomes.push_back(std::move(item));
  }
  std::vector<CategorySpending> ranked = SpendingCalculator::RankBySpending(
      incomes, [](const PayeeIncome& item) { return item.Label; },
      [](const PayeeIncome& item) { return item.Amount; },
      [](const PayeeIncome&) { return QString(); });
  // Units are tracked per record, so each payee's mark is set from them after ranking.
  QHash<QString, UnitTracker> units;
  for (const PayeeIncome& item : incomes) units[item.Label].Add(item.Units);
  for (CategorySpending& income : ranked) {
    income.Unconverted = units.value(income.CategoryName).IsMixed();
  }
  return ranked;
}

std::vector<CategorySpending> CashFlowViewModel::Consolidate(std::vector<CategorySpending> entries,
                                                             int max_entries) {
  const auto max = static_cast<std::size_t>(std::max(max_entries, 1));
  if (entries.size() <= max) return entries;
  Decimal rest;
  bool unconverted = false;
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
  for (std::size_t i = 0; i < left.size(); ++i) {
    sources.append(
        SankeyNode{QStringLiteral("i%1").arg(i), left[i].CategoryName, left[i].Amount, 0});
  }
  for (std::size_t i = 0; i < right.size(); ++i) {
    destinations.append(
        SankeyNode{QStringLiteral("e%1").arg(i), right[i].CategoryName, right[i].Amount, 1});
  }
  if (total_income > total_expenses) {
    destinations.append(SankeyNode{kSavingsId, kSavingsLabel, total_income - total_expenses, 1});
  }
  diagram.Nodes = sources + destinations;

  Decimal right_total;
  for (const SankeyNode& node : destinations) right_total += node.Value;
  if (!(right_total > Decimal())) return diagram;
  for (const SankeyNode& source : sources) {
    for (const SankeyNode& destination : destinations) {
      const Decimal value = source.Value * (destination.Value / right_total);
      if (value > kSmallestLink) diagram.Links.append(SankeyLink{source.Id, destination.Id, value});
    }
  }
  return diagram;
}

void CashFlowViewModel::BuildSankeyData(std::vector<CategorySpending> income,
                                        std::vector<CategorySpending> expenses,
                                        Decimal total_income, Decimal total_expenses) {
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
  if (last_income_.empty() && last_expenses_.empty()) return;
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

void CashFlowViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void CashFlowViewModel::SetUnpricedCommodities(QStringList commodities) {
  SetProperty(unpriced_commodities_, std::move(commodities), QStringLiteral("UnpricedCommodities"),
              {QStringLiteral("UnpricedCommoditiesText"), QStringLiteral("HasUnpricedCommodities"),
               QStringLiteral("MissingPricesText")});
}

void CashFlowViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void CashFlowViewModel::SetTotals(Decimal income, Decimal expenses) {
  SetProperty(total_income_, income, QStringLiteral("TotalIncome"));
  SetProperty(total_expenses_, expenses, QStringLiteral("TotalExpenses"));
  const Decimal net = income - expenses;
  if (net == net_) return;
  // IsNetNegative follows Net: announced after the value is set, before Net itself.
  OnPropertyChanging(QStringLiteral("Net"));
  net_ = net;
  OnPropertyChanged(QStringLiteral("IsNetNegative"));
  OnPropertyChanged(QStringLiteral("Net"));
}

}  // namespace quintavel
