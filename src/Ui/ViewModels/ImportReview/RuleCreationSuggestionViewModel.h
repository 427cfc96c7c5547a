#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "Domain/ValueObjects/ConditionField.h"
#include "Domain/ValueObjects/ConditionOperator.h"
#include "Domain/ValueObjects/RuleActionType.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IRulesRepo;

// The one-line offer, after an inline correction in the import review, to turn the correction
// into an automation rule: one condition on the payee (its operator cycled by a click) and one
// action. Save appends the rule behind the journal folder's stored rules; Dismiss drops the offer.
//
// Save never writes a list it could not read whole: when the stored rules cannot be loaded,
// nothing is saved and the offer stays with the failure in ErrorMessage; a failed save stays too.
class RuleCreationSuggestionViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the import review")
  Q_PROPERTY(int selectedOperator READ SelectedOperatorValue NOTIFY selectedOperatorChanged FINAL)
  Q_PROPERTY(QString conditionFieldLabel READ ConditionFieldLabel CONSTANT FINAL)
  Q_PROPERTY(QString operatorLabel READ OperatorLabel NOTIFY operatorLabelChanged FINAL)
  Q_PROPERTY(
      QString nextOperatorTooltip READ NextOperatorTooltip NOTIFY nextOperatorTooltipChanged FINAL)
  Q_PROPERTY(QString conditionValueLabel READ ConditionValueLabel CONSTANT FINAL)
  Q_PROPERTY(QString actionLabel READ ActionLabel CONSTANT FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* saveCommand READ SaveCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cycleOperatorCommand READ CycleOperatorCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissCommand READ DismissCommand CONSTANT FINAL)

 public:
  // From the row's request: the value the rule matches, the corrected value, the edited field
  // (Payee or Category) and the row's initial payee.
  RuleCreationSuggestionViewModel(const QString& initial_value, const QString& new_value,
                                  ConditionField edited_field,
                                  std::shared_ptr<IRulesRepo> rules_repo,
                                  const std::optional<QString>& initial_payee = std::nullopt,
                                  QObject* parent = nullptr);

  ConditionField Field() const { return field_; }
  ConditionOperator SelectedOperator() const { return selected_operator_; }
  void SetSelectedOperator(ConditionOperator op);
  const QString& ConditionValue() const { return condition_value_; }
  RuleActionType ActionType() const { return action_type_; }
  const QString& ActionValue() const { return action_value_; }
  QString ErrorMessage() const { return error_message_; }

  QString ConditionFieldLabel() const;
  QString OperatorLabel() const;
  QString NextOperatorTooltip() const;
  QString ConditionValueLabel() const;
  QString ActionLabel() const;

  void CycleOperator();
  // Stores the rule behind the stored ones and raises Saved; true when it was stored.
  QCoro::Task<bool> SaveAsync();
  void Dismiss();

  Command* SaveCommand();
  Command* CycleOperatorCommand();
  Command* DismissCommand();

  int SelectedOperatorValue() const { return static_cast<int>(selected_operator_); }

  // The operator a click after `op` selects.
  static ConditionOperator NextOperator(ConditionOperator op);
  // "equals", "contains", "starts with", "ends with"; any other its member name.
  static QString OperatorText(ConditionOperator op);

 signals:
  void Saved(QObject* sender);
  void Dismissed(QObject* sender);

  void selectedOperatorChanged();
  void operatorLabelChanged();
  void nextOperatorTooltipChanged();
  void errorMessageChanged();

 private:
  void SetErrorMessage(const QString& message);

  ConditionField field_ = ConditionField::Payee;
  ConditionOperator selected_operator_ = ConditionOperator::Contains;
  QString condition_value_;
  RuleActionType action_type_ = RuleActionType::RenamePayee;
  QString action_value_;
  std::shared_ptr<IRulesRepo> rules_repo_;
  QString error_message_;

  AsyncCommand* save_command_ = nullptr;
  Command* cycle_operator_command_ = nullptr;
  Command* dismiss_command_ = nullptr;
};

}  // namespace quintavel
