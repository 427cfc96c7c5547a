/*
 * Turns one inline correction into a rule with a single payee condition and a single action, and
 * stores it on request. The constructor fixes the condition's value and the action; after that the
 * operator is what a user can still change, and the labels are built from these fields on each
 * read. SaveAsync assembles the rule from the same fields, loads the stored rules, appends the new
 * one and writes the list back. Success is announced through Saved, failure through ErrorMessage,
 * so the same offer can be tried again.
 */
#include "Ui/ViewModels/ImportReview/RuleCreationSuggestionViewModel.h"

#include <array>
#include <utility>

#include "Application/Contracts/IRulesRepo.h"
#include "Domain/Entities/AutomationRule.h"

namespace quintavel {
namespace {

// The order is the click order, and NextOperator relies on each operator appearing once. Contains,
// the initial selection, comes first, so four clicks from a new offer lead back to it.
constexpr std::array<ConditionOperator, 4> kCycle{
    ConditionOperator::Contains, ConditionOperator::Equals, ConditionOperator::StartsWith,
    ConditionOperator::EndsWith};

const QChar kQuote = u'"';

}  // namespace

RuleCreationSuggestionViewModel::RuleCreationSuggestionViewModel(
    const QString& initial_value, const QString& new_value, ConditionField edited_field,
    std::shared_ptr<IRulesRepo> rules_repo, const std::optional<QString>& initial_payee,
    QObject* parent)
    : ViewModelBase(parent), rules_repo_(std::move(rules_repo)) {
  field_ = ConditionField::Payee;
  // The condition tests the payee whichever field was edited. A payee changed from "CORNER BKY 12"
  // to "Corner Bakery" matches the former and renames to the latter. A category changed to
  // "Groceries" on that row matches the row's initial payee instead, or initial_value when there
  // is none, and sets the category.
  if (edited_field == ConditionField::Payee) {
    condition_value_ = initial_value;
    action_type_ = RuleActionType::RenamePayee;
  } else {
    condition_value_ = initial_payee.value_or(initial_value);
    action_type_ = RuleActionType::SetCategory;
  }
  action_value_ = new_value;
}

void RuleCreationSuggestionViewModel::SetSelectedOperator(ConditionOperator op) {
  // Choosing the current operator again announces nothing.
  if (selected_operator_ == op) return;
  OnPropertyChanging(QStringLiteral("SelectedOperator"));
  // Both texts are computed from the operator and have no setter of their own, so their changes
  // must be announced here or bindings would keep the old wording.
  OnPropertyChanging(QStringLiteral("OperatorLabel"));
  OnPropertyChanging(QStringLiteral("NextOperatorTooltip"));
  selected_operator_ = op;
  OnPropertyChanged(QStringLiteral("SelectedOperator"));
  OnPropertyChanged(QStringLiteral("OperatorLabel"));
  OnPropertyChanged(QStringLiteral("NextOperatorTooltip"));
}

QString RuleCreationSuggestionViewModel::OperatorText(ConditionOperator op) {
  switch (op) {
    case ConditionOperator::Equals:
      return QStringLiteral("equals");
    case ConditionOperator::Contains:
      return QStringLiteral("contains");
    case ConditionOperator::StartsWith:
      return QStringLiteral("starts with");
    case ConditionOperator::EndsWith:
      return QStringLiteral("ends with");
    default:
      return ConditionOperatorName(op);
  }
}

ConditionOperator RuleCreationSuggestionViewModel::NextOperator(ConditionOperator op) {
  for (std::size_t i = 0; i < kCycle.size(); ++i) {
    // The remainder wraps the last entry to the first: EndsWith has index 3, and (3 + 1) % 4 is 0,
    // which is Contains.
    if (kCycle[i] == op) return kCycle[(i + 1) % kCycle.size()];
  }
  // An operator outside the cycle enters it at the start.
  return ConditionOperator::Contains;
}

QString RuleCreationSuggestionViewModel::ConditionFieldLabel() const {
  return QLocale().toLower(ConditionFieldName(field_));
}

QString RuleCreationSuggestionViewModel::OperatorLabel() const {
  return OperatorText(selected_operator_);
}

QString RuleCreationSuggestionViewModel::NextOperatorTooltip() const {
  return QStringLiteral("Click: switch to ") + OperatorText(NextOperator(selected_operator_));
}

QString RuleCreationSuggestionViewModel::ConditionValueLabel() const {
  return kQuote + condition_value_ + kQuote;
}

QString RuleCreationSuggestionViewModel::ActionLabel() const {
  const QString lead = action_type_ == RuleActionType::SetCategory
                           ? QStringLiteral("set category to ")
                           : QStringLiteral("set payee to ");
  return lead + kQuote + action_value_ + kQuote;
}

void RuleCreationSuggestionViewModel::CycleOperator() {
  SetSelectedOperator(NextOperator(selected_operator_));
}

QCoro::Task<bool> RuleCreationSuggestionViewModel::SaveAsync() {
  // Clears the message of an earlier attempt, so that a retry that succeeds leaves none behind.
  SetErrorMessage(QString());
  RuleCondition condition;
  condition.Field = field_;
  condition.Op = selected_operator_;
  condition.Value = condition_value_;
  ConditionGroup group;
  group.MatchAll = true;
  group.Conditions = std::make_shared<const std::vector<RuleCondition>>(1, condition);
  RuleAction action;
  action.Type = action_type_;
  action.Value = action_value_;
  AutomationRule rule;
  // With condition value "Corner Bakery" and action value "Groceries" the name is "Categorize
  // Corner Bakery as Groceries".
  rule.Name =
      action_type_ == RuleActionType::SetCategory
          ? QStringLiteral("Categorize ") + condition_value_ + QStringLiteral(" as ") +
                action_value_
          : QStringLiteral("Rename ") + condition_value_ + QStringLiteral(" to ") + action_value_;
  rule.Conditions = group;
  rule.Actions = std::make_shared<const std::vector<RuleAction>>(1, action);

  if (!rules_repo_) {
    SetErrorMessage(QStringLiteral("Failed to save rule: no rules are available"));
    co_return false;
  }
  // Saving replaces the whole stored list: without the stored rules in hand, nothing is written.
  QCoro::Task<Result<std::vector<AutomationRule>>> load = WhileAlive(rules_repo_->LoadAsync());
  Result<std::vector<AutomationRule>> loaded = co_await std::move(load);
  if (!loaded.IsOk()) {
    SetErrorMessage(QStringLiteral("Failed to load rules: ") + loaded.Error().Message);
    co_return false;
  }
  std::vector<AutomationRule> rules = std::move(loaded).Value();
  rules.push_back(std::move(rule));
  QCoro::Task<Result<Unit>> save = WhileAlive(rules_repo_->SaveAsync(std::move(rules)));
  const Result<Unit> saved = co_await std::move(save);
  if (!saved.IsOk()) {
    SetErrorMessage(QStringLiteral("Failed to save rule: ") + saved.Error().Message);
    co_return false;
  }
  // Reached once the write has succeeded; each failure above returns false without this signal.
  emit Saved(this);
  co_return true;
}

void RuleCreationSuggestionViewModel::Dismiss() { emit Dismissed(this); }

void RuleCreationSuggestionViewModel::SetErrorMessage(const QString& message) {
  SetProperty(error_message_, message, QStringLiteral("ErrorMessage"));
}

Command* RuleCreationSuggestionViewModel::SaveCommand() {
  // The result is dropped here because the outcome already shows in Saved or ErrorMessage.
  return EnsureAsyncCommand(save_command_, [this]() -> QCoro::Task<> {
    QCoro::Task<bool> task = SaveAsync();
    co_await std::move(task);
  });
}

Command* RuleCreationSuggestionViewModel::CycleOperatorCommand() {
  return EnsureCommand(cycle_operator_command_, [this] { CycleOperator(); });
}

Command* RuleCreationSuggestionViewModel::DismissCommand() {
  return EnsureCommand(dismiss_command_, [this] { Dismiss(); });
}

}  // namespace quintavel
