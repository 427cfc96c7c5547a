/*
 * Backs the rows of the rule editor, translating between the list positions a user picks and the
 * conditions and actions of a rule. FromCondition and FromAction fill a row through its setters
 * and then keep the source object in loaded_. ToCondition and ToAction return that object
 * unchanged until a setter really changes something, and build a new one from the row's fields
 * afterwards. The option lists and the index functions must agree on their order, since only
 * positions connect them.
 */
#include "Ui/ViewModels/Rules/RuleEditorRows.h"

#include <utility>

namespace quintavel {

namespace {

const QString kSelectedFieldIndex = QStringLiteral("SelectedFieldIndex");
const QString kSelectedOperatorIndex = QStringLiteral("SelectedOperatorIndex");
const QString kShowValue2 = QStringLiteral("ShowValue2");

// Positions follow AmountOperators(). Position 0 and any position outside the list, such as -1,
// mean Equals.
ConditionOperator AmountOperatorAt(int index) {
  switch (index) {
    case 1:
      return ConditionOperator::GreaterThan;
    case 2:
      return ConditionOperator::LessThan;
    case 3:
      return ConditionOperator::GreaterThanOrEqual;
    case 4:
      return ConditionOperator::LessThanOrEqual;
    case 5:
      return ConditionOperator::Between;
    default:
      return ConditionOperator::Equals;
  }
}

// Positions follow TextOperators(). Position 1 and any position outside the list mean Contains.
ConditionOperator TextOperatorAt(int index) {
  switch (index) {
    case 0:
      return ConditionOperator::Equals;
    case 2:
      return ConditionOperator::StartsWith;
    case 3:
      return ConditionOperator::EndsWith;
    case 4:
      return ConditionOperator::MatchesRegex;
    default:
      return ConditionOperator::Contains;
  }
}

// The reverse of AmountOperatorAt. An operator the amount list does not offer, such as StartsWith,
// is shown as position 0.
int AmountIndexOf(ConditionOperator op) {
  switch (op) {
    case ConditionOperator::GreaterThan:
      return 1;
    case ConditionOperator::LessThan:
      return 2;
    case ConditionOperator::GreaterThanOrEqual:
      return 3;
    case ConditionOperator::LessThanOrEqual:
      return 4;
    case ConditionOperator::Between:
      return 5;
    default:
      return 0;
  }
}

// The reverse of TextOperatorAt. An operator the text list does not offer, such as GreaterThan, is
// shown as position 1, Contains.
int TextIndexOf(ConditionOperator op) {
  switch (op) {
    case ConditionOperator::Equals:
      return 0;
    case ConditionOperator::StartsWith:
      return 2;
    case ConditionOperator::EndsWith:
      return 3;
    case ConditionOperator::MatchesRegex:
      return 4;
    default:
      return 1;
  }
}

// A row made without a suggestion function gets an empty list; calling an empty std::function
// would throw.
QStringList Ask(const RowSuggestions& suggestions, int index) {
  return suggestions ? suggestions(index) : QStringList();
}

}  // namespace

// ---- ConditionRowViewModel ----

ConditionRowViewModel::ConditionRowViewModel(RowSuggestions suggestions, QObject* parent)
    : ViewModelBase(parent), suggestions_(std::move(suggestions)) {}

// ToCondition casts the position straight to ConditionField, so this order has to match the values
// of that enum.
const QStringList& ConditionRowViewModel::FieldOptions() {
  static const QStringList kOptions{QStringLiteral("Payee"), QStringLiteral("Category"),
                                    QStringLiteral("Memo"), QStringLiteral("Amount")};
  return kOptions;
}

// A change of order here needs the same change in TextOperatorAt and TextIndexOf.
const QStringList& ConditionRowViewModel::TextOperators() {
  static const QStringList kOperators{QStringLiteral("Equals"), QStringLiteral("Contains"),
                                      QStringLiteral("Starts With"), QStringLiteral("Ends With"),
                                      QStringLiteral("Matches Regex")};
  return kOperators;
}

// A change of order here needs the same change in AmountOperatorAt and AmountIndexOf.
const QStringList& ConditionRowViewModel::AmountOperators() {
  static const QStringList kOperators{QStringLiteral("Equals"), QStringLiteral(">"),
                                      QStringLiteral("<"),      QStringLiteral(">="),
                                      QStringLiteral("<="),     QStringLiteral("Between")};
  return kOperators;
}

void ConditionRowViewModel::SetSelectedFieldIndex(int index) {
  if (index == selected_field_index_) return;
  OnPropertyChanging(kSelectedFieldIndex);
  selected_field_index_ = index;
  // Cleared here as well, because the operator setter below clears it only when the operator
  // changes, and it may already be at 0.
  loaded_.reset();
  // The two operator lists differ, so an old position could mean something else or nothing: 5 is
  // Between for amounts, while the text list ends at 4. Position 0 is Equals in both.
  SetSelectedOperatorIndex(0);
  OnPropertyChanged(QStringLiteral("IsAmountField"));
  // Announced explicitly, since the operator setter announces it only when the position changes.
  OnPropertyChanged(kShowValue2);
  OnPropertyChanged(QStringLiteral("ShowAutoComplete"));
  OnPropertyChanged(QStringLiteral("AvailableOperators"));
  OnPropertyChanged(QStringLiteral("ValueSuggestions"));
  OnPropertyChanged(kSelectedFieldIndex);
}

void ConditionRowViewModel::SetSelectedOperatorIndex(int index) {
  // Setting the position it already has keeps the loaded condition.
  if (SetProperty(selected_operator_index_, index, kSelectedOperatorIndex, {kShowValue2})) {
    loaded_.reset();
  }
}

void ConditionRowViewModel::SetValue(QString value) {
  if (SetProperty(value_, std::move(value), QStringLiteral("Value"))) loaded_.reset();
}

void ConditionRowViewModel::SetValue2(QString value) {
  if (SetProperty(value2_, std::move(value), QStringLiteral("Value2"))) loaded_.reset();
}

QStringList ConditionRowViewModel::ValueSuggestions() const {
  return Ask(suggestions_, selected_field_index_);
}

// Purely a state of the view, so unlike the other setters it leaves the loaded condition in place.
void ConditionRowViewModel::SetIsConfirmingDelete(bool confirming) {
  SetProperty(is_confirming_delete_, confirming, QStringLiteral("IsConfirmingDelete"));
}

RuleCondition ConditionRowViewModel::ToCondition() const {
  // Returning the original keeps what the row cannot show. A Payee condition with GreaterThan
  // displays as Contains, yet comes back as GreaterThan as long as nobody edits the row.
  if (loaded_) return *loaded_;
  RuleCondition condition;
  condition.Field = static_cast<ConditionField>(selected_field_index_);
  condition.Op = IsAmountField() ? AmountOperatorAt(selected_operator_index_)
                                 : TextOperatorAt(selected_operator_index_);
  condition.Value = value_;
  // Text typed earlier into a second value that is now hidden stays in the row but does not reach
  // the condition.
  if (ShowValue2()) condition.Value2 = value2_;
  return condition;
}

ConditionRowViewModel* ConditionRowViewModel::FromCondition(const RuleCondition& condition,
                                                            RowSuggestions suggestions,
                                                            QObject* parent) {
  auto* row = new ConditionRowViewModel(std::move(suggestions), parent);
  // The field goes first: setting it moves the operator back to 0, and it decides which operator
  // list applies below.
  row->SetSelectedFieldIndex(static_cast<int>(condition.Field));
  row->SetValue(condition.Value.value_or(QString()));
  row->SetValue2(condition.Value2.value_or(QString()));
  row->SetSelectedOperatorIndex(row->IsAmountField() ? AmountIndexOf(condition.Op)
                                                     : TextIndexOf(condition.Op));
  // Must come last, as each setter above clears loaded_ when it changes something.
  row->loaded_ = condition;
  return row;
}

// ---- ActionViewModel ----

ActionViewModel::ActionViewModel(RowSuggestions suggestions, QObject* parent)
    : ViewModelBase(parent), suggestions_(std::move(suggestions)) {}

// ToAction casts the position straight to RuleActionType, so this order has to match the values of
// that enum.
const QStringList& ActionViewModel::ActionTypeOptions() {
  static const QStringList kOptions{QStringLiteral("Rename Payee"), QStringLiteral("Set Category"),
                                    QStringLiteral("Set Account"), QStringLiteral("Mark Cleared"),
                                    QStringLiteral("Add Tag")};
  return kOptions;
}

void ActionViewModel::SetSelectedActionTypeIndex(int index) {
  // Both the need for a value and the suggestions depend on the type, so they are announced along
  // with it.
  if (SetProperty(selected_action_type_index_, index, QStringLiteral("SelectedActionTypeIndex"),
                  {QStringLiteral("NeedsValue"), QStringLiteral("ValueSuggestions")})) {
    loaded_.reset();
  }
}

void ActionViewModel::SetValue(QString value) {
  if (SetProperty(value_, std::move(value), QStringLiteral("Value"))) loaded_.reset();
}

QStringList ActionViewModel::ValueSuggestions() const {
  return Ask(suggestions_, selected_action_type_index_);
}

// Leaves the loaded action in place, as a pending confirmation is no edit.
void ActionViewModel::SetIsConfirmingDelete(bool confirming) {
  SetProperty(is_confirming_delete_, confirming, QStringLiteral("IsConfirmingDelete"));
}

RuleAction ActionViewModel::ToAction() const {
  if (loaded_) return *loaded_;
  RuleAction action;
  action.Type = static_cast<RuleActionType>(selected_action_type_index_);
  // For kClear the typed text is left out of the action but stays in value_, so switching back to
  // another type uses it again.
  action.Value = selected_action_type_index_ == kClear ? QStringLiteral("") : value_;
  return action;
}

ActionViewModel* ActionViewModel::FromAction(const RuleAction& action, RowSuggestions suggestions,
                                             QObject* parent) {
  auto* row = new ActionViewModel(std::move(suggestions), parent);
  row->SetSelectedActionTypeIndex(static_cast<int>(action.Type));
  row->SetValue(action.Value.value_or(QString()));
  // Set after the setters, which would otherwise clear it. An action without a value shows as
  // empty text but is still returned without one until it is edited.
  row->loaded_ = action;
  return row;
}

// ---- ConditionGroupViewModel ----

ConditionGroupViewModel::ConditionGroupViewModel(QObject* parent)
    : ViewModelBase(parent),
      conditions_(new ObjectList<ConditionRowViewModel>(ObjectListModel::Ownership::Owning, this)) {
}

// Changes the flag alone; the rows keep their loaded conditions.
void ConditionGroupViewModel::SetMatchAll(bool match_all) {
  SetProperty(match_all_, match_all, QStringLiteral("MatchAll"));
}

}  // namespace quintavel
