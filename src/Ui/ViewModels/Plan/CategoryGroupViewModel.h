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
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class PlanViewModel;

// One group of budget categories: its name, its category rows, the three column totals, expand
// and collapse, selection, inline renaming and adding a category.
//
// Totals are computed on every read. Amounts of different commodities are never added together:
// each total is one Money per commodity, and its text shows each commodity apart.
class CategoryGroupViewModel : public ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Category groups are made by the plan")
  Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* categories READ CategoriesModel CONSTANT FINAL)
  Q_PROPERTY(bool isExpanded READ IsExpanded WRITE SetIsExpanded NOTIFY isExpandedChanged FINAL)
  Q_PROPERTY(bool isSelected READ IsSelected NOTIFY isSelectedChanged FINAL)
  Q_PROPERTY(bool isEditing READ IsEditing WRITE SetIsEditing NOTIFY isEditingChanged FINAL)
  // The total of the group's main commodity (for colours); the texts show every commodity.
  Q_PROPERTY(QVariant totalBudgeted READ TotalBudgetedValue NOTIFY totalBudgetedChanged FINAL)
  Q_PROPERTY(QString totalBudgetedText READ TotalBudgetedText NOTIFY totalBudgetedChanged FINAL)
  Q_PROPERTY(QVariant totalActivity READ TotalActivityValue NOTIFY totalActivityChanged FINAL)
  Q_PROPERTY(QString totalActivityText READ TotalActivityText NOTIFY totalActivityChanged FINAL)
  Q_PROPERTY(QVariant totalAvailable READ TotalAvailableValue NOTIFY totalAvailableChanged FINAL)
  Q_PROPERTY(
      QString totalAvailableText READ TotalAvailableText NOTIFY totalAvailableChanged FINAL)
  Q_PROPERTY(quintavel::Command* toggleExpandedCommand READ ToggleExpandedCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addCategoryCommand READ AddCategoryCommand CONSTANT FINAL)

 public:
  CategoryGroupViewModel(PlanViewModel* plan, const QString& name, QObject* parent = nullptr);

  PlanViewModel* Plan() const;

  QString Name() const { return name_; }
  void SetName(const QString& name);
  QString NameBeforeEdit() const { return name_before_edit_; }

  ObjectList<CategoryRowViewModel>& Categories() { return *categories_; }
  const ObjectList<CategoryRowViewModel>& Categories() const { return *categories_; }
  ObjectListModel* CategoriesModel() const { return categories_; }

  bool IsExpanded() const { return is_expanded_; }
  void SetIsExpanded(bool expanded);
  bool IsSelected() const { return is_selected_; }
  void SetIsSelected(bool selected);
  bool IsEditing() const { return is_editing_; }
  void SetIsEditing(bool editing);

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

  // Shows `name` at once, has the plan rename the group, and ends editing; a failed rename brings
  // back the name editing began with. False without a plan.
  QCoro::Task<bool> CommitNameAsync(QString name);
  Q_INVOKABLE void commitName(const QString& name);
  // Brings back the name editing began with and ends editing.
  Q_INVOKABLE void cancelEdit();

 signals:
  void nameChanged();
  void isExpandedChanged();
  void isSelectedChanged();
  void isEditingChanged();
  void totalBudgetedChanged();
  void totalActivityChanged();
  void totalAvailableChanged();

 private:
  QCoro::Task<> CommitNameUnawaitedAsync(QString name);
  QString PlanCurrency() const;
  std::vector<Money> Totals(const Money& (CategoryRowViewModel::*amount)() const) const;

  QPointer<PlanViewModel> plan_;
  QString name_;
  QString name_before_edit_;
  ObjectList<CategoryRowViewModel>* categories_;
  bool is_expanded_ = true;
  bool is_selected_ = false;
  bool is_editing_ = false;
  Command* toggle_expanded_command_ = nullptr;
  Command* add_category_command_ = nullptr;
};

}  // namespace quintavel
