#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Services/IncomeExpenseCalculator.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One displayable line of a pivot table: a payee, a group, a category or a total.
class PivotRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the income-versus-expense report")
  Q_PROPERTY(QString label READ Label CONSTANT FINAL)
  // Decimals, one per month column.
  Q_PROPERTY(QVariantList monthlyAmounts READ MonthlyAmountsList CONSTANT FINAL)
  Q_PROPERTY(QVariant total READ TotalValue CONSTANT FINAL)
  Q_PROPERTY(bool isExpandable READ IsExpandable CONSTANT FINAL)
  Q_PROPERTY(int depth READ Depth CONSTANT FINAL)
  Q_PROPERTY(bool isExpanded READ IsExpanded WRITE SetIsExpanded NOTIFY isExpandedChanged FINAL)
  Q_PROPERTY(QString displayLabel READ DisplayLabel NOTIFY displayLabelChanged FINAL)
  Q_PROPERTY(quintavel::Command* toggleExpandCommand READ ToggleExpandCommand CONSTANT FINAL)

 public:
  using ToggleCallback = std::function<void()>;

  // A line of the calculator's table; expandable when the row has children.
  PivotRowViewModel(const PivotRow& row, int depth, ToggleCallback on_toggle,
                    QObject* parent = nullptr);
  // A line that cannot open (the total lines).
  PivotRowViewModel(QString label, std::vector<Decimal> amounts, Decimal total, int depth,
                    QObject* parent = nullptr);

  const QString& Label() const { return label_; }
  const std::vector<Decimal>& MonthlyAmounts() const { return monthly_amounts_; }
  QVariantList MonthlyAmountsList() const;
  const Decimal& Total() const { return total_; }
  QVariant TotalValue() const { return QVariant::fromValue(total_); }
  bool IsExpandable() const { return is_expandable_; }
  int Depth() const { return depth_; }
  bool IsExpanded() const { return is_expanded_; }
  void SetIsExpanded(bool expanded);
  // Category lines are indented by two blanks; a group shows its arrow.
  QString DisplayLabel() const;

  // Flips IsExpanded, then tells the owner.
  void ToggleExpand();
  Command* ToggleExpandCommand();

 signals:
  void isExpandedChanged();
  void displayLabelChanged();

 private:
  QString label_;
  std::vector<Decimal> monthly_amounts_;
  Decimal total_;
  bool is_expandable_ = false;
  int depth_ = 0;
  bool is_expanded_ = false;
  ToggleCallback on_toggle_;
  Command* toggle_expand_command_ = nullptr;
};

}  // namespace quintavel
