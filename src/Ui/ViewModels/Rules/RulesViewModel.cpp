/*
 * Keeps the rules list, its selection, match counts, editor and runs in step with the
 * repositories. LoadAsync fetches rules and records, has CountAsync count distinct condition sets
 * on the thread pool, and fills rules_; filtered_rules_ is rebuilt from the same row objects when
 * rules_ changes. Edits change rules_ first and then go through StartSave, which raises
 * list_version_ so that a load still under way does not replace the edited list. Runs go through
 * BeginRun, the executor and FinishRunAsync, which loads again at the end. counts_ holds only for
 * the snapshot_ it was made from, so code resuming after a count compares snapshots before
 * merging.
 */
#include "Ui/ViewModels/Rules/RulesViewModel.h"

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QScopeGuard>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <functional>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IRuleExecutionService.h"
#include "Application/Contracts/IRulesRepo.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Common/Progress.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {

namespace {

const QString kRulesSection = QStringLiteral("Rules");

using Counts = QHash<QString, int>;
using CountWork = std::vector<std::pair<QString, ConditionGroup>>;

// The key leaves out the rule's name and actions, so rules with equal conditions share one entry
// in counts_. This relies on ToString() giving different texts for conditions that match
// differently.
QString CountKey(const AutomationRule& rule) { return rule.Conditions.ToString(); }

// On the thread pool, one rule's conditions per task: the snapshot is immutable and the work
// holds its own copies. Each rule walks every record with its own patterns, so a pattern is
// compiled once per count.
QCoro::Task<Counts> CountAsync(std::shared_ptr<const IRuleExecutionService> executor,
                               IRecordRepo::SharedRecords snapshot, CountWork work) {
  // Input and result of one task together. A task writes only the count of its own item, so the
  // tasks need no lock.
  struct Item {
    QString key;
    ConditionGroup conditions;
    int count = 0;
  };
  // QtConcurrent::map works on the elements in place, so the vector is filled completely before
  // the map starts and is not resized while tasks run.
  auto items = std::make_shared<std::vector<Item>>();
  for (auto& [key, conditions] : work)
    items->push_back(Item{std::move(key), std::move(conditions)});
  // The shared pointers are captured by value, so the executor and the records stay alive while
  // worker threads use them, even if a load replaces snapshot_ meanwhile.
  auto count = [executor, snapshot](Item& item) {
    AutomationRule rule;
    rule.Conditions = item.conditions;
    // Under the allowance a run has: a pattern that would take minutes shows as stopped.
    const std::optional<int> counted =
        snapshot ? executor->CountMatchesUnderAllowance(rule, *snapshot) : 0;
    // A null snapshot gives 0, while an empty optional becomes kStopped. That -2 goes into counts_
    // like any count, so a stopped condition set is not tried again until the snapshot changes.
    item.count = counted.value_or(RuleListItemViewModel::kStopped);
  };
  // Started apart from the wait: g++ 12 destroys a temporary inside co_await twice.
  QFuture<void> counted = QtConcurrent::map(*items, std::move(count));
  // The counts are read only after this wait, when no task writes to the items any more.
  co_await counted;
  Counts counts;
  for (const Item& item : *items) counts.insert(item.key, item.count);
  co_return counts;
}

// Non-blank texts, the first spelling of each kept (letter case ignored), sorted ignoring case.
// Records repeat a few texts many times, so each distinct text (by `key_of`, which is cheap) is
// made and folded once.
template <class Key>
QStringList Distinct(const IRecordRepo::SharedRecords& snapshot,
                     const std::function<std::optional<Key>(const Record&)>& key_of,
                     const std::function<QString(const Key&)>& text_of) {
  QStringList texts;
  if (!snapshot) return texts;
  QSet<Key> keys;
  QSet<QString> folded;
  for (const Record& record : *snapshot) {
    std::optional<Key> key = key_of(record);
    // Two filters follow each other: keys stops a repeated raw value cheaply, folded stops a new
    // value that differs only in case. With "Cafe", "CAFE", "Cafe", the first is kept, the second
    // passes keys but is dropped by folded, and the third stops here.
    if (!key || keys.contains(*key)) continue;
    keys.insert(*key);
    QString text = text_of(*key);
    // Trimming serves only the test for blanks; a text that is kept goes into the list with its
    // outer spaces.
    if (text.trimmed().isEmpty()) continue;
    QString fold = text.toCaseFolded();
    if (folded.contains(fold)) continue;
    folded.insert(std::move(fold));
    texts.append(std::move(text));
  }
  std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return texts;
}

// For payees and memos the key already is the text to show.
QString Same(const QString& text) { return text; }
// Different account paths can have the same display name; Distinct then keeps one suggestion for
// them.
QString DisplayNameOf(const QString& account) { return AccountPath(account).DisplayName(); }

QStringList DistinctPayees(const IRecordRepo::SharedRecords& snapshot) {
  return Distinct<QString>(
      snapshot, [](const Record& r) -> std::optional<QString> { return r.Payee; }, Same);
}

QStringList DistinctMemos(const IRecordRepo::SharedRecords& snapshot) {
  return Distinct<QString>(
      snapshot,
      [](const Record& r) -> std::optional<QString> {
        // A record without a memo gives no key and is skipped before any text is made.
        if (!r.Memo()) return std::nullopt;
        return *r.Memo();
      },
      Same);
}

QStringList DistinctCategories(const IRecordRepo::SharedRecords& snapshot) {
  return Distinct<QString>(
      snapshot,
      [](const Record& r) -> std::optional<QString> {
        const std::optional<AccountPath> account = r.CategoryAccount();
        if (!account) return std::nullopt;
        // The key is the account's text, not its display name, so the name is worked out only for
        // an account not met before.
        return account->Text();
      },
      DisplayNameOf);
}

QStringList DistinctAccounts(const IRecordRepo::SharedRecords& snapshot) {
  return Distinct<QString>(
      snapshot,
      [](const Record& r) -> std::optional<QString> {
        const std::optional<AccountPath> account = r.PrimaryAccount();
        if (!account) return std::nullopt;
        return account->Text();
      },
      DisplayNameOf);
}

// The suggestions of one editor, each list worked out the first time the editor asks for it.
struct SuggestionSession {
  // Held for the life of the editor's providers, so all four lists come from the same records even
  // when a later load replaces snapshot_.
  IRecordRepo::SharedRecords snapshot;
  std::optional<QStringList> payees;
  std::optional<QStringList> categories;
  std::optional<QStringList> memos;
  std::optional<QStringList> accounts;
};

// The member pointer picks which list of the shared session a provider fills, so one function
// serves all four. An empty optional means not worked out yet; an empty list is a finished result
// and is not computed again.
RuleEditorViewModel::SuggestionProvider Memoised(
    std::shared_ptr<SuggestionSession> session, std::optional<QStringList> SuggestionSession::*slot,
    QStringList (*compute)(const IRecordRepo::SharedRecords&)) {
  return [session = std::move(session), slot, compute] {
    std::optional<QStringList>& list = (*session).*slot;
    if (!list) list = compute(session->snapshot);
    return *list;
  };
}

}  // namespace

RulesViewModel::RulesViewModel(std::shared_ptr<IRulesRepo> rules,
                               std::shared_ptr<IRuleExecutionService> executor,
                               std::shared_ptr<IRecordRepo> records, std::shared_ptr<IBus> bus,
                               QObject* parent)
    : ViewModelBase(parent),
      rules_repo_(std::move(rules)),
      executor_(std::move(executor)),
      records_(std::move(records)),
      bus_(std::move(bus)),
      rules_(new ObjectList<RuleListItemViewModel>(ObjectListModel::Ownership::Owning, this)),
      filtered_rules_(new ObjectListModel(ObjectListModel::Ownership::Borrowing, this)) {
  // Edits of rules_ need no refresh call of their own, because these four signals bring the
  // filtered list up to date. The texts that are searched do not change within a row, so changes
  // of a row's data need no connection.
  const auto refresh = [this] { RefreshFilteredRules(); };
  connect(rules_, &QAbstractItemModel::rowsInserted, this, refresh);
  connect(rules_, &QAbstractItemModel::rowsRemoved, this, refresh);
  connect(rules_, &QAbstractItemModel::rowsMoved, this, refresh);
  connect(rules_, &QAbstractItemModel::modelReset, this, refresh);
  // The handler captures this, so the subscription is kept in a member and ended by the
  // destructor.
  navigate_to_rules_ =
      bus_->Register<NavigateToRules>([this](NavigateToRules) { return OnNavigateToRules(); });
}

// The bus may outlive this screen (in tests it does).
RulesViewModel::~RulesViewModel() { navigate_to_rules_.Dispose(); }

QCoro::Task<> RulesViewModel::OnNavigateToRules() {
  // A named local lives in the coroutine frame, so the request stays valid across the wait.
  const ShowSectionRequested request{Section{kRulesSection}};
  co_await WhileAlive(bus_->PublishCore(request));
}

// ---- properties ----

void RulesViewModel::SetSelectedRule(RuleListItemViewModel* row) {
  // Selecting the same row again raises nothing, even if the row has moved; PromoteRule and
  // DemoteRule therefore announce the position properties themselves.
  if (selected_rule_ == row) return;
  OnPropertyChanging(QStringLiteral("SelectedRule"));
  selected_rule_ = row;
  // A pending delete confirmation belongs to the row it was asked for, so a new selection
  // withdraws it.
  SetIsConfirmingDelete(false);
  OnPropertyChanged(QStringLiteral("SelectedRule"));
  OnPropertyChanged(QStringLiteral("HaveSelection"));
  OnPropertyChanged(QStringLiteral("SelectionIsFirst"));
  OnPropertyChanged(QStringLiteral("SelectionIsLast"));
}

bool RulesViewModel::SelectionIsFirst() const {
  return HaveSelection() && rules_->IndexOf(SelectedRule()) == 0;
}

bool RulesViewModel::SelectionIsLast() const {
  // The selection test matters on an empty list: there Count() - 1 is -1, which a negative index
  // for a missing row could equal. With a single rule, the selected row is both first and last.
  return HaveSelection() && rules_->IndexOf(SelectedRule()) == rules_->Count() - 1;
}

void RulesViewModel::SetSearchText(QString text) {
  // The list is filtered again only when SetProperty reports a change.
  if (SetProperty(search_text_, std::move(text), QStringLiteral("SearchText"))) {
    RefreshFilteredRules();
  }
}

// Only swaps the pointer. ShowEditor and CloseEditor dispose of the editor that was there before.
void RulesViewModel::SetEditor(RuleEditorViewModel* editor) {
  if (editor_ == editor) return;
  OnPropertyChanging(QStringLiteral("Editor"));
  editor_ = editor;
  OnPropertyChanged(QStringLiteral("Editor"));
}

void RulesViewModel::SetIsEditorVisible(bool visible) {
  SetProperty(is_editor_visible_, visible, QStringLiteral("IsEditorVisible"));
}

void RulesViewModel::SetIsRunning(bool running) {
  SetProperty(is_running_, running, QStringLiteral("IsRunning"));
}

void RulesViewModel::SetRunProgress(double progress) {
  SetProperty(run_progress_, progress, QStringLiteral("RunProgress"));
}

void RulesViewModel::SetRunProgressText(QString text) {
  SetProperty(run_progress_text_, std::move(text), QStringLiteral("RunProgressText"));
}

void RulesViewModel::SetIsConfirmingDelete(bool confirming) {
  SetProperty(is_confirming_delete_, confirming, QStringLiteral("IsConfirmingDelete"));
}

void RulesViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

// ---- loading, counting, saving ----

QCoro::Task<> RulesViewModel::LoadAsync() {
  // Both numbers are taken before the first wait. After the waits, a different generation means
  // that a later load has started, and a different list version means that the list was edited.
  const int generation = ++load_generation_;
  const int list_version = list_version_;
  Result<std::vector<AutomationRule>> loaded =
      co_await WhileAlive(rules_repo_->LoadAsync(LifetimeToken()));
  if (!loaded.IsOk()) {
    // Rows, selection and counts stay as they were when the rules cannot be read.
    SetErrorMessage(QStringLiteral("Could not load the rules: ") + loaded.Error().Message);
    co_return;
  }
  Result<IRecordRepo::SharedRecords> records =
      co_await WhileAlive(records_->GetAllAsync(LifetimeToken()));
  IRecordRepo::SharedRecords snapshot = records.IsOk() ? records.Value() : nullptr;
  // Snapshots are compared by pointer: another object clears the counts even if its records are
  // equal. The local shared pointer keeps its object alive, so a new snapshot cannot turn up at
  // the same address.
  if (snapshot != snapshot_) {
    snapshot_ = snapshot;
    counts_.clear();
  }

  CountWork work;
  QSet<QString> queued;
  for (const AutomationRule& rule : loaded.Value()) {
    QString key = CountKey(rule);
    // counts_ covers what earlier loads counted, queued what this loop has already taken. Three
    // uncounted rules, two of them with the same conditions, give two pieces of work.
    if (counts_.contains(key) || queued.contains(key)) continue;
    queued.insert(key);
    work.emplace_back(std::move(key), rule.Conditions);
  }
  if (!work.empty()) {
    counted_condition_sets_ += static_cast<int>(work.size());
    Counts counted = co_await WhileAlive(CountAsync(executor_, snapshot, std::move(work)));
    // A later load read another journal meanwhile: these counts are of the old one.
    if (snapshot == snapshot_) counts_.insert(counted);
  }
  // Checked after the merge above, because counts for the current snapshot are useful whichever
  // load asked for them; only filling the list is left to the newer load.
  if (generation != load_generation_) co_return;
  if (list_version != list_version_) {
    // The user changed the list while it loaded; that list is the one saved, so keep it.
    ApplyCounts();
    co_return;
  }

  // Looked up before Reset, since the old rows are replaced there. With index 2 selected and only
  // two rules loaded, 2 is out of range and the selection becomes null.
  const int selected_index = rules_->IndexOf(SelectedRule());
  std::vector<RuleListItemViewModel*> rows;
  for (const AutomationRule& rule : loaded.Value()) {
    const int count = counts_.value(CountKey(rule), RuleListItemViewModel::kNotCounted);
    rows.push_back(new RuleListItemViewModel(rule, count));
  }
  rules_->Reset(std::move(rows));
  // The rows are new; the selection stays where it was in the list.
  SetSelectedRule(selected_index >= 0 && selected_index < rules_->Count()
                      ? rules_->At(selected_index)
                      : nullptr);
  // Rows can still be at kNotCounted when an overlapping load replaced snapshot_ and cleared
  // counts_ during the wait. With nothing missing, this only applies the known counts.
  StartAsync(CountMissingAsync());
}

RulesViewModel::CountWork RulesViewModel::MissingCounts() const {
  CountWork work;
  QSet<QString> queued;
  for (const RuleListItemViewModel* row : rules_->Typed()) {
    QString key = CountKey(row->Rule());
    if (counts_.contains(key) || queued.contains(key)) continue;
    queued.insert(key);
    // The conditions are copied, because the row may be replaced while the count runs.
    work.emplace_back(std::move(key), row->Rule().Conditions);
  }
  return work;
}

void RulesViewModel::ApplyCounts() {
  for (RuleListItemViewModel* row : rules_->Typed()) {
    const auto found = counts_.constFind(CountKey(row->Rule()));
    // A row whose conditions have no entry keeps the count it shows.
    if (found != counts_.cend()) row->SetMatchCount(*found);
  }
}

QCoro::Task<> RulesViewModel::CountMissingAsync() {
  CountWork work = MissingCounts();
  if (work.empty()) {
    ApplyCounts();
    co_return;
  }
  // Kept to recognise, after the wait, whether a load has changed the snapshot; counts over the
  // old records are then dropped and not mixed into counts_.
  const IRecordRepo::SharedRecords snapshot = snapshot_;
  counted_condition_sets_ += static_cast<int>(work.size());
  Counts counted = co_await WhileAlive(CountAsync(executor_, snapshot, std::move(work)));
  if (snapshot != snapshot_) co_return;
  counts_.insert(counted);
  ApplyCounts();
}

RuleListItemViewModel* RulesViewModel::MakeRow(AutomationRule rule) {
  // Read before rule is moved from. Known conditions give the row its count at once, as for a
  // duplicate of a counted rule. The row has no parent, so the caller must hand it to rules_,
  // which owns it.
  const int count = counts_.value(CountKey(rule), RuleListItemViewModel::kNotCounted);
  return new RuleListItemViewModel(std::move(rule), count);
}

QCoro::Task<> RulesViewModel::SaveRulesAsync(QString commit_message) {
  std::vector<AutomationRule> rules;
  // The rules are copied before the wait, so this save writes the list as it was when it began.
  for (const RuleListItemViewModel* row : rules_->Typed()) rules.push_back(row->Rule());
  Result<Unit> saved = co_await WhileAlive(
      rules_repo_->SaveAsync(std::move(rules), LifetimeToken(), std::move(commit_message)));
  if (!saved.IsOk()) {
    SetErrorMessage(QStringLiteral("Could not save the rules: ") + saved.Error().Message);
    co_return;
  }
  const RulesChangedEvent changed;
  co_await WhileAlive(bus_->PublishCore(changed));
}

void RulesViewModel::ListChanged() { ++list_version_; }

void RulesViewModel::StartSave(const QString& rule_name) {
  ListChanged();
  // A new or changed rule may have conditions not counted yet.
  if (!MissingCounts().empty()) StartAsync(CountMissingAsync());
  // Counting and saving are both started without waiting for them, so a slow count does not hold
  // up the save.
  StartAsync(SaveRulesAsync(QStringLiteral("Save rule: ") + rule_name));
}

// ---- search ----

void RulesViewModel::RefreshFilteredRules() {
  std::vector<QObject*> shown;
  // Spaces alone show every rule, but the search itself uses the text untrimmed: " rent" matches
  // only where the space is there too.
  const bool all = search_text_.trimmed().isEmpty();
  for (RuleListItemViewModel* row : rules_->Typed()) {
    if (all || row->Name().contains(search_text_, Qt::CaseInsensitive) ||
        row->ConditionSummary().contains(search_text_, Qt::CaseInsensitive) ||
        row->ActionSummary().contains(search_text_, Qt::CaseInsensitive)) {
      shown.push_back(row);
    }
  }
  filtered_rules_->Reset(std::move(shown));
}

// ---- suggestions ----

QStringList RulesViewModel::GetDistinctPayees() const { return DistinctPayees(snapshot_); }
// Like the other three getters, this walks the records at each call and uses the current
// snapshot_, unlike the lists an open editor keeps.
QStringList RulesViewModel::GetDistinctCategories() const { return DistinctCategories(snapshot_); }
QStringList RulesViewModel::GetDistinctMemos() const { return DistinctMemos(snapshot_); }
QStringList RulesViewModel::GetDistinctAccounts() const { return DistinctAccounts(snapshot_); }

// ---- the editor ----

void RulesViewModel::AddRule() {
  // The new rule exists only in the editor until it is saved, so cancelling leaves the list
  // unchanged.
  RuleCondition condition{ConditionField::Payee, ConditionOperator::Contains, QStringLiteral(""),
                          std::nullopt};
  AutomationRule rule;
  rule.Name = RuleEditorViewModel::kNewRuleName;
  rule.Conditions.MatchAll = true;
  rule.Conditions.Conditions =
      std::make_shared<const std::vector<RuleCondition>>(std::vector{condition});
  rule.Actions = std::make_shared<const std::vector<RuleAction>>(
      std::vector{RuleAction{RuleActionType::RenamePayee, QStringLiteral("")}});
  ShowEditor(rule, true);
}

void RulesViewModel::EditRule() {
  if (RuleListItemViewModel* selected = SelectedRule()) ShowEditor(selected->Rule(), false);
}

void RulesViewModel::ShowEditor(const AutomationRule& rule, bool is_new) {
  auto session = std::make_shared<SuggestionSession>();
  session->snapshot = snapshot_;
  auto* editor = new RuleEditorViewModel(
      Memoised(session, &SuggestionSession::payees, &DistinctPayees),
      Memoised(session, &SuggestionSession::categories, &DistinctCategories),
      Memoised(session, &SuggestionSession::memos, &DistinctMemos),
      Memoised(session, &SuggestionSession::accounts, &DistinctAccounts), this);
  // Filled before SetEditor announces it, so the view does not bind to an editor without its rule.
  editor->LoadFromRule(rule);
  QPointer<RuleEditorViewModel> weak_editor(editor);
  editor->RequestSave = [this, weak_editor, is_new](AutomationRule saved) {
    // A request from an editor that has since been replaced or closed is ignored.
    if (weak_editor == editor_) OnEditorSaved(saved, is_new);
  };
  editor->RequestCancel = [this, weak_editor] {
    if (weak_editor == editor_) CloseEditor();
  };
  // Remembered here because SetEditor overwrites editor_; it is deleted only after the view has
  // been told of the new editor.
  RuleEditorViewModel* previous = editor_.data();
  SetEditor(editor);
  SetIsEditorVisible(true);
  if (previous) previous->deleteLater();
}

void RulesViewModel::OnEditorSaved(const AutomationRule& rule, bool is_new) {
  if (is_new) {
    RuleListItemViewModel* row = MakeRow(rule);
    rules_->Append(row);
    SetSelectedRule(row);
  } else if (RuleListItemViewModel* selected = SelectedRule()) {
    const int index = rules_->IndexOf(selected);
    if (index >= 0) {
      RuleListItemViewModel* row = MakeRow(rule);
      // Inserting first keeps the place: for index 2 the new row takes 2, the old one moves to 3
      // and is removed there. An edit makes a new row because a row's rule and texts are fixed
      // when it is built.
      rules_->Insert(index, row);
      rules_->Remove(selected);
      SetSelectedRule(row);
    }
  }
  CloseEditor();
  StartSave(rule.Name);
}

void RulesViewModel::CloseEditor() {
  // Remembered because SetEditor(nullptr) clears editor_ before the deletion is scheduled.
  RuleEditorViewModel* editor = editor_.data();
  SetIsEditorVisible(false);
  SetEditor(nullptr);
  // Later: the editor's own command is still running.
  if (editor) editor->deleteLater();
}

// ---- ordering, duplicating, deleting ----

void RulesViewModel::PromoteRule() {
  const int index = rules_->IndexOf(SelectedRule());
  // Covers both no selection and a rule that is already first.
  if (index <= 0) return;
  rules_->Move(index, index - 1);
  SetSelectedRule(rules_->At(index - 1));
  // The same row is still selected, so SetSelectedRule announces nothing, yet its position has
  // changed: from index 1 to 0 it becomes the first.
  OnPropertyChanged(QStringLiteral("SelectionIsFirst"));
  OnPropertyChanged(QStringLiteral("SelectionIsLast"));
  StartSave(SelectedRule()->Rule().Name);
}

void RulesViewModel::DemoteRule() {
  const int index = rules_->IndexOf(SelectedRule());
  // Of three rules, index 2 is the last and stops here.
  if (index < 0 || index >= rules_->Count() - 1) return;
  rules_->Move(index, index + 1);
  SetSelectedRule(rules_->At(index + 1));
  OnPropertyChanged(QStringLiteral("SelectionIsFirst"));
  OnPropertyChanged(QStringLiteral("SelectionIsLast"));
  StartSave(SelectedRule()->Rule().Name);
}

void RulesViewModel::DuplicateRule() {
  RuleListItemViewModel* selected = SelectedRule();
  if (selected == nullptr) return;
  AutomationRule copy = selected->Rule();
  copy.Name += QStringLiteral(" (copy)");
  // Taken before copy is moved into the new row, since the save message needs it afterwards.
  const QString name = copy.Name;
  // The order of the list is the order of running, so the copy comes directly after its original.
  rules_->Insert(rules_->IndexOf(selected) + 1, MakeRow(std::move(copy)));
  StartSave(name);
}

void RulesViewModel::DeleteRule() {
  RuleListItemViewModel* selected = SelectedRule();
  if (selected == nullptr) return;
  // The first call only asks for confirmation and the second deletes. SetSelectedRule clears the
  // flag, so a confirmation does not carry over to another row.
  if (!is_confirming_delete_) {
    SetIsConfirmingDelete(true);
    return;
  }
  SetIsConfirmingDelete(false);
  // Copied, because the row belongs to rules_ and must not be used after Remove. The selection is
  // cleared first for the same reason.
  const QString name = selected->Rule().Name;
  SetSelectedRule(nullptr);
  rules_->Remove(selected);
  StartSave(name);
}

// ---- running ----

void RulesViewModel::BeginRun(QString text) {
  ++run_number_;
  // A new source for each run, so an earlier Cancel does not stop this one.
  run_source_ = std::make_shared<CancellationTokenSource>();
  SetRunProgress(0);
  SetRunProgressText(std::move(text));
  // Set last, so progress and text are already reset when the view learns of the run.
  SetIsRunning(true);
}

void RulesViewModel::EndRun() {
  SetIsRunning(false);
  run_source_.reset();
}

QCoro::Task<> RulesViewModel::RunSelectedRuleAsync() {
  RuleListItemViewModel* selected = SelectedRule();
  // BeginRun sets is_running_ before the first wait, so a second run cannot start in between.
  if (selected == nullptr || is_running_) co_return;
  BeginRun(QStringLiteral("Running \"") + selected->Name() + QStringLiteral("\"..."));
  QPointer<RulesViewModel> self(this);
  // Reports come through the event loop and may arrive late; those of an earlier run are dropped.
  const int run = run_number_;
  auto progress = std::make_shared<Progress<IRuleExecutionService::WriteProgress>>(
      [self, run](IRuleExecutionService::WriteProgress report) {
        if (!self || self->run_number_ != run) return;
        const auto [written, total] = report;
        // 100.0 makes this a floating-point division: 3 of 8 gives 37.5. A total of 0 shows 0 and
        // is not divided by.
        self->SetRunProgress(total == 0 ? 0.0 : 100.0 * written / total);
        self->SetRunProgressText(QStringLiteral("Updated %1 of %2...").arg(written).arg(total));
      });
  const CancellationToken cancel = run_source_->Token();
  // Put together now, because the selected row may be replaced before the run ends.
  QString failure = QStringLiteral("Could not run \"") + selected->Name() + QStringLiteral("\": ");
  QCoro::Task<Result<int>> running =
      executor_->ExecuteRuleAsync(selected->Rule(), progress, cancel);
  co_await FinishRunAsync(std::move(running), cancel, std::move(failure));
}

QCoro::Task<> RulesViewModel::RunAllRulesAsync() {
  if (is_running_ || rules_->IsEmpty()) co_return;
  BeginRun(QString());
  QPointer<RulesViewModel> self(this);
  const int run = run_number_;
  auto progress = std::make_shared<Progress<IRuleExecutionService::RuleProgress>>(
      [self, run](IRuleExecutionService::RuleProgress report) {
        if (!self || self->run_number_ != run) return;
        const auto& [name, index, count] = report;
        if (index >= count) {
          // The closing report, after the last rule.
          self->SetRunProgress(100);
          self->SetRunProgressText(QStringLiteral("Done"));
          return;
        }
        // index counts from 0 and stands for the rules already done: with index 1 of 4 the bar
        // shows 25 and the text says "Rule 2/4".
        self->SetRunProgress(count == 0 ? 0.0 : 100.0 * index / count);
        self->SetRunProgressText(
            QStringLiteral("Rule %1/%2: %3").arg(index + 1).arg(count).arg(name));
      });
  std::vector<AutomationRule> rules;
  // The run works on copies, so editing the list meanwhile does not affect it.
  for (const RuleListItemViewModel* row : rules_->Typed()) rules.push_back(row->Rule());
  const CancellationToken cancel = run_source_->Token();
  QCoro::Task<Result<int>> running =
      executor_->ExecuteAllRulesAsync(std::move(rules), progress, cancel);
  co_await FinishRunAsync(std::move(running), cancel, QStringLiteral("Could not run the rules: "));
}

QCoro::Task<> RulesViewModel::FinishRunAsync(QCoro::Task<Result<int>> run, CancellationToken cancel,
                                             QString failure_prefix) {
  QPointer<RulesViewModel> self(this);
  // Every way out ends the run; a view model destroyed meanwhile is not touched.
  const auto end_run = qScopeGuard([self] {
    // Runs when the coroutine ends, after the reload at the bottom, so is_running_ stays set and
    // no new run starts until the list has been loaded again.
    if (self) self->EndRun();
  });
  try {
    Result<int> result = co_await WhileAlive(std::move(run));
    // A step that answers the user's Cancel with a failure rather than an exception is quiet too.
    const bool cancelled = !result.IsOk() && result.Error().Code == ErrorCode::Cancelled &&
                           cancel.IsCancellationRequested();
    // A failure marked Cancelled is still shown if the user did not ask for the cancel.
    if (!result.IsOk() && !cancelled) SetErrorMessage(failure_prefix + result.Error().Message);
  } catch (const ViewModelDestroyedException&) {
    // Passing it on skips the reload below, which would use a destroyed view model.
    throw;
  } catch (const OperationCancelled&) {
    // Stopped by something other than the user's Cancel: pass it on.
    if (!cancel.IsCancellationRequested()) throw;
    // The user's Cancel: what the rules before it wrote stays written and committed.
  }
  // The run changed the journal (a cancelled one too, up to where it stopped): count again.
  co_await WhileAlive(LoadAsync());
}

void RulesViewModel::CancelRun() {
  // Only asks the run to stop; FinishRunAsync does the ending. Between runs the source is null and
  // nothing happens.
  if (run_source_) run_source_->Cancel();
}

// ---- commands ----

Command* RulesViewModel::AddRuleCommand() {
  // The command properties are CONSTANT, so QML expects the same object at every read; the member
  // passed here holds it.
  return EnsureCommand(add_rule_command_, [this] { AddRule(); });
}

Command* RulesViewModel::EditRuleCommand() {
  return EnsureCommand(edit_rule_command_, [this] { EditRule(); });
}

Command* RulesViewModel::PromoteRuleCommand() {
  return EnsureCommand(promote_rule_command_, [this] { PromoteRule(); });
}

Command* RulesViewModel::DemoteRuleCommand() {
  return EnsureCommand(demote_rule_command_, [this] { DemoteRule(); });
}

Command* RulesViewModel::DuplicateRuleCommand() {
  return EnsureCommand(duplicate_rule_command_, [this] { DuplicateRule(); });
}

Command* RulesViewModel::DeleteRuleCommand() {
  return EnsureCommand(delete_rule_command_, [this] { DeleteRule(); });
}

Command* RulesViewModel::RunSelectedRuleCommand() {
  // The lambda hands the task to the command and does not start it separately, as the synchronous
  // commands have no need to.
  return EnsureAsyncCommand(run_selected_rule_command_, [this] { return RunSelectedRuleAsync(); });
}

Command* RulesViewModel::RunAllRulesCommand() {
  return EnsureAsyncCommand(run_all_rules_command_, [this] { return RunAllRulesAsync(); });
}

Command* RulesViewModel::CancelRunCommand() {
  // A command of its own, so it can be used while a run command is still busy.
  return EnsureCommand(cancel_run_command_, [this] { CancelRun(); });
}

Command* RulesViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}

}  // namespace quintavel
