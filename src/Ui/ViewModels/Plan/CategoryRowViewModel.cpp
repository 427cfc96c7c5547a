/*
 * Keeps one category row's state and turns edits and commands into calls on the plan. A typed
 * amount runs from SetBudgetedAmount through PlanAmountText::Parse into SetBudgeted, which stores
 * it and starts the plan's own handling. Code that loads or rolls back a value goes through
 * SetBudgetedWithoutNotify, which shares that path but raises a flag so the plan is not called.
 * The move-money methods work on a target and a text held in the row, and the plan carries out the
 * move. Methods that need the plan test the pointer first, because a row can exist without one.
 */
#include "Ui/ViewModels/Plan/CategoryRowViewModel.h"

#include <utility>

#include "Ui/ViewModels/Plan/PlanAmountText.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"

namespace quintavel {

CategoryRowViewModel::CategoryRowViewModel(PlanViewModel* plan, QObject* parent)
    : PlanNamedRowViewModel(plan, QString(), parent) {}

void CategoryRowViewModel::SetPath(const AccountPath& path) { SetProperty(path_, path, "Path"); }
void CategoryRowViewModel::SetFullName(const QString& name) {
  SetProperty(full_name_, name, "FullName");
}
void CategoryRowViewModel::SetGroupName(const QString& name) {
  SetProperty(group_name_, name, "GroupName");
}
void CategoryRowViewModel::SetIsNew(bool is_new) { SetProperty(is_new_, is_new, "IsNew"); }

void CategoryRowViewModel::SetBudgeted(const Money& value) {
  // Copied before SetProperty overwrites the field, since the plan is given both the old and the
  // new amount.
  const Money old_value = budgeted_;
  const bool changed = SetProperty(budgeted_, value, "Budgeted");
  if (changed && !suppress_notify_ && plan_) {
    StartAsync(plan_->OnBudgetedChangedAsync(this, old_value, value));
  }
  OnPropertyChanged(QStringLiteral("BudgetedAmount"));
}

void CategoryRowViewModel::SetBudgetedWithoutNotify(const Money& value) {
  suppress_notify_ = true;
  try {
    SetBudgeted(value);
  } catch (...) {
    // The flag has to drop on the throwing path too; left raised, later edits would be stored in
    // the row and never reach the plan.
    suppress_notify_ = false;
    throw;
  }
  suppress_notify_ = false;
}

QString CategoryRowViewModel::BudgetedText() const {
  // The amount is paired with BudgetedCurrency again, so an assignment without a commodity still
  // shows the plan's currency.
  return PlanAmountText::FormatMoney(Money(budgeted_.Amount, BudgetedCurrency()));
}

QString CategoryRowViewModel::BudgetedAmount() const {
  return PlanAmountText::FormatN2(budgeted_.Amount);
}

void CategoryRowViewModel::SetBudgetedAmount(const QString& text) {
  const QString trimmed = text.trimmed();
  // What the box already shows: an amount stored with more decimals stays as it is.
  if (trimmed == BudgetedAmount()) {
    // In en-US a stored 12.345 shows as 12.35; leaving the box with that text keeps 12.345. The
    // notification makes a box holding extra blanks read the formatted text again.
    OnPropertyChanged(QStringLiteral("BudgetedAmount"));
    return;
  }
  // Both the zero and the parsed amount are stored with this commodity, so a row that had none
  // takes one on with its first edit.
  const QString currency = BudgetedCurrency();
  if (trimmed.isEmpty()) {
    SetBudgeted(Money(Decimal(), currency));
    return;
  }
  const std::optional<Decimal> amount = PlanAmountText::Parse(trimmed, QLocale(), currency);
  if (!amount) {
    // The refused text is still in the box; this makes the box read the stored amount again.
    OnPropertyChanged(QStringLiteral("BudgetedAmount"));
    if (plan_) plan_->ReportUnreadableAmount(trimmed);
    return;
  }
  SetBudgeted(Money(*amount, currency));
}

// The row's own commodity wins over the plan's: a row assigned in EUR within a USD plan stays in
// EUR when a new number is typed.
QString CategoryRowViewModel::BudgetedCurrency() const {
  if (!budgeted_.Commodity.Symbol.isEmpty()) return budgeted_.Commodity.Symbol;
  if (plan_) return plan_->PlanCurrency();
  return QStringLiteral("USD");
}

void CategoryRowViewModel::SetActivity(const Money& value) {
  SetProperty(activity_, value, "Activity");
}

QString CategoryRowViewModel::ActivityText() const {
  // Only an amount without a commodity borrows the budget's currency; one that has its own keeps
  // it.
  return PlanAmountText::FormatMoney(activity_.Commodity.Symbol.isEmpty()
                                         ? Money(activity_.Amount, BudgetedCurrency())
                                         : activity_);
}

void CategoryRowViewModel::SetAvailable(const Money& value) {
  SetProperty(available_, value, "Available");
}

QString CategoryRowViewModel::AvailableText() const {
  return PlanAmountText::FormatMoney(available_.Commodity.Symbol.isEmpty()
                                         ? Money(available_.Amount, BudgetedCurrency())
                                         : available_);
}

void CategoryRowViewModel::SetIsSelected(bool selected) {
  SetProperty(is_selected_, selected, "IsSelected");
}

void CategoryRowViewModel::SetIsMoveMoneyOpen(bool open) {
  SetProperty(is_move_money_open_, open, "IsMoveMoneyOpen");
}

void CategoryRowViewModel::SetMoveAmountText(const QString& text) {
  SetProperty(move_amount_text_, text, "MoveAmountText");
}

void CategoryRowViewModel::SetMoveTargetCategory(CategoryRowViewModel* target) {
  // The field is a QPointer, so it turns null without a notification when the target row is
  // destroyed.
  if (move_target_category_ == target) return;
  OnPropertyChanging(QStringLiteral("MoveTargetCategory"));
  move_target_category_ = target;
  OnPropertyChanged(QStringLiteral("MoveTargetCategory"));
}

void CategoryRowViewModel::SetMoveTargetCategoryObject(QObject* target) {
  // The cast gives null for a null or an object of another class, and either one clears the
  // target.
  SetMoveTargetCategory(qobject_cast<CategoryRowViewModel*>(target));
}

std::vector<CategoryRowViewModel*> CategoryRowViewModel::MoveTargetCategories() const {
  std::vector<CategoryRowViewModel*> targets;
  if (!plan_) return targets;
  for (CategoryRowViewModel* row : plan_->AllCategoryRows()) {
    if (row != this) targets.push_back(row);
  }
  return targets;
}

QList<QObject*> CategoryRowViewModel::MoveTargetCategoryObjects() const {
  QList<QObject*> objects;
  for (CategoryRowViewModel* row : MoveTargetCategories()) objects.append(row);
  return objects;
}

Command* CategoryRowViewModel::ViewActivityCommand() {
  return EnsureAsyncCommand(view_activity_command_, [this] { return ViewActivityAsync(); });
}

Command* CategoryRowViewModel::ShowMoveMoneyCommand() {
  return EnsureCommand(show_move_money_command_, [this] { ShowMoveMoney(); });
}

Command* CategoryRowViewModel::ExecuteMoveMoneyCommand() {
  return EnsureAsyncCommand(execute_move_money_command_,
                            [this] { return ExecuteMoveMoneyAsync(); });
}

Command* CategoryRowViewModel::CancelMoveMoneyCommand() {
  return EnsureCommand(cancel_move_money_command_, [this] { CancelMoveMoney(); });
}

QCoro::Task<> CategoryRowViewModel::ViewActivityAsync() {
  if (!plan_) co_return;
  plan_->SetShowDeleteBanner(false);
  // The cast is unchecked: it holds only while the plan's command really is an AsyncCommand.
  auto* command = static_cast<AsyncCommand*>(plan_->ViewCategoryActivityCommand());
  co_await WhileAlive(command->ExecuteAsync(QVariant::fromValue(static_cast<QObject*>(this))));
}

// Clears the amount and target of an earlier use before opening, so the flyout starts empty. The
// target list is computed on reading and has no setter, hence its notification by hand.
void CategoryRowViewModel::ShowMoveMoney() {
  if (plan_) plan_->SetShowDeleteBanner(false);
  SetMoveAmountText(QString());
  SetMoveTargetCategory(nullptr);
  OnPropertyChanged(QStringLiteral("MoveTargetCategories"));
  SetIsMoveMoneyOpen(true);
}

QCoro::Task<> CategoryRowViewModel::ExecuteMoveMoneyAsync() {
  if (!plan_ || !move_target_category_) co_return;
  const std::optional<Decimal> amount =
      PlanAmountText::Parse(move_amount_text_, QLocale(), BudgetedCurrency());
  // Zero and negative amounts are refused, so "(5)", which parses as -5, moves nothing. This and
  // the other early returns leave the flyout open with its entries kept.
  if (!amount || amount->Sign() <= 0) co_return;
  QPointer<PlanViewModel> plan = plan_;
  co_await WhileAlive(plan->MoveMoneyAsync(this, move_target_category_, *amount));
  SetIsMoveMoneyOpen(false);
}

QCoro::Task<bool> CategoryRowViewModel::SaveNameAsync(PlanViewModel& plan, QString name) {
  return plan.CommitCategoryNameAsync(this, std::move(name));
}

void CategoryRowViewModel::cancelEdit() {
  SetIsEditing(false);
  if (!is_new_) {
    SetName(NameBeforeEdit());
    return;
  }
  if (plan_) {
    // The local copy lets RebuildFlatRows be reached without reading a member of this row after
    // its removal. The removal comes first so that the rebuilt rows no longer contain it.
    QPointer<PlanViewModel> plan = plan_;
    plan->RemoveCategoryFromGroup(this);
    plan->RebuildFlatRows();
  }
}

}  // namespace quintavel
