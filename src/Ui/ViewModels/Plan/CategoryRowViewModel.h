#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/Money.h"
#include "Ui/ViewModels/Plan/PlanNamedRowViewModel.h"

namespace quintavel {

class PlanViewModel;

// One budget category of the plan's month: its names and expense account, the amount assigned
// to it (edited as text), its activity and available amounts, selection, inline renaming, and the
// move-money flyout. Every change that must reach the journal goes to the plan, which writes it
// and reloads the month; the row never writes anything itself.
//
// Amounts reach QML as Decimal values (for the colour converters) and as display texts.
class CategoryRowViewModel : public quintavel::PlanNamedRowViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Category rows are made by the plan")
  Q_PROPERTY(QString path READ PathText NOTIFY pathChanged FINAL)
  Q_PROPERTY(QString fullName READ FullName NOTIFY fullNameChanged FINAL)
  Q_PROPERTY(QString groupName READ GroupName NOTIFY groupNameChanged FINAL)
  Q_PROPERTY(bool isNew READ IsNew NOTIFY isNewChanged FINAL)
  Q_PROPERTY(QVariant budgeted READ BudgetedValue NOTIFY budgetedChanged FINAL)
  Q_PROPERTY(QString budgetedText READ BudgetedText NOTIFY budgetedChanged FINAL)
  Q_PROPERTY(QString budgetedAmount READ BudgetedAmount WRITE SetBudgetedAmount NOTIFY
                 budgetedAmountChanged FINAL)
  Q_PROPERTY(QString budgetedCurrency READ BudgetedCurrency NOTIFY budgetedChanged FINAL)
  Q_PROPERTY(QVariant activity READ ActivityValue NOTIFY activityChanged FINAL)
  Q_PROPERTY(QString activityText READ ActivityText NOTIFY activityChanged FINAL)
  Q_PROPERTY(QVariant available READ AvailableValue NOTIFY availableChanged FINAL)
  Q_PROPERTY(QString availableText READ AvailableText NOTIFY availableChanged FINAL)
  Q_PROPERTY(bool isSelected READ IsSelected NOTIFY isSelectedChanged FINAL)
  Q_PROPERTY(bool isMoveMoneyOpen READ IsMoveMoneyOpen WRITE SetIsMoveMoneyOpen NOTIFY
                 isMoveMoneyOpenChanged FINAL)
  Q_PROPERTY(QString moveAmountText READ MoveAmountText WRITE SetMoveAmountText NOTIFY
                 moveAmountTextChanged FINAL)
  Q_PROPERTY(QObject* moveTargetCategory READ MoveTargetCategoryObject WRITE
                 SetMoveTargetCategoryObject NOTIFY moveTargetCategoryChanged FINAL)
  // Read afresh on every access: the plan's categories of all groups without this row.
  Q_PROPERTY(QList<QObject*> moveTargetCategories READ MoveTargetCategoryObjects NOTIFY
                 moveTargetCategoriesChanged FINAL)
  Q_PROPERTY(quintavel::Command* viewActivityCommand READ ViewActivityCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* showMoveMoneyCommand READ ShowMoveMoneyCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* executeMoveMoneyCommand READ ExecuteMoveMoneyCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelMoveMoneyCommand READ CancelMoveMoneyCommand CONSTANT FINAL)

 public:
  explicit CategoryRowViewModel(PlanViewModel* plan, QObject* parent = nullptr);

  const AccountPath& Path() const { return path_; }
  void SetPath(const AccountPath& path);
  QString PathText() const { return path_.ToString(); }
  QString FullName() const { return full_name_; }
  void SetFullName(const QString& name);
  QString GroupName() const { return group_name_; }
  void SetGroupName(const QString& name);
  bool IsNew() const { return is_new_; }
  void SetIsNew(bool is_new);

  const Money& Budgeted() const { return budgeted_; }
  // Stores the value; a change that is not suppressed goes to the plan's assignment, unawaited.
  // "BudgetedAmount" is announced in every case, so a box holding another spelling of the same
  // number shows the formatted text again.
  void SetBudgeted(const Money& value);
  // As SetBudgeted, without telling the plan: for loading, optimistic changes and rollbacks.
  void SetBudgetedWithoutNotify(const Money& value);
  QVariant BudgetedValue() const { return QVariant::fromValue(budgeted_.Amount); }
  QString BudgetedText() const;
  // The assigned amount with two decimals in the user's number format.
  QString BudgetedAmount() const;
  // Text equal to what the box shows changes nothing (an amount with more decimals than shown
  // stays as stored). A blank text assigns zero; a number assigns it in BudgetedCurrency; text
  // that is not a number changes nothing and the plan shows why.
  void SetBudgetedAmount(const QString& text);
  // The commodity a typed amount gets: the assignment's own, else the plan's currency.
  QString BudgetedCurrency() const;

  const Money& Activity() const { return activity_; }
  void SetActivity(const Money& value);
  QVariant ActivityValue() const { return QVariant::fromValue(activity_.Amount); }
  QString ActivityText() const;
  const Money& Available() const { return available_; }
  void SetAvailable(const Money& value);
  QVariant AvailableValue() const { return QVariant::fromValue(available_.Amount); }
  QString AvailableText() const;

  bool IsSelected() const { return is_selected_; }
  void SetIsSelected(bool selected);

  bool IsMoveMoneyOpen() const { return is_move_money_open_; }
  void SetIsMoveMoneyOpen(bool open);
  QString MoveAmountText() const { return move_amount_text_; }
  void SetMoveAmountText(const QString& text);
  CategoryRowViewModel* MoveTargetCategory() const { return move_target_category_; }
  void SetMoveTargetCategory(CategoryRowViewModel* target);
  QObject* MoveTargetCategoryObject() const { return move_target_category_; }
  void SetMoveTargetCategoryObject(QObject* target);
  std::vector<CategoryRowViewModel*> MoveTargetCategories() const;
  QList<QObject*> MoveTargetCategoryObjects() const;

  Command* ViewActivityCommand();
  Command* ShowMoveMoneyCommand();
  Command* ExecuteMoveMoneyCommand();
  Command* CancelMoveMoneyCommand();

  QCoro::Task<> ViewActivityAsync();
  void ShowMoveMoney();
  QCoro::Task<> ExecuteMoveMoneyAsync();
  void CancelMoveMoney() { SetIsMoveMoneyOpen(false); }

  // Ends editing without saving; a new, unsaved category leaves the plan.
  Q_INVOKABLE void cancelEdit();

 signals:
  void pathChanged();
  void fullNameChanged();
  void groupNameChanged();
  void isNewChanged();
  void budgetedChanged();
  void budgetedAmountChanged();
  void activityChanged();
  void availableChanged();
  void isSelectedChanged();
  void isMoveMoneyOpenChanged();
  void moveAmountTextChanged();
  void moveTargetCategoryChanged();
  void moveTargetCategoriesChanged();

 protected:
  // Has the plan save the category's name.
  QCoro::Task<bool> SaveNameAsync(PlanViewModel& plan, QString name) override;

 private:
  AccountPath path_;
  QString full_name_;
  QString group_name_;
  bool is_new_ = false;
  Money budgeted_{Decimal(), Commodity::None()};
  Money activity_{Decimal(), Commodity::None()};
  Money available_{Decimal(), Commodity::None()};
  bool suppress_notify_ = false;
  bool is_selected_ = false;
  bool is_move_money_open_ = false;
  QString move_amount_text_;
  QPointer<CategoryRowViewModel> move_target_category_;

  AsyncCommand* view_activity_command_ = nullptr;
  Command* show_move_money_command_ = nullptr;
  AsyncCommand* execute_move_money_command_ = nullptr;
  Command* cancel_move_money_command_ = nullptr;
};

}  // namespace quintavel
