#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/IBus.h"
#include "Common/Clock.h"
#include "Common/Decimal.h"
#include "Domain/Services/IncomeExpenseCalculator.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Reports/FlowReportViewModelBase.h"
#include "Ui/ViewModels/Reports/PivotCellClickedArgs.h"
#include "Ui/ViewModels/Reports/PivotRowViewModel.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

class IRecordRepo;
class ReportCurrencyContext;

// A period's income by payee against its expenses by group and category, month by month, in two
// pivot tables with their totals, and the three headline figures. Expense groups open into their
// categories, and stay open across loads. A click on an amount opens the register narrowed to
// that month and that payee or those categories; a click on a label or total, over all dates.
class IncomeExpenseViewModel : public quintavel::FlowReportViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  // Whether the last load found nothing to show in its range.
  Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY isEmptyChanged FINAL)
  // Decimals.
  Q_PROPERTY(QVariant totalIncome READ TotalIncomeValue NOTIFY totalIncomeChanged FINAL)
  Q_PROPERTY(QVariant totalExpenses READ TotalExpensesValue NOTIFY totalExpensesChanged FINAL)
  Q_PROPERTY(QVariant net READ NetValue NOTIFY netChanged FINAL)
  Q_PROPERTY(bool isNetNegative READ IsNetNegative NOTIFY isNetNegativeChanged FINAL)
  Q_PROPERTY(QStringList monthHeaders READ MonthHeaders NOTIFY monthHeadersChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* incomeFlatRows READ IncomeFlatRows NOTIFY
                 incomeFlatRowsChanged FINAL)
  Q_PROPERTY(quintavel::PivotRowViewModel* incomeTotalRow READ IncomeTotalRow NOTIFY
                 incomeTotalRowChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* expenseFlatRows READ ExpenseFlatRows NOTIFY
                 expenseFlatRowsChanged FINAL)
  Q_PROPERTY(quintavel::PivotRowViewModel* expenseTotalRow READ ExpenseTotalRow NOTIFY
                 expenseTotalRowChanged FINAL)
  Q_PROPERTY(
      quintavel::Command* incomeCellClickedCommand READ IncomeCellClickedCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* expenseCellClickedCommand READ ExpenseCellClickedCommand CONSTANT FINAL)

 public:
  // `clock` gives the filter bar its today (the system clock when absent).
  IncomeExpenseViewModel(std::shared_ptr<IRecordRepo> records,
                         std::shared_ptr<IAccountRepo> accounts, std::shared_ptr<IBus> bus,
                         std::shared_ptr<ReportCurrencyContext> currency,
                         std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);

  ReportFilterBarViewModel* FilterBar() const { return filter_bar_; }
  bool IsEmpty() const { return is_empty_; }
  const Decimal& TotalIncome() const { return total_income_; }
  const Decimal& TotalExpenses() const { return total_expenses_; }
  const Decimal& Net() const { return net_; }
  QVariant TotalIncomeValue() const { return QVariant::fromValue(total_income_); }
  QVariant TotalExpensesValue() const { return QVariant::fromValue(total_expenses_); }
  QVariant NetValue() const { return QVariant::fromValue(net_); }
  bool IsNetNegative() const { return net_ < Decimal(); }
  const QStringList& MonthHeaders() const { return month_headers_; }
  ObjectList<PivotRowViewModel>* IncomeFlatRows() const { return income_flat_rows_; }
  PivotRowViewModel* IncomeTotalRow() const { return income_total_row_; }
  ObjectList<PivotRowViewModel>* ExpenseFlatRows() const { return expense_flat_rows_; }
  PivotRowViewModel* ExpenseTotalRow() const { return expense_total_row_; }

  // Both send NavigateToRecordsFiltered and complete when the register has handled it.
  QCoro::Task<> IncomeCellClicked(PivotCellClickedArgs args);
  QCoro::Task<> ExpenseCellClicked(PivotCellClickedArgs args);
  // The first and last day of the month column `index`, or nothing outside the table.
  std::pair<std::optional<QDate>, std::optional<QDate>> GetMonthBounds(int index) const;
  // Rebuilds the expense lines from the last table, each open group followed by its categories.
  void RebuildExpenseFlatRows();

  Command* IncomeCellClickedCommand();
  Command* ExpenseCellClickedCommand();

 signals:
  void isEmptyChanged();
  void totalIncomeChanged();
  void totalExpensesChanged();
  void netChanged();
  void isNetNegativeChanged();
  void monthHeadersChanged();
  void incomeFlatRowsChanged();
  void incomeTotalRowChanged();
  void expenseFlatRowsChanged();
  void expenseTotalRowChanged();

 private:
  QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) override;
  struct Tables {
    PivotTable Income;
    PivotTable Expenses;
    QStringList Unpriced;
  };

  void SetTotalIncome(Decimal value);
  void SetTotalExpenses(Decimal value);
  void SetNet(Decimal value);
  void SetMonthHeaders(QStringList headers);
  void SetIncomeFlatRows(ObjectList<PivotRowViewModel>* rows);
  void SetIncomeTotalRow(PivotRowViewModel* row);
  void SetExpenseFlatRows(ObjectList<PivotRowViewModel>* rows);
  void SetExpenseTotalRow(PivotRowViewModel* row);
  // Replaces the list object in `field`; the old one and its lines go once nothing uses them.
  void ReplaceList(ObjectList<PivotRowViewModel>*& field, ObjectList<PivotRowViewModel>* rows,
                   const QString& name);
  void ReplaceRow(PivotRowViewModel*& field, PivotRowViewModel* row, const QString& name);
  void Apply(Tables tables);
  QCoro::Task<> SendFilteredAsync(std::optional<QDate> start, std::optional<QDate> end,
                                  SharedTextList categories, std::optional<QString> text);

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  ReportFilterBarViewModel* filter_bar_;

  bool is_empty_ = false;
  Decimal total_income_;
  Decimal total_expenses_;
  Decimal net_;
  QStringList month_headers_;
  ObjectList<PivotRowViewModel>* income_flat_rows_;
  PivotRowViewModel* income_total_row_ = nullptr;
  ObjectList<PivotRowViewModel>* expense_flat_rows_;
  PivotRowViewModel* expense_total_row_ = nullptr;

  std::optional<PivotTable> expense_table_;
  std::vector<QDate> months_;
  QSet<QString> expanded_groups_;
  QHash<QString, QStringList> group_categories_;

  AsyncCommand* income_cell_clicked_command_ = nullptr;
  AsyncCommand* expense_cell_clicked_command_ = nullptr;
};

}  // namespace quintavel
