#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "Domain/Entities/AutomationRule.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Rules/RuleEditorRows.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// The overlay in which one automation rule is built or changed: its name, match mode, condition
// groups and actions as rows a form binds to. The first group holds the rule's own conditions and
// every later one a sub-group; Save hands the built rule to the owner through RequestSave.
//
// What the form cannot show is kept: a rule whose own conditions are empty keeps every stored
// sub-group as a sub-group (with its any/all), stored empty sub-groups and deeper nesting go back
// as they were, and rows the user did not touch give back their stored condition or action. So a
// rule saved after editing only its name or actions keeps its conditions exactly.
class RuleEditorViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the rules screen")
  Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged FINAL)
  Q_PROPERTY(bool topLevelMatchAll READ TopLevelMatchAll WRITE SetTopLevelMatchAll NOTIFY
                 topLevelMatchAllChanged FINAL)
  Q_PROPERTY(int matchModeIndex READ MatchModeIndex WRITE SetMatchModeIndex NOTIFY
                 matchModeIndexChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* conditionGroups READ ConditionGroupsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* actions READ ActionsModel CONSTANT FINAL)
  Q_PROPERTY(QString generatedName READ GeneratedName NOTIFY generatedNameChanged FINAL)
  Q_PROPERTY(quintavel::Command* addConditionCommand READ AddConditionCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addGroupCommand READ AddGroupCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* removeConditionCommand READ RemoveConditionCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addActionCommand READ AddActionCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* removeActionCommand READ RemoveActionCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* saveCommand READ SaveCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelCommand READ CancelCommand CONSTANT FINAL)

 public:
  using SuggestionProvider = std::function<QStringList()>;

  static inline const QString kNewRuleName = QStringLiteral("New Rule");

  // A missing provider gives no suggestions.
  RuleEditorViewModel(SuggestionProvider payees = {}, SuggestionProvider categories = {},
                      SuggestionProvider memos = {}, SuggestionProvider accounts = {},
                      QObject* parent = nullptr);

  const QString& Name() const { return name_; }
  void SetName(QString name);
  bool TopLevelMatchAll() const { return top_level_match_all_; }
  void SetTopLevelMatchAll(bool match_all);
  int MatchModeIndex() const { return top_level_match_all_ ? 0 : 1; }
  void SetMatchModeIndex(int index);
  ObjectList<ConditionGroupViewModel>& ConditionGroups() { return *condition_groups_; }
  ObjectListModel* ConditionGroupsModel() const { return condition_groups_; }
  ObjectList<ActionViewModel>& Actions() { return *actions_; }
  ObjectListModel* ActionsModel() const { return actions_; }
  QString GeneratedName() const;

  // Raised by Save with the built rule, and by Cancel.
  std::function<void(AutomationRule)> RequestSave;
  std::function<void()> RequestCancel;

  void LoadFromRule(const AutomationRule& rule);
  AutomationRule ToRule() const;
  void Save();
  void Cancel();

  void AddCondition();
  void AddGroup();
  // The first call arms the row's remove button (disarming every other); the second removes it,
  // and a group it leaves without rows goes too.
  void RemoveCondition(ConditionRowViewModel* row);
  void AddAction();
  void RemoveAction(ActionViewModel* action);
  Q_INVOKABLE void ResetDeleteConfirmations();

  QStringList GetConditionSuggestions(int field_index) const;
  QStringList GetActionSuggestions(int action_type_index) const;

  Command* AddConditionCommand();
  Command* AddGroupCommand();
  // Parameter: the ConditionRowViewModel.
  Command* RemoveConditionCommand();
  Command* AddActionCommand();
  // Parameter: the ActionViewModel.
  Command* RemoveActionCommand();
  Command* SaveCommand();
  Command* CancelCommand();

 signals:
  void nameChanged();
  void topLevelMatchAllChanged();
  void matchModeIndexChanged();
  void generatedNameChanged();

 private:
  ConditionGroupViewModel* NewGroup();
  ConditionRowViewModel* NewRow(QObject* parent);
  ActionViewModel* NewAction(const RuleAction* from);
  void Watch(ActionViewModel* action);
  RowSuggestions ConditionSuggestionsFunction() const;
  RowSuggestions ActionSuggestionsFunction() const;

  SuggestionProvider payees_;
  SuggestionProvider categories_;
  SuggestionProvider memos_;
  SuggestionProvider accounts_;
  QString name_;
  bool top_level_match_all_ = true;
  ObjectList<ConditionGroupViewModel>* condition_groups_;
  ObjectList<ActionViewModel>* actions_;
  // False while the first group stands for the first stored sub-group: a loaded rule without
  // conditions of its own.
  bool first_group_is_root_ = true;

  Command* add_condition_command_ = nullptr;
  Command* add_group_command_ = nullptr;
  Command* remove_condition_command_ = nullptr;
  Command* add_action_command_ = nullptr;
  Command* remove_action_command_ = nullptr;
  Command* save_command_ = nullptr;
  Command* cancel_command_ = nullptr;
};

}  // namespace quintavel
