/*
 * Shows a period's income by payee beside its expenses by group, and turns clicks on either table
 * into a filtered register view. A load passes through three stages: PrepareLoadAsync reads
 * through the filter bar, the work it returns computes both tables without touching any member,
 * and the swap which that work returns hands them to Apply. Apply replaces the shown lists and
 * keeps the expense table, its months and each group's categories. Opening a group and resolving a
 * click use this kept state, so neither needs a new load.
 */
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"

#include <QLocale>
#include <QPointer>
#include <exception>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/ViewModels/Reports/CategoryPostingSelection.h"

namespace quintavel {

namespace {

// Whatever the command parameter holds, as a clicked cell; a missing one names nothing.
PivotCellClickedArgs ArgsOf(const QVariant& parameter) {
  return parameter.value<PivotCellClickedArgs>();
}

}  // namespace

// records_ copies the pointer and the filter bar then takes the parameter itself. Members are
// initialised in the order of their declaration, so records_ must stay declared before
// filter_bar_, or it would copy a pointer already moved away. The two flat lists exist, empty,
// before the first load; the total rows stay null until then.
IncomeExpenseViewModel::IncomeExpenseViewModel(std::shared_ptr<IRecordRepo> records,
                                               std::shared_ptr<IAccountRepo> accounts,
                                               std::shared_ptr<IBus> bus,
                                               std::shared_ptr<ReportCurrencyContext> currency,
                                               std::shared_ptr<IClock> clock, QObject* parent)
    : FlowReportViewModelBase(LoadingLasts::UntilTheLastEnds, parent),
      records_(records),
      bus_(std::move(bus)),
      currency_(std::move(currency)),
      filter_bar_(new ReportFilterBarViewModel(
          std::move(records), std::move(accounts), [this] { return LoadAsync(); }, std::move(clock),
          this)),
      income_flat_rows_(
          new ObjectList<PivotRowViewModel>(ObjectListModel::Ownership::Owning, this)),
      expense_flat_rows_(
          new ObjectList<PivotRowViewModel>(ObjectListModel::Ownership::Owning, this)) {}

// ---- properties ----

void IncomeExpenseViewModel::SetTotalIncome(Decimal value) {
  SetProperty(total_income_, value, QStringLiteral("TotalIncome"));
}

void IncomeExpenseViewModel::SetTotalExpenses(Decimal value) {
  SetProperty(total_expenses_, value, QStringLiteral("TotalExpenses"));
}

// IsNetNegative is worked out from net_, so it is announced only after the assignment. It is
// announced with every change of the figure, even when the sign stays the same, as from 100 to 50.
void IncomeExpenseViewModel::SetNet(Decimal value) {
  if (net_ == value) return;
  OnPropertyChanging(QStringLiteral("Net"));
  net_ = value;
  OnPropertyChanged(QStringLiteral("IsNetNegative"));
  OnPropertyChanged(QStringLiteral("Net"));
}

void IncomeExpenseViewModel::SetMonthHeaders(QStringList headers) {
  // A new list every load, announced even when the texts are the same: the pivot grid starts
  // its sort afresh on every load.
  OnPropertyChanging(QStringLiteral("MonthHeaders"));
  month_headers_ = std::move(headers);
  OnPropertyChanged(QStringLiteral("MonthHeaders"));
}

void IncomeExpenseViewModel::ReplaceList(ObjectList<PivotRowViewModel>*& field,
                                         ObjectList<PivotRowViewModel>* rows, const QString& name) {
  // Handing in the list already held has to stop here: the code below would schedule for deletion
  // the very object that stays in the field.
  if (field == rows) return;
  OnPropertyChanging(name);
  ObjectList<PivotRowViewModel>* old = field;
  field = rows;
  OnPropertyChanged(name);
  // Later: a line of the old list may be running the command that replaced it.
  if (old != nullptr) old->deleteLater();
}

void IncomeExpenseViewModel::ReplaceRow(PivotRowViewModel*& field, PivotRowViewModel* row,
                                        const QString& name) {
  if (field == row) return;
  OnPropertyChanging(name);
  PivotRowViewModel* old = field;
  field = row;
  OnPropertyChanged(name);
  // deleteLater acts once control is back in the event loop, so whatever still holds the old row
  // while the change is being announced does not lose it midway. On the first load there is no old
  // row.
  if (old != nullptr) old->deleteLater();
}

void IncomeExpenseViewModel::SetIncomeFlatRows(ObjectList<PivotRowViewModel>* rows) {
  ReplaceList(income_flat_rows_, rows, QStringLiteral("IncomeFlatRows"));
}

void IncomeExpenseViewModel::SetIncomeTotalRow(PivotRowViewModel* row) {
  ReplaceRow(income_total_row_, row, QStringLiteral("IncomeTotalRow"));
}

void IncomeExpenseViewModel::SetExpenseFlatRows(ObjectList<PivotRowViewModel>* rows) {
  ReplaceList(expense_flat_rows_, rows, QStringLiteral("ExpenseFlatRows"));
}

void IncomeExpenseViewModel::SetExpenseTotalRow(PivotRowViewModel* row) {
  ReplaceRow(expense_total_row_, row, QStringLiteral("ExpenseTotalRow"));
}

// ---- loading ----

QCoro::Task<Result<ReportWork>> IncomeExpenseViewModel::PrepareLoadAsync(int) {
  Result<ReportReading> read = co_await ReadThroughBarAsync(filter_bar_, records_, currency_);
  if (!read.IsOk()) co_return Result<ReportWork>::Fail(std::move(read).Error());
  // Taken from the filter bar before the work is made, and then owned by it: the work runs off the
  // UI thread and must not read the bar, which the user may be changing.
  CategoryPostingSelection selection = CategoryPostingSelection::Of(*filter_bar_);
  ReportWork work = [this, reading = std::move(read).Value(),
                     selection = std::move(selection)]() -> ReportSwap {
    // A posting has to pass both the bar's record filter and the category selection. Everything
    // below, the choice of valuation currency included, sees only these narrowed records.
    const RecordList records = selection.Narrow(reading.Filter.Keep(*reading.Records));
    const QDate start = reading.Start;
    const QDate end = reading.End;
    const QString valuation = reading.Currency.FlowCurrency(records);
    const IncomeExpenseCalculator::Currency code =
        IncomeExpenseCalculator::Currency::Some(valuation);
    // Borrowed from `reading`, which the work owns, so it may be used inside the work but must not
    // be carried into the swap.
    const IRateSource* rates = reading.Currency.Rates.get();
    Tables tables;
    // Reports only commodities that matter to these two tables: a posting counts when it is
    // real-valued and is income or expense, so an unpriced commodity that merely moves between
    // other accounts raises no notice.
    tables.Unpriced = SpendingCalculator::UnpricedCommodities(
        records, start, end, valuation, rates, [](const Posting& posting) {
          return IncomeExpenseCalculator::IsRealValued(posting) &&
                 (IncomeExpenseCalculator::IsIncome(posting) ||
                  IncomeExpenseCalculator::IsExpense(posting));
        });
    tables.Income =
        IncomeExpenseCalculator::CalculateIncomeByPayee(records, start, end, code, rates);
    tables.Expenses =
        IncomeExpenseCalculator::CalculateExpenseByGroup(records, start, end, code, rates);
    // The swap moves the tables out of its own capture, so it is good for one run.
    return [this, tables = std::move(tables)]() mutable { Apply(std::move(tables)); };
  };
  co_return Result<ReportWork>::Ok(std::move(work));
}

void IncomeExpenseViewModel::Apply(Tables tables) {
  SetUnpricedCommodities(std::move(tables.Unpriced));
  // Must come before the next statement, which moves the expense table out of `tables`.
  SetProperty(is_empty_, tables.Income.Rows.empty() && tables.Expenses.Rows.empty(),
              QStringLiteral("IsEmpty"));
  expense_table_ = std::move(tables.Expenses);
  // Clicks in both tables look their column up here, while the headers below come from the income
  // table's months. The two month lists must therefore agree column by column; both tables are
  // computed for the same start and end.
  months_ = expense_table_->Months;
  SetTotalIncome(tables.Income.GrandTotal);
  SetTotalExpenses(expense_table_->GrandTotal);
  // Uses the two members set just above, so it has to follow them: 5000 of income and 3200 of
  // expenses give 1800.
  SetNet(total_income_ - total_expenses_);

  group_categories_.clear();
  for (const PivotRow& row : expense_table_->Rows) {
    // A group without categories gets no entry, and a click on it then falls back to its own
    // label.
    if (!row.Children || row.Children->empty()) continue;
    QStringList labels;
    for (const PivotRow& child : *row.Children) labels.append(child.Label);
    group_categories_.insert(row.Label, labels);
  }

  const QLocale locale;
  QStringList headers;
  for (const QDate& month : tables.Income.Months) {
    headers.append(locale.toString(month, QStringLiteral("MMM yy")));
  }
  SetMonthHeaders(std::move(headers));

  std::vector<PivotRowViewModel*> income;
  income.reserve(tables.Income.Rows.size());
  for (const PivotRow& row : tables.Income.Rows) {
    income.push_back(new PivotRowViewModel(row, 0, {}));
  }
  auto* income_rows = new ObjectList<PivotRowViewModel>(ObjectListModel::Ownership::Owning, this);
  income_rows->Reset(std::move(income));
  SetIncomeFlatRows(income_rows);
  SetIncomeTotalRow(new PivotRowViewModel(QStringLiteral("Total Income"), tables.Income.MonthTotals,
                                          tables.Income.GrandTotal, 0, this));

  // Reads expense_table_, so it must follow the assignment above. expanded_groups_ is not cleared
  // by a load: a group that drops out of one range opens again when a later range brings it back.
  RebuildExpenseFlatRows();
  SetExpenseTotalRow(new PivotRowViewModel(QStringLiteral("Total Expenses"),
                                           expense_table_->MonthTotals, expense_table_->GrandTotal,
                                           0, this));
}

// Flattens the kept table into one list. With groups Food and Rent, and Food open on Groceries and
// Dining, the lines are Food, Groceries, Dining, Rent. Before the first load there is no table and
// the list stays as it is.
void IncomeExpenseViewModel::RebuildExpenseFlatRows() {
  if (!expense_table_) return;
  std::vector<PivotRowViewModel*> lines;
  for (const PivotRow& row : expense_table_->Rows) {
    const QString label = row.Label;
    // Becomes null when the view model is destroyed, so a line that outlives it does nothing when
    // toggled.
    QPointer<IncomeExpenseViewModel> self(this);
    auto* line = new PivotRowViewModel(row, 0, [self, label] {
      if (!self) return;
      // remove() returns true only if the label was in the set, so one call both tests for an open
      // group and closes it; otherwise the group is opened.
      if (!self->expanded_groups_.remove(label)) self->expanded_groups_.insert(label);
      self->RebuildExpenseFlatRows();
    });
    // Lines are made anew on each rebuild, so the open state has to be restored from
    // expanded_groups_, which is its lasting record.
    if (expanded_groups_.contains(label)) line->SetIsExpanded(true);
    lines.push_back(line);
    if (line->IsExpanded() && row.Children) {
      for (const PivotRow& child : *row.Children) {
        lines.push_back(new PivotRowViewModel(child, 1, {}));
      }
    }
  }
  auto* rows = new ObjectList<PivotRowViewModel>(ObjectListModel::Ownership::Owning, this);
  rows->Reset(std::move(lines));
  SetExpenseFlatRows(rows);
}

// ---- clicks ----

std::pair<std::optional<QDate>, std::optional<QDate>> IncomeExpenseViewModel::GetMonthBounds(
    int index) const {
  // An index outside the table gives two empty dates, which the callers pass on as no date limit.
  if (index < 0 || index >= static_cast<int>(months_.size())) return {};
  const QDate first = months_[static_cast<std::size_t>(index)];
  // The month's length comes from the calendar: 1 February 2024 is paired with 29 February 2024.
  return {first, QDate(first.year(), first.month(), first.daysInMonth())};
}

QCoro::Task<> IncomeExpenseViewModel::SendFilteredAsync(std::optional<QDate> start,
                                                        std::optional<QDate> end,
                                                        SharedTextList categories,
                                                        std::optional<QString> text) {
  NavigateToRecordsFiltered command;
  command.StartDate = start;
  command.EndDate = end;
  command.CategoryDisplayNames = std::move(categories);
  command.FilterText = std::move(text);
  // The command lives in the coroutine's frame and so lasts until the awaited send is done.
  co_await WhileAlive(bus_->SendAsync(command));
}

QCoro::Task<> IncomeExpenseViewModel::IncomeCellClicked(PivotCellClickedArgs args) {
  const auto bounds = GetMonthBounds(args.MonthIndex);
  // Income rows are payees, not categories, so the label travels as filter text and the category
  // list stays empty.
  const std::optional<QString> text = args.Label;
  const SharedTextList no_categories;
  co_await SendFilteredAsync(bounds.first, bounds.second, no_categories, text);
}

QCoro::Task<> IncomeExpenseViewModel::ExpenseCellClicked(PivotCellClickedArgs args) {
  const auto bounds = GetMonthBounds(args.MonthIndex);
  const auto group = group_categories_.constFind(args.Label);
  // A group's label stands for all its categories: clicking Food sends Groceries and Dining, while
  // clicking Groceries, which is no key here, sends just Groceries.
  SharedTextList categories = group != group_categories_.cend()
                                  ? MakeTextList(*group)
                                  : MakeTextList(QStringList{args.Label});
  const std::optional<QString> none;
  co_await SendFilteredAsync(bounds.first, bounds.second, std::move(categories), none);
}

Command* IncomeExpenseViewModel::IncomeCellClickedCommand() {
  return EnsureAsyncCommand(income_cell_clicked_command_, [this](QVariant parameter) {
    return IncomeCellClicked(ArgsOf(parameter));
  });
}

Command* IncomeExpenseViewModel::ExpenseCellClickedCommand() {
  return EnsureAsyncCommand(expense_cell_clicked_command_, [this](QVariant parameter) {
    return ExpenseCellClicked(ArgsOf(parameter));
  });
}

}  // namespace quintavel
