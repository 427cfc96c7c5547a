#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Common/Clock.h"
#include "Common/Decimal.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/SpendingCalculator.h"
#include "Ui/Charts/SankeyLayout.h"
#include "Ui/ViewModels/Reports/FlowReportViewModelBase.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

class IRecordRepo;
class ReportCurrencyContext;

// The nodes and links of the cash-flow diagram.
struct CashFlowDiagram {
  QList<SankeyNode> Nodes;
  QList<SankeyLink> Links;
};

// Where the period's income went: the income by payee on the left of a Sankey diagram, the
// expenses by category group (and what was saved) on the right, every payee's money spread over
// the right column in that column's proportions. The records come through the report's own
// filter bar; the sums are worked out on the thread pool.
class CashFlowViewModel : public quintavel::FlowReportViewModelBase {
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
  // SankeyNode and SankeyLink values, for the diagram's `nodes` and `links`.
  Q_PROPERTY(QVariantList sankeyNodes READ SankeyNodesValue NOTIFY sankeyNodesChanged FINAL)
  Q_PROPERTY(QVariantList sankeyLinks READ SankeyLinksValue NOTIFY sankeyLinksChanged FINAL)
  // Set by the view from its width; not announced.
  Q_PROPERTY(bool isCompactLayout READ IsCompactLayout WRITE SetIsCompactLayout FINAL)

 public:
  static constexpr int kMaxIncomeNodes = 7;
  static constexpr int kMaxIncomeNodesCompact = 3;
  static constexpr int kMaxExpenseNodes = 10;
  static constexpr int kMaxExpenseNodesCompact = 5;

  // `clock` gives the filter bar its today (the system clock when absent).
  CashFlowViewModel(std::shared_ptr<IRecordRepo> records, std::shared_ptr<IAccountRepo> accounts,
                    std::shared_ptr<ReportCurrencyContext> currency,
                    std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);

  ReportFilterBarViewModel* FilterBar() const { return filter_bar_; }
  bool IsEmpty() const { return is_empty_; }
  Decimal TotalIncome() const { return total_income_; }
  Decimal TotalExpenses() const { return total_expenses_; }
  Decimal Net() const { return net_; }
  bool IsNetNegative() const { return net_ < Decimal(); }
  const QList<SankeyNode>& SankeyNodes() const { return sankey_nodes_; }
  const QList<SankeyLink>& SankeyLinks() const { return sankey_links_; }
  bool IsCompactLayout() const { return is_compact_layout_; }
  // A change rebuilds the diagram from the last load's sums with the new limits.
  void SetIsCompactLayout(bool compact);

  // The first `max_entries` - 1 entries and "Other" with the sum of the rest (left out when not
  // above 0); a list of at most `max_entries` as it is.
  static std::vector<CategorySpending> Consolidate(std::vector<CategorySpending> entries,
                                                   int max_entries);
  // The diagram of the consolidated lists, with a "Savings" node when income exceeds expenses.
  // Entries not above 0 have no width to draw and are left out of the nodes.
  static CashFlowDiagram MakeDiagram(const std::vector<CategorySpending>& income,
                                     const std::vector<CategorySpending>& expenses,
                                     Decimal total_income, Decimal total_expenses, bool compact);
  // Remembers the inputs and sets the diagram's nodes and links.
  void BuildSankeyData(std::vector<CategorySpending> income, std::vector<CategorySpending> expenses,
                       Decimal total_income, Decimal total_expenses);

 signals:
  void isEmptyChanged();
  void totalIncomeChanged();
  void totalExpensesChanged();
  void netChanged();
  void isNetNegativeChanged();
  void sankeyNodesChanged();
  void sankeyLinksChanged();

 private:
  // Reads the records and the filter's choices; the work item narrows, values and sums them and
  // rebuilds the diagram.
  QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) override;

  QVariant TotalIncomeValue() const { return QVariant::fromValue(total_income_); }
  QVariant TotalExpensesValue() const { return QVariant::fromValue(total_expenses_); }
  QVariant NetValue() const { return QVariant::fromValue(net_); }
  QVariantList SankeyNodesValue() const;
  QVariantList SankeyLinksValue() const;

  void SetTotals(Decimal income, Decimal expenses);

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  ReportFilterBarViewModel* filter_bar_;

  bool is_empty_ = false;
  Decimal total_income_;
  Decimal total_expenses_;
  Decimal net_;
  QList<SankeyNode> sankey_nodes_;
  QList<SankeyLink> sankey_links_;
  bool is_compact_layout_ = false;

  // The last load's sums, before consolidation, for rebuilding after a layout change.
  std::vector<CategorySpending> last_income_;
  std::vector<CategorySpending> last_expenses_;
  Decimal last_total_income_;
  Decimal last_total_expenses_;
};

}  // namespace quintavel
