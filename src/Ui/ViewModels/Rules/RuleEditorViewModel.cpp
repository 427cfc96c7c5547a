/*
 * Turns a stored automation rule into editable rows and back again. LoadFromRule fills
 * condition_groups_ and actions_, the add and remove methods change those lists, and ToRule reads
 * them to build the rule that Save passes to RequestSave. The flag first_group_is_root_ links the
 * two directions: it tells ToRule whether the first group holds the rule's own conditions or is a
 * sub-group like the others. The generated name is computed from the actions on request, so
 * changes to the action list or to a listed action have to be announced.
 */
#include "Ui/ViewModels/Rules/RuleEditorViewModel.h"

#include <QPointer>
#include <utility>
#include <vector>

namespace quintavel {

namespace {

const QString kGeneratedName = QStringLiteral("GeneratedName");

QString Quoted(const QString& value) { return u'"' + value + u'"'; }

// The type is a drop-down position, so the cases must stay in step with
// ActionViewModel::ActionTypeOptions. An empty value drops the quoted part: type 1 gives "Set
// category" until a value is entered.
QString DescribeAction(int type, const QString& value) {
  const bool has_value = !value.isEmpty();
  switch (type) {
    case 0:
      return has_value ? QStringLiteral("Rename payee to ") + Quoted(value)
                       : QStringLiteral("Rename payee");
    case 1:
      return has_value ? QStringLiteral("Set category to ") + Quoted(value)
                       : QStringLiteral("Set category");
    case 2:
      return has_value ? QStringLiteral("Set account to ") + Quoted(value)
                       : QStringLiteral("Set account");
    case 3:
      return QStringLiteral("Mark cleared");
    case 4:
      return has_value ? QStringLiteral("Add tag ") + Quoted(value) : QStringLiteral("Add tag");
    default:
      return QStringLiteral("Action");
  }
}

// Calling an empty std::function throws std::bad_function_call, so a provider that was not
// supplied is turned into an empty list here.
QStringList Call(const RuleEditorViewModel::SuggestionProvider& provider) {
  return provider ? provider() : QStringList();
}

// Keeps the row order. Each row decides in ToCondition whether it returns its stored condition or
// a newly built one.
std::vector<RuleCondition> ConditionsOf(const ConditionGroupViewModel& group) {
  std::vector<RuleCondition> conditions;
  for (const ConditionRowViewModel* row : group.Conditions().Typed()) {
    conditions.push_back(row->ToCondition());
  }
  return conditions;
}

}  // namespace

RuleEditorViewModel::RuleEditorViewModel(SuggestionProvider payees, SuggestionProvider categories,
                                         SuggestionProvider memos, SuggestionProvider accounts,
                                         QObject* parent)
    : ViewModelBase(parent),
      payees_(std::move(payees)),
      categories_(std::move(categories)),
      memos_(std::move(memos)),
      accounts_(std::move(accounts)),
      condition_groups_(
          new ObjectList<ConditionGroupViewModel>(ObjectListModel::Ownership::Owning, this)),
      actions_(new ObjectList<ActionViewModel>(ObjectListModel::Ownership::Owning, this)) {
  // GeneratedName is not cached. Bindings re-read it only when told, and these three signals cover
  // appending, removing and the Reset in LoadFromRule; edits inside an action are covered by
  // Watch.
  const auto announce = [this] { OnPropertyChanged(kGeneratedName); };
  connect(actions_, &QAbstractItemModel::rowsInserted, this, announce);
  connect(actions_, &QAbstractItemModel::rowsRemoved, this, announce);
  connect(actions_, &QAbstractItemModel::modelReset, this, announce);
  // With no group left, the next condition added is the rule's own again.
  connect(condition_groups_, &ListModelBase::countChanged, this, [this] {
    if (condition_groups_->IsEmpty()) first_group_is_root_ = true;
  });
}

// ---- properties ----

void RuleEditorViewModel::SetName(QString name) {
  SetProperty(name_, std::move(name), QStringLiteral("Name"));
}

void RuleEditorViewModel::SetTopLevelMatchAll(bool match_all) {
  SetProperty(top_level_match_all_, match_all, QStringLiteral("TopLevelMatchAll"),
              {QStringLiteral("MatchModeIndex")});
}

// Position 0 means all conditions must match; any other index means any. The extra notification
// goes out even when the mode stays the same, so a view that wrote, say, 5 while the mode was
// already "any" reads back 1.
void RuleEditorViewModel::SetMatchModeIndex(int index) {
  SetTopLevelMatchAll(index == 0);
  OnPropertyChanged(QStringLiteral("MatchModeIndex"));
}

QString RuleEditorViewModel::GeneratedName() const {
  if (actions_->IsEmpty()) return kNewRuleName;
  QStringList parts;
  for (const ActionViewModel* action : actions_->Typed()) {
    parts.append(DescribeAction(action->SelectedActionTypeIndex(), action->Value()));
  }
  return parts.join(QStringLiteral(", "));
}

// ---- suggestions ----

QStringList RuleEditorViewModel::GetConditionSuggestions(int field_index) const {
  switch (field_index) {
    case 0:
      return Call(payees_);
    case 1:
      return Call(categories_);
    case 2:
      return Call(memos_);
    default:
      return {};
  }
}

// Positions here are action types, not fields: 2 asks for accounts, while the same number in
// GetConditionSuggestions asks for memos. Marking cleared (3) and adding a tag (4) offer nothing.
QStringList RuleEditorViewModel::GetActionSuggestions(int action_type_index) const {
  switch (action_type_index) {
    case 0:
      return Call(payees_);
    case 1:
      return Call(categories_);
    case 2:
      return Call(accounts_);
    default:
      return {};
  }
}

// Rows keep this function and may call it after the editor is gone. The QPointer becomes null when
// the editor is destroyed, so a late call returns an empty list instead of using a dangling
// pointer.
RowSuggestions RuleEditorViewModel::ConditionSuggestionsFunction() const {
  QPointer<const RuleEditorViewModel> self(this);
  return [self](int index) { return self ? self->GetConditionSuggestions(index) : QStringList(); };
}

RowSuggestions RuleEditorViewModel::ActionSuggestionsFunction() const {
  QPointer<const RuleEditorViewModel> self(this);
  return [self](int index) { return self ? self->GetActionSuggestions(index) : QStringList(); };
}

// ---- rule <-> rows ----

void RuleEditorViewModel::LoadFromRule(const AutomationRule& rule) {
  SetName(rule.Name);
  SetTopLevelMatchAll(rule.Conditions.MatchAll);

  // A null list pointer in the rule is treated as an empty list.
  const auto& root_conditions =
      rule.Conditions.Conditions ? *rule.Conditions.Conditions : *ConditionGroup::NoConditions();
  const auto& sub_groups =
      rule.Conditions.Groups ? *rule.Conditions.Groups : *ConditionGroup::NoGroups();

  // Groups are filled completely before Reset hands them to the list, so views do not see them
  // half built. They have no parent until then.
  std::vector<ConditionGroupViewModel*> groups;
  // No group is made for empty own conditions. The first stored sub-group then takes the first
  // position, which first_group_is_root_ records below.
  if (!root_conditions.empty()) {
    ConditionGroupViewModel* group = NewGroup();
    group->SetMatchAll(rule.Conditions.MatchAll);
    for (const RuleCondition& condition : root_conditions) {
      group->Conditions().Append(
          ConditionRowViewModel::FromCondition(condition, ConditionSuggestionsFunction()));
    }
    groups.push_back(group);
  }
  for (const ConditionGroup& sub_group : sub_groups) {
    ConditionGroupViewModel* group = NewGroup();
    group->SetMatchAll(sub_group.MatchAll);
    if (sub_group.Conditions) {
      for (const RuleCondition& condition : *sub_group.Conditions) {
        group->Conditions().Append(
            ConditionRowViewModel::FromCondition(condition, ConditionSuggestionsFunction()));
      }
    }
    group->SetHiddenGroups(sub_group.Groups);
    // Taken after the rows are appended, so a null and an empty condition list both count as
    // stored empty. The mark stays if the user later adds a row and removes it again, and the
    // group is still saved.
    group->SetStoredEmpty(group->Conditions().IsEmpty());
    groups.push_back(group);
  }
  condition_groups_->Reset(std::move(groups));
  // Set after Reset, because the countChanged handler also writes this flag. A rule with no
  // conditions of its own and two sub-groups gives false, so ToRule saves both as sub-groups; a
  // rule with neither gives true, so the first group added becomes the rule's own.
  first_group_is_root_ = !root_conditions.empty() || sub_groups.empty();

  std::vector<ActionViewModel*> actions;
  if (rule.Actions) {
    for (const RuleAction& action : *rule.Actions) actions.push_back(NewAction(&action));
  }
  actions_->Reset(std::move(actions));
}

AutomationRule RuleEditorViewModel::ToRule() const {
  const std::vector<ConditionGroupViewModel*> groups = condition_groups_->Typed();
  std::vector<RuleCondition> root_conditions;
  std::vector<ConditionGroup> sub_groups;
  std::size_t first_sub_group = 0;
  if (first_group_is_root_ && !groups.empty()) {
    root_conditions = ConditionsOf(*groups.front());
    first_sub_group = 1;
  }
  // Starts at 1 when the first group was taken as the rule's own conditions, otherwise at 0.
  for (std::size_t i = first_sub_group; i < groups.size(); ++i) {
    const ConditionGroupViewModel& group = *groups[i];
    // An empty group the user left behind says nothing; a stored one is kept as it was.
    if (group.Conditions().IsEmpty() && !group.IsStoredEmpty() && !group.HasHiddenGroups()) {
      continue;
    }
    ConditionGroup sub_group;
    sub_group.MatchAll = group.MatchAll();
    sub_group.Conditions = std::make_shared<const std::vector<RuleCondition>>(ConditionsOf(group));
    if (group.HiddenGroups()) sub_group.Groups = group.HiddenGroups();
    sub_groups.push_back(std::move(sub_group));
  }

  AutomationRule rule;
  // The rule's any/all comes from the editor's match mode, not from the first group's MatchAll.
  rule.Conditions.MatchAll = top_level_match_all_;
  rule.Conditions.Conditions =
      std::make_shared<const std::vector<RuleCondition>>(std::move(root_conditions));
  rule.Conditions.Groups =
      std::make_shared<const std::vector<ConditionGroup>>(std::move(sub_groups));
  std::vector<RuleAction> actions;
  for (const ActionViewModel* action : actions_->Typed()) actions.push_back(action->ToAction());
  rule.Actions = std::make_shared<const std::vector<RuleAction>>(std::move(actions));
  // A blank name or the placeholder is replaced by the generated one: "  " with the actions Mark
  // Cleared and Add Tag x is saved as: Mark cleared, Add tag "x". Trimming serves only the blank
  // test; another name is stored as typed.
  rule.Name = name_.trimmed().isEmpty() || name_ == kNewRuleName ? GeneratedName() : name_;
  return rule;
}

void RuleEditorViewModel::Save() {
  // Without a handler the rule is not even built.
  if (RequestSave) RequestSave(ToRule());
}

void RuleEditorViewModel::Cancel() {
  if (RequestCancel) RequestCancel();
}

// ---- adding and removing ----

ConditionGroupViewModel* RuleEditorViewModel::NewGroup() { return new ConditionGroupViewModel(); }

ConditionRowViewModel* RuleEditorViewModel::NewRow(QObject* parent) {
  return new ConditionRowViewModel(ConditionSuggestionsFunction(), parent);
}

// A null pointer makes a blank action. Watching starts after FromAction has filled the row, so
// loading does not trigger the handler.
ActionViewModel* RuleEditorViewModel::NewAction(const RuleAction* from) {
  ActionViewModel* action = from ? ActionViewModel::FromAction(*from, ActionSuggestionsFunction())
                                 : new ActionViewModel(ActionSuggestionsFunction());
  Watch(action);
  return action;
}

void RuleEditorViewModel::Watch(ActionViewModel* action) {
  connect(action, &ViewModelBase::PropertyChanged, this, [this, action](const QString& name) {
    // An action may change while it is not in the list, before it is appended or after it is taken
    // out. It does not count towards the generated name then.
    if (actions_->IndexOf(action) < 0) return;
    if (name == QLatin1String("SelectedActionTypeIndex") || name == QLatin1String("Value")) {
      OnPropertyChanged(kGeneratedName);
    }
  });
}

// The condition goes to the first group even when that group stands for a stored sub-group.
void RuleEditorViewModel::AddCondition() {
  if (condition_groups_->IsEmpty()) condition_groups_->Append(NewGroup());
  condition_groups_->At(0)->Conditions().Append(NewRow(nullptr));
}

void RuleEditorViewModel::AddGroup() {
  ConditionGroupViewModel* group = NewGroup();
  // The row is added before the group joins the list, so the group appears with one row already in
  // it.
  group->Conditions().Append(NewRow(nullptr));
  condition_groups_->Append(group);
}

void RuleEditorViewModel::RemoveCondition(ConditionRowViewModel* row) {
  if (row == nullptr) return;
  if (!row->IsConfirmingDelete()) {
    // Disarm everything first, then arm this row; the other order would clear the flag just set.
    ResetDeleteConfirmations();
    row->SetIsConfirmingDelete(true);
    return;
  }
  // The row does not say which group holds it, so every group is asked to remove it.
  for (ConditionGroupViewModel* group : condition_groups_->Typed()) group->Conditions().Remove(row);
  // Only groups that this removal emptied go: a stored empty group, or one holding nested groups
  // the form does not show, stays.
  for (int i = condition_groups_->Count() - 1; i >= 0; --i) {
    // Counting down keeps the remaining indexes valid, since RemoveAt shifts only the later
    // entries.
    ConditionGroupViewModel* group = condition_groups_->At(i);
    if (group->Conditions().IsEmpty() && !group->IsStoredEmpty() && !group->HasHiddenGroups()) {
      condition_groups_->RemoveAt(i);
    }
  }
}

void RuleEditorViewModel::AddAction() { actions_->Append(NewAction(nullptr)); }

// Same two steps as RemoveCondition: the first call arms, the second removes. There is no group to
// tidy up afterwards.
void RuleEditorViewModel::RemoveAction(ActionViewModel* action) {
  if (action == nullptr) return;
  if (action->IsConfirmingDelete()) {
    actions_->Remove(action);
    return;
  }
  ResetDeleteConfirmations();
  action->SetIsConfirmingDelete(true);
}

// Covers conditions and actions together, so arming a row of one kind disarms the other kind too.
void RuleEditorViewModel::ResetDeleteConfirmations() {
  for (ConditionGroupViewModel* group : condition_groups_->Typed()) {
    for (ConditionRowViewModel* row : group->Conditions().Typed()) {
      row->SetIsConfirmingDelete(false);
    }
  }
  for (ActionViewModel* action : actions_->Typed()) action->SetIsConfirmingDelete(false);
}

// ---- commands ----

Command* RuleEditorViewModel::AddConditionCommand() {
  return EnsureCommand(add_condition_command_, [this] { AddCondition(); });
}

Command* RuleEditorViewModel::AddGroupCommand() {
  return EnsureCommand(add_group_command_, [this] { AddGroup(); });
}

Command* RuleEditorViewModel::RemoveConditionCommand() {
  return EnsureCommand(remove_condition_command_, [this](const QVariant& parameter) {
    // A parameter that holds no object, or one of another type, becomes null in the cast, and
    // RemoveCondition ignores null.
    RemoveCondition(qobject_cast<ConditionRowViewModel*>(parameter.value<QObject*>()));
  });
}

Command* RuleEditorViewModel::AddActionCommand() {
  return EnsureCommand(add_action_command_, [this] { AddAction(); });
}

Command* RuleEditorViewModel::RemoveActionCommand() {
  return EnsureCommand(remove_action_command_, [this](const QVariant& parameter) {
    RemoveAction(qobject_cast<ActionViewModel*>(parameter.value<QObject*>()));
  });
}

Command* RuleEditorViewModel::SaveCommand() {
  return EnsureCommand(save_command_, [this] { Save(); });
}

Command* RuleEditorViewModel::CancelCommand() {
  return EnsureCommand(cancel_command_, [this] { Cancel(); });
}

}  // namespace quintavel
