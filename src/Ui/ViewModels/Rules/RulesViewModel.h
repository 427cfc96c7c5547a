#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/Entities/AutomationRule.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Rules/RuleEditorViewModel.h"
#include "Ui/ViewModels/Rules/RuleListItemViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class RecordList;
class IRecordRepo;
class IRuleExecutionService;
class IRulesRepo;

// The Rules section: the journal folder's automation rules in the order they run, with what each
// matches; search, reordering, duplicating, two-step deleting, the rule editor, and running the
// selected rule or all of them with progress and cancellation. Every change of the list saves it
// whole; RulesChangedEvent follows a save that succeeded, and a failed save, load or run shows
// in the error banner.
//
// Match counts are worked out on the thread pool and kept per journal snapshot and conditions,
// so showing the screen again over an unchanged journal, reordering, duplicating or renaming a
// rule counts nothing again.
class RulesViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ObjectListModel* rules READ RulesModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* filteredRules READ FilteredRulesModel CONSTANT FINAL)
  Q_PROPERTY(QObject* selectedRule READ SelectedRuleObject WRITE SetSelectedRuleObject NOTIFY
                 selectedRuleChanged FINAL)
  Q_PROPERTY(bool haveSelection READ HaveSelection NOTIFY haveSelectionChanged FINAL)
  Q_PROPERTY(bool selectionIsFirst READ SelectionIsFirst NOTIFY selectionIsFirstChanged FINAL)
  Q_PROPERTY(bool selectionIsLast READ SelectionIsLast NOTIFY selectionIsLastChanged FINAL)
  Q_PROPERTY(QString searchText READ SearchText WRITE SetSearchText NOTIFY searchTextChanged FINAL)
  Q_PROPERTY(quintavel::RuleEditorViewModel* editor READ Editor NOTIFY editorChanged FINAL)
  Q_PROPERTY(bool isEditorVisible READ IsEditorVisible NOTIFY isEditorVisibleChanged FINAL)
  Q_PROPERTY(bool isRunning READ IsRunning NOTIFY isRunningChanged FINAL)
  Q_PROPERTY(double runProgress READ RunProgress NOTIFY runProgressChanged FINAL)
  Q_PROPERTY(QString runProgressText READ RunProgressText NOTIFY runProgressTextChanged FINAL)
  Q_PROPERTY(bool isConfirmingDelete READ IsConfirmingDelete WRITE SetIsConfirmingDelete NOTIFY
                 isConfirmingDeleteChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* addRuleCommand READ AddRuleCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* editRuleCommand READ EditRuleCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* promoteRuleCommand READ PromoteRuleCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* demoteRuleCommand READ DemoteRuleCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* duplicateRuleCommand READ DuplicateRuleCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* deleteRuleCommand READ DeleteRuleCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* runSelectedRuleCommand READ RunSelectedRuleCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* runAllRulesCommand READ RunAllRulesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelRunCommand READ CancelRunCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)

 public:
  RulesViewModel(std::shared_ptr<IRulesRepo> rules, std::shared_ptr<IRuleExecutionService> executor,
                 std::shared_ptr<IRecordRepo> records, std::shared_ptr<IBus> bus,
                 QObject* parent = nullptr);
  ~RulesViewModel() override;

  ObjectList<RuleListItemViewModel>& Rules() { return *rules_; }
  ObjectListModel* RulesModel() const { return rules_; }
  ObjectListModel& FilteredRules() { return *filtered_rules_; }
  ObjectListModel* FilteredRulesModel() const { return filtered_rules_; }
  RuleListItemViewModel* SelectedRule() const { return selected_rule_.data(); }
  void SetSelectedRule(RuleListItemViewModel* row);
  QObject* SelectedRuleObject() const { return selected_rule_.data(); }
  void SetSelectedRuleObject(QObject* row) {
    SetSelectedRule(qobject_cast<RuleListItemViewModel*>(row));
  }
  bool HaveSelection() const { return SelectedRule() != nullptr; }
  bool SelectionIsFirst() const;
  bool SelectionIsLast() const;
  const QString& SearchText() const { return search_text_; }
  void SetSearchText(QString text);
  RuleEditorViewModel* Editor() const { return editor_.data(); }
  bool IsEditorVisible() const { return is_editor_visible_; }
  bool IsRunning() const { return is_running_; }
  double RunProgress() const { return run_progress_; }
  const QString& RunProgressText() const { return run_progress_text_; }
  bool IsConfirmingDelete() const { return is_confirming_delete_; }
  void SetIsConfirmingDelete(bool confirming);
  const QString& ErrorMessage() const { return error_message_; }

  // Reads the rules and the journal's records again and counts what is not counted yet.
  QCoro::Task<> LoadAsync();
  // Saves the list whole, in its order; announces RulesChangedEvent when the save succeeded.
  QCoro::Task<> SaveRulesAsync(QString commit_message);

  void AddRule();
  void EditRule();
  void ShowEditor(const AutomationRule& rule, bool is_new);
  void PromoteRule();
  void DemoteRule();
  void DuplicateRule();
  void DeleteRule();
  QCoro::Task<> RunSelectedRuleAsync();
  QCoro::Task<> RunAllRulesAsync();
  void CancelRun();
  void RefreshFilteredRules();

  // The editor's suggestions, from the records read by the last load: without blanks and
  // duplicates (ignoring letter case), sorted ignoring letter case.
  QStringList GetDistinctPayees() const;
  QStringList GetDistinctCategories() const;
  QStringList GetDistinctMemos() const;
  QStringList GetDistinctAccounts() const;

  // How many rules' conditions have been counted over records so far (each distinct set of
  // conditions once per journal snapshot); for tests and diagnostics.
  int CountedConditionSets() const { return counted_condition_sets_; }

  Command* AddRuleCommand();
  Command* EditRuleCommand();
  Command* PromoteRuleCommand();
  Command* DemoteRuleCommand();
  Command* DuplicateRuleCommand();
  Command* DeleteRuleCommand();
  Command* RunSelectedRuleCommand();
  Command* RunAllRulesCommand();
  Command* CancelRunCommand();
  Command* DismissErrorCommand();

 signals:
  void selectedRuleChanged();
  void haveSelectionChanged();
  void selectionIsFirstChanged();
  void selectionIsLastChanged();
  void searchTextChanged();
  void editorChanged();
  void isEditorVisibleChanged();
  void isRunningChanged();
  void runProgressChanged();
  void runProgressTextChanged();
  void isConfirmingDeleteChanged();
  void errorMessageChanged();

 private:
  using CountWork = std::vector<std::pair<QString, ConditionGroup>>;

  void SetEditor(RuleEditorViewModel* editor);
  void SetIsEditorVisible(bool visible);
  void SetIsRunning(bool running);
  void SetRunProgress(double progress);
  void SetRunProgressText(QString text);
  void SetErrorMessage(QString message);
  void CloseEditor();
  void OnEditorSaved(const AutomationRule& rule, bool is_new);
  // A row for `rule` with its count when known.
  RuleListItemViewModel* MakeRow(AutomationRule rule);
  // The rules whose conditions have no count over the current snapshot.
  CountWork MissingCounts() const;
  void ApplyCounts();
  QCoro::Task<> CountMissingAsync();
  void ListChanged();
  // Saves the list as one change, "Save rule: " and the name of the rule it is about.
  void StartSave(const QString& rule_name);
  void BeginRun(QString text);
  void EndRun();
  QCoro::Task<> FinishRunAsync(QCoro::Task<Result<int>> run, CancellationToken cancel,
                               QString failure_prefix);
  QCoro::Task<> OnNavigateToRules();

  std::shared_ptr<IRulesRepo> rules_repo_;
  std::shared_ptr<IRuleExecutionService> executor_;
  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IBus> bus_;
  Subscriber navigate_to_rules_;

  // The records of the last load; null when there are none.
  std::shared_ptr<const RecordList> snapshot_;
  // Match counts over snapshot_, by the text form of a rule's conditions.
  QHash<QString, int> counts_;
  // Changed by every edit of the list, so a load that finishes after one leaves the list alone.
  int list_version_ = 0;
  int load_generation_ = 0;
  int counted_condition_sets_ = 0;

  ObjectList<RuleListItemViewModel>* rules_;
  ObjectListModel* filtered_rules_;
  QPointer<RuleListItemViewModel> selected_rule_;
  QString search_text_;
  QPointer<RuleEditorViewModel> editor_;
  bool is_editor_visible_ = false;
  bool is_running_ = false;
  double run_progress_ = 0;
  QString run_progress_text_;
  bool is_confirming_delete_ = false;
  QString error_message_;
  std::shared_ptr<CancellationTokenSource> run_source_;
  int run_number_ = 0;

  Command* add_rule_command_ = nullptr;
  Command* edit_rule_command_ = nullptr;
  Command* promote_rule_command_ = nullptr;
  Command* demote_rule_command_ = nullptr;
  Command* duplicate_rule_command_ = nullptr;
  Command* delete_rule_command_ = nullptr;
  AsyncCommand* run_selected_rule_command_ = nullptr;
  AsyncCommand* run_all_rules_command_ = nullptr;
  Command* cancel_run_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
};

}  // namespace quintavel
