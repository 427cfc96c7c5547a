#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Domain/ValueObjects/ConditionGroup.h"
#include "Domain/ValueObjects/RuleAction.h"
#include "Domain/ValueObjects/RuleCondition.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// The value suggestions of a row, asked with the position of its field or action type.
using RowSuggestions = std::function<QStringList(int)>;

// One condition of the rule editor, as drop-down positions and typed texts. A row loaded from a
// stored condition hands that condition back untouched until the user changes the row, so what
// the drop-downs cannot show (an operator the field's list lacks, a missing value) survives a save.
class ConditionRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the rule editor")
  Q_PROPERTY(QStringList fieldOptions READ FieldOptions CONSTANT FINAL)
  Q_PROPERTY(int selectedFieldIndex READ SelectedFieldIndex WRITE SetSelectedFieldIndex NOTIFY
                 selectedFieldIndexChanged FINAL)
  Q_PROPERTY(
      QStringList availableOperators READ AvailableOperators NOTIFY availableOperatorsChanged FINAL)
  Q_PROPERTY(int selectedOperatorIndex READ SelectedOperatorIndex WRITE SetSelectedOperatorIndex
                 NOTIFY selectedOperatorIndexChanged FINAL)
  Q_PROPERTY(QString value READ Value WRITE SetValue NOTIFY valueChanged FINAL)
  Q_PROPERTY(QString value2 READ Value2 WRITE SetValue2 NOTIFY value2Changed FINAL)
  Q_PROPERTY(
      QStringList valueSuggestions READ ValueSuggestions NOTIFY valueSuggestionsChanged FINAL)
  Q_PROPERTY(bool showAutoComplete READ ShowAutoComplete NOTIFY showAutoCompleteChanged FINAL)
  Q_PROPERTY(bool isAmountField READ IsAmountField NOTIFY isAmountFieldChanged FINAL)
  Q_PROPERTY(bool showValue2 READ ShowValue2 NOTIFY showValue2Changed FINAL)
  Q_PROPERTY(bool isConfirmingDelete READ IsConfirmingDelete WRITE SetIsConfirmingDelete NOTIFY
                 isConfirmingDeleteChanged FINAL)

 public:
  static constexpr int kAmountField = 3;
  static constexpr int kBetweenOperator = 5;

  explicit ConditionRowViewModel(RowSuggestions suggestions, QObject* parent = nullptr);

  // "Payee", "Category", "Memo", "Amount": positions are ConditionField values.
  static const QStringList& FieldOptions();
  static const QStringList& TextOperators();
  static const QStringList& AmountOperators();

  int SelectedFieldIndex() const { return selected_field_index_; }
  void SetSelectedFieldIndex(int index);
  const QStringList& AvailableOperators() const {
    return IsAmountField() ? AmountOperators() : TextOperators();
  }
  int SelectedOperatorIndex() const { return selected_operator_index_; }
  void SetSelectedOperatorIndex(int index);
  const QString& Value() const { return value_; }
  void SetValue(QString value);
  const QString& Value2() const { return value2_; }
  void SetValue2(QString value);
  QStringList ValueSuggestions() const;
  bool ShowAutoComplete() const { return selected_field_index_ != kAmountField; }
  bool IsAmountField() const { return selected_field_index_ == kAmountField; }
  bool ShowValue2() const {
    return IsAmountField() && selected_operator_index_ == kBetweenOperator;
  }
  bool IsConfirmingDelete() const { return is_confirming_delete_; }
  void SetIsConfirmingDelete(bool confirming);

  // The stored condition while the row is unchanged since loading; otherwise built from the row.
  RuleCondition ToCondition() const;
  static ConditionRowViewModel* FromCondition(const RuleCondition& condition,
                                              RowSuggestions suggestions,
                                              QObject* parent = nullptr);

 signals:
  void selectedFieldIndexChanged();
  void availableOperatorsChanged();
  void selectedOperatorIndexChanged();
  void valueChanged();
  void value2Changed();
  void valueSuggestionsChanged();
  void showAutoCompleteChanged();
  void isAmountFieldChanged();
  void showValue2Changed();
  void isConfirmingDeleteChanged();

 private:
  RowSuggestions suggestions_;
  int selected_field_index_ = 0;
  int selected_operator_index_ = 0;
  QString value_;
  QString value2_;
  bool is_confirming_delete_ = false;
  std::optional<RuleCondition> loaded_;
};

// One action of the rule editor. Like a condition row, an unchanged loaded action is handed back
// as stored.
class ActionViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the rule editor")
  Q_PROPERTY(QStringList actionTypeOptions READ ActionTypeOptions CONSTANT FINAL)
  Q_PROPERTY(int selectedActionTypeIndex READ SelectedActionTypeIndex WRITE
                 SetSelectedActionTypeIndex NOTIFY selectedActionTypeIndexChanged FINAL)
  Q_PROPERTY(QString value READ Value WRITE SetValue NOTIFY valueChanged FINAL)
  Q_PROPERTY(
      QStringList valueSuggestions READ ValueSuggestions NOTIFY valueSuggestionsChanged FINAL)
  Q_PROPERTY(bool needsValue READ NeedsValue NOTIFY needsValueChanged FINAL)
  Q_PROPERTY(bool isConfirmingDelete READ IsConfirmingDelete WRITE SetIsConfirmingDelete NOTIFY
                 isConfirmingDeleteChanged FINAL)

 public:
  static constexpr int kClear = 3;

  explicit ActionViewModel(RowSuggestions suggestions, QObject* parent = nullptr);

  // "Rename Payee", "Set Category", "Set Account", "Mark Cleared", "Add Tag": positions are
  // RuleActionType values.
  static const QStringList& ActionTypeOptions();

  int SelectedActionTypeIndex() const { return selected_action_type_index_; }
  void SetSelectedActionTypeIndex(int index);
  const QString& Value() const { return value_; }
  void SetValue(QString value);
  QStringList ValueSuggestions() const;
  bool NeedsValue() const { return selected_action_type_index_ != kClear; }
  bool IsConfirmingDelete() const { return is_confirming_delete_; }
  void SetIsConfirmingDelete(bool confirming);

  RuleAction ToAction() const;
  static ActionViewModel* FromAction(const RuleAction& action, RowSuggestions suggestions,
                                     QObject* parent = nullptr);

 signals:
  void selectedActionTypeIndexChanged();
  void valueChanged();
  void valueSuggestionsChanged();
  void needsValueChanged();
  void isConfirmingDeleteChanged();

 private:
  RowSuggestions suggestions_;
  int selected_action_type_index_ = 0;
  QString value_;
  bool is_confirming_delete_ = false;
  std::optional<RuleAction> loaded_;
};

// One box of conditions in the editor: the rule's own conditions, or one of its sub-groups.
class ConditionGroupViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the rule editor")
  Q_PROPERTY(bool matchAll READ MatchAll WRITE SetMatchAll NOTIFY matchAllChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* conditions READ ConditionsModel CONSTANT FINAL)

 public:
  explicit ConditionGroupViewModel(QObject* parent = nullptr);

  bool MatchAll() const { return match_all_; }
  void SetMatchAll(bool match_all);
  ObjectList<ConditionRowViewModel>& Conditions() { return *conditions_; }
  const ObjectList<ConditionRowViewModel>& Conditions() const { return *conditions_; }
  ObjectListModel* ConditionsModel() const { return conditions_; }

  // The groups nested inside a loaded sub-group, which the editor does not show; saved back
  // with it.
  const ConditionGroup::GroupList& HiddenGroups() const { return hidden_groups_; }
  void SetHiddenGroups(ConditionGroup::GroupList groups) { hidden_groups_ = std::move(groups); }
  bool HasHiddenGroups() const { return hidden_groups_ && !hidden_groups_->empty(); }
  // A stored sub-group without conditions: kept on save although it shows no row.
  bool IsStoredEmpty() const { return stored_empty_; }
  void SetStoredEmpty(bool stored_empty) { stored_empty_ = stored_empty; }

 signals:
  void matchAllChanged();

 private:
  bool match_all_ = true;
  ObjectList<ConditionRowViewModel>* conditions_;
  ConditionGroup::GroupList hidden_groups_;
  bool stored_empty_ = false;
};

}  // namespace quintavel
