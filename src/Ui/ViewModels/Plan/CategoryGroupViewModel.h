#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

#include "Domain/ValueObjects/Money.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Plan/CategoryRowViewModel.h"
#include "Ui/ViewModels/Plan/PlanNamedRowViewModel.h"

namespace quintavel {

class PlanViewModel;

// One group of budget categories: its name, its category rows, the three column totals, expand
// and collapse, selection, inline renaming (PlanNamedRowViewModel) and adding a category.
//
// Totals are computed on every read. Amounts of different commodities are never added together:
// each total is one Money per commodity, and its text shows each commodity apart.
class CategoryGroupViewModel : public quintavel::PlanNamedRowViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Category groups are made by the plan")
  Q_PROPERTY(quintavel::ObjectListModel* categories READ CategoriesModel CONSTANT FINAL)
  Q_PROPERTY(bool isExpanded READ IsExpanded WRITE SetIsExpanded NOTIFY isExpandedChanged FINAL)
  Q_PROPERTY(bool isSelected READ IsSelected NOTIFY isSelectedChanged FINAL)
  // The total of the group's main commodity (for colours); the texts show every commodity.
  Q_PROPERTY(QVariant totalBudgeted READ TotalBudgetedValue NOTIFY totalBudgetedChanged FINAL)
  Q_PROPERTY(QString totalBudgetedText READ TotalBudgetedText NOTIFY totalBudgetedChanged FINAL)
  Q_PROPERTY(QVariant totalActivity READ TotalActivityValue NOTIFY totalActivityChanged FINAL)
  Q_PROPERTY(QString totalActivityText READ TotalActivityText NOTIFY totalActivityChanged FINAL)
  Q_PROPERTY(QVariant totalAvailable READ TotalAvailableValue NOTIFY totalAvailableChanged FINAL)
  Q_PROPERTY(QString totalAvailableText READ TotalAvailableText NOTIFY totalAvailableChanged FINAL)
  Q_PROPERTY(quintavel::Command* toggleExpandedCommand READ ToggleExpandedCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addCategoryCommand READ AddCategoryCommand CONSTANT FINAL)

 public:
  CategoryGroupViewModel(PlanViewModel* plan, const QString& name, QObject* parent = nullptr);

  ObjectList<CategoryRowViewModel>& Categories() { return *categories_; }
  const ObjectList<CategoryRowViewModel>& Categories() const { return *categories_; }
  ObjectListModel* CategoriesModel() const { return categories_; }

  bool IsExpanded() const { return is_expanded_; }
  void SetIsExpanded(bool expanded);
  bool IsSelected() const { return is_selected_; }
  void SetIsSelected(bool selected);

  // Per commodity, in the order first met; commodities of zero amounts without a commodity are
  // left out. A group with nothing totals zero in the plan's currency.
  std::vector<Money> TotalsBudgeted() const;
  std::vector<Money> TotalsActivity() const;
  std::vector<Money> TotalsAvailable() const;
  // The one total when every category shares a commodity; otherwise the first commodity's.
  Money TotalBudgeted() const { return TotalsBudgeted().front(); }
  Money TotalActivity() const { return TotalsActivity().front(); }
  Money TotalAvailable() const { return TotalsAvailable().front(); }
  QVariant TotalBudgetedValue() const { return QVariant::fromValue(TotalBudgeted().Amount); }
  QVariant TotalActivityValue() const { return QVariant::fromValue(TotalActivity().Amount); }
  QVariant TotalAvailableValue() const { return QVariant::fromValue(TotalAvailable().Amount); }
  QString TotalBudgetedText() const;
  QString TotalActivityText() const;
  QString TotalAvailableText() const;

  // Announces the three totals (activity, budgeted, available).
  void NotifyTotalsChanged();

  Command* ToggleExpandedCommand();
  Command* AddCategoryCommand();
  void ToggleExpanded();
  void AddCategory();

  // Brings back the name editing began with and ends editing.
  Q_INVOKABLE void cancelEdit();

 signals:
  void isExpandedChanged();
  void isSelectedChanged();
  void totalBudgetedChanged();
  void totalActivityChanged();
  void totalAvailableChanged();

 protected:
  // Has the plan rename the group.
  QCoro::Task<bool> SaveNameAsync(PlanViewModel& plan, QString name) override;

 private:
  QString PlanCurrency() const;
  std::vector<Money> Totals(const Money& (CategoryRowViewModel::*amount)() const) const;

  ObjectList<CategoryRowViewModel>* categories_;
  bool is_expanded_ = true;
  bool is_selected_ = false;
  Command* toggle_expanded_command_ = nullptr;
  Command* add_category_command_ = nullptr;
};

}  // namespace quintavel
