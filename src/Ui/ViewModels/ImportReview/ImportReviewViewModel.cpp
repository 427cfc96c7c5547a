/*
 * Leads the user through the reconciled rows of one account after another and finally applies them
 * to the journal. LoadAccount takes an account's rows from the cache, from the importer's own
 * classification or from a reconciliation, which runs on the pool when there is much to match.
 * ShowRowModels puts the rows up, and Recalculate works out balances, periods and counts; a row's
 * changed choice or editable amount leads back to it. Generation counters let results of overtaken
 * background work be dropped. ApplyAsync collects the rows of all accounts, visited or not, plans
 * the changes and has them written.
 */
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>
#include <variant>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IRulesRepo.h"
#include "Application/Services/ImportReviewChanges.h"
#include "Application/Services/ImportReviewJournal.h"
#include "Application/Services/ImportRulePreview.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/FilterWindow.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/ImportReview/ReviewTally.h"
#include "Domain/ValueObjects/CategoryPath.h"
#include "Ui/ViewModels/ImportReview/ImportReviewAccountNames.h"

namespace quintavel {
namespace {

// The date for the starting balance of an account that has no bank records to take an earliest
// date from.
const QDate kMinDate(1, 1, 1);

}  // namespace

// The row list starts as an empty list and not as a null pointer, because recalculating
// dereferences it. The first account is loaded before the names of accounts and categories are
// requested; IsNewAccount is worked out again when the accounts arrive.
ImportReviewViewModel::ImportReviewViewModel(std::vector<AccountReviewData> accounts,
                                             ImportReviewServices services, QObject* parent)
    : ViewModelBase(parent),
      record_repo_(std::move(services.Records)),
      account_repo_(std::move(services.Accounts)),
      bus_(std::move(services.Bus)),
      currency_formatter_(std::move(services.Formatter)),
      rules_repo_(std::move(services.Rules)),
      sync_config_repo_(std::move(services.Config)),
      file_system_(std::move(services.Files)),
      accounts_(std::move(accounts)),
      review_rows_(std::make_shared<const std::vector<ReviewRow>>()),
      periods_(this),
      raw_data_([this](const QString& name) { OnPropertyChanging(name); },
                [this](const QString& name) { OnPropertyChanged(name); }) {
  rows_.setParent(this);
  total_accounts_ = static_cast<int>(accounts_.size());
  if (!accounts_.empty()) LoadAccount(0);
  StartAsync(LoadAccountNamesAsync());
  StartAsync(LoadCategoryNamesAsync());
  // Ended by the destructor: the bus outlives every review.
  if (bus_) {
    rules_changed_ = bus_->Subscribe<RulesChangedEvent>(
        [this]() -> QCoro::Task<> { return RefreshRulesAsync(); });
  }
}

ImportReviewViewModel::~ImportReviewViewModel() {
  // The subscription ends first, so that no rules event starts work on a review that is going
  // away. The row handlers follow because they call back into this object.
  rules_changed_.Dispose();
  DetachRowHandlers();
}

QString ImportReviewViewModel::EnsureCategoryPrefix(const std::optional<QString>& text) {
  return ImportReviewChangeBuilder::EnsureCategoryPrefix(text);
}

// ---- the walk ----

void ImportReviewViewModel::LoadAccount(int index) {
  // The rows come from the first source that has them: the cache, the importer's classification, a
  // reconciliation at once, or one on the pool. The old rows are detached and cached before
  // current_index_ moves, since the cache is keyed by it.
  if (index < 0 || index >= static_cast<int>(accounts_.size())) {
    throw OutOfRangeError(QStringLiteral("No account at index %1").arg(index));
  }
  SaveCollapseState();
  DetachRowHandlers();
  const std::vector<ImportReviewRowViewModel*> old_models = rows_.Typed();
  // Moving to another account keeps the rows with the user's choices and edits. A reload of the
  // same account does not cache them, because it is meant to make new ones. An account left before
  // its rows arrived has no models, so it is not cached and is reconciled again on return.
  if (!old_models.empty() && index != current_index_) {
    row_cache_.insert(current_index_, CacheEntry{review_rows_, old_models});
  }
  current_index_ = index;
  // A reconciliation still running for an earlier load is not shown.
  const int generation = ++load_generation_;
  // A task from an earlier load returns without touching this flag once it sees a newer
  // generation, so it has to be cleared here.
  reconciling_ = false;
  UpdateBusy();
  const AccountReviewData& data = accounts_[static_cast<std::size_t>(index)];
  loaded_account_path_ = data.AccountPath;
  current_starting_balance_ = data.StartingBalance;
  // Keeps SetAccountPath from running OnAccountPathChanged, so that showing an account is not
  // taken for the user choosing another path.
  is_loading_account_ = true;
  SetAccountPath(data.AccountPath);
  is_loading_account_ = false;
  // Called directly, because SetAccountPath skips it while an account is loading and also when the
  // path is unchanged.
  UpdateIsNewAccount();
  SetProperty(current_account_number_, index + 1, QStringLiteral("CurrentAccountNumber"));
  OnPropertyChanged(QStringLiteral("CanGoBack"));

  if (const auto cached = row_cache_.constFind(index); cached != row_cache_.constEnd()) {
    // A copy, so the lists hold even if row_cache_ changes while the rows are being shown.
    const CacheEntry entry = *cached;
    // The handlers were taken off when the account was left; without them a change of choice would
    // no longer reach Recalculate.
    for (ImportReviewRowViewModel* row : entry.Models) AttachRowHandler(row);
    ShowRowModels(entry.ReviewRows, entry.Models);
    DeleteUnusedModels(old_models);
    // The cached models bring back choices and edits, but periods, counts and the button text
    // belong to the review and are worked out again for the period now selected.
    Recalculate();
    return;
  }
  // Rows the importer classified itself are shown as they are; no matching is done, so the fuzzy
  // days have no effect on them.
  if (data.PreReconciledRows && *data.PreReconciledRows) {
    ShowReconciled(index, Reconciled{*data.PreReconciledRows, data.StartingBalance, {}});
    DeleteUnusedModels(old_models);
    return;
  }
  // Bank and journal records count together, as both go into the matching. 300 bank records and
  // 4,000 journal records make a work size of 4,300.
  const std::size_t work = data.BankRecords->size() + data.OurRecords->size();
  if (!UsesBackground(work)) {
    ShowReconciled(index, Reconcile(data, fuzzy_match_days_));
    DeleteUnusedModels(old_models);
    return;
  }
  // Nothing of the account is shown until its rows arrive.
  ShowRowModels(std::make_shared<const std::vector<ReviewRow>>(), {});
  DeleteUnusedModels(old_models);
  Recalculate();
  // The generation goes along so that the task can tell, when it resumes, whether this load is
  // still the current one.
  StartAsync(ReconcileInBackgroundAsync(index, generation));
}

ImportReviewViewModel::Reconciled ImportReviewViewModel::Reconcile(const AccountReviewData& data,
                                                                   int fuzzy_match_days) {
  return data.Reconcile(fuzzy_match_days);
}

QCoro::Task<> ImportReviewViewModel::ReconcileInBackgroundAsync(int index, int generation) {
  reconciling_ = true;
  UpdateBusy();
  // Copied before the work leaves the UI thread: ChangeAccount may replace this entry and the user
  // may change the days while the pool is matching.
  const AccountReviewData data = accounts_[static_cast<std::size_t>(index)];
  const int days = fuzzy_match_days_;
  std::function<Reconciled()> work = [data, days] { return Reconcile(data, days); };
  QCoro::Task<Reconciled> task = WhileAlive(RunOnPoolAsync(std::move(work)));
  Reconciled reconciled = co_await std::move(task);
  if (generation != load_generation_) co_return;  // a newer load is showing (or reconciling)
  reconciling_ = false;
  UpdateBusy();
  // Read after the wait, so these are the models shown now, not those from when the task began.
  const std::vector<ImportReviewRowViewModel*> old_models = rows_.Typed();
  ShowReconciled(index, std::move(reconciled));
  DeleteUnusedModels(old_models);
}

void ImportReviewViewModel::ShowReconciled(int index, Reconciled reconciled) {
  // An error is shown beside whatever rows came with it and does not stop them from appearing.
  // Rows must therefore point to a list, even an empty one, when Error is set.
  if (reconciled.Error) SetErrorMessage(*reconciled.Error);
  const AccountReviewData& data = accounts_[static_cast<std::size_t>(index)];
  // The reconciliation's starting balance replaces the one LoadAccount took from the account data,
  // and must be in place before Recalculate reads it.
  current_starting_balance_ = reconciled.StartingBalance;
  const FilterWindow window{data.FilterStartDate, data.FilterEndDate};
  std::vector<ImportReviewRowViewModel*> models;
  models.reserve(reconciled.Rows->size());
  for (std::size_t i = 0; i < reconciled.Rows->size(); ++i) {
    const ReviewRow& review_row = (*reconciled.Rows)[i];
    // The index is the row's position in the list. Recalculate uses it as the key for the choices,
    // and ShowCalculation pairs results with models by position, so the order of the models must
    // not change. The review is the parent and thus owns the row until DeleteUnusedModels lets it
    // go.
    auto* row = new ImportReviewRowViewModel(review_row, static_cast<int>(i), window, this);
    AttachRowHandler(row);
    models.push_back(row);
  }
  // Rows made while rules are on show the rules' preview like the others.
  if (apply_rules_) {
    for (ImportReviewRowViewModel* row : models) ApplyRulesToRow(row);
  }
  ShowRowModels(std::move(reconciled.Rows), std::move(models));
  Recalculate();
}

void ImportReviewViewModel::ShowRowModels(SharedRows review_rows,
                                          std::vector<ImportReviewRowViewModel*> models) {
  // The periods of other rows go at once rather than when the new ones are worked out.
  periods_.Clear();
  review_rows_ = std::move(review_rows);
  rows_.Reset(std::move(models));
  SetProperty(is_empty_, rows_.IsEmpty(), QStringLiteral("IsEmpty"));
}

void ImportReviewViewModel::DeleteUnusedModels(
    const std::vector<ImportReviewRowViewModel*>& old_models) {
  if (old_models.empty()) return;
  // A row survives if it is shown or cached. Going from account 0 to account 1 keeps the rows of
  // 0, which were just cached; a change of the fuzzy days drops the cache entry first, so the old
  // rows go.
  std::unordered_set<const QObject*> kept(rows_.Items().begin(), rows_.Items().end());
  for (const CacheEntry& entry : row_cache_) kept.insert(entry.Models.begin(), entry.Models.end());
  for (ImportReviewRowViewModel* row : old_models) {
    // Deletion waits for the event loop, because a binding or a handler further up the call stack
    // may still be using the row.
    if (!kept.contains(row)) row->deleteLater();
  }
}

void ImportReviewViewModel::Recalculate() {
  // SetAllChoices changes many rows and recalculates once at the end. Without this check,
  // accepting 500 rows would run 500 calculations.
  if (in_bulk_change_) return;
  // Raised before either path is taken, so that a background pass still running finds its result
  // outdated and does not show it over this one.
  ++calc_generation_;
  if (review_rows_->empty() || !UsesBackground(review_rows_->size())) {
    ImportReviewCalculator::Choices choices;
    for (const ImportReviewRowViewModel* row : rows_.Typed()) {
      // Matched rows have no choice to make and are left out. The background loop gathers the
      // choices in the same way.
      if (!row->IsMatched()) choices.insert(row->Index(), row->Choice());
    }
    ShowCalculation(Calculate(review_rows_, current_starting_balance_, choices,
                              loaded_account_path_, selected_period_));
    return;
  }
  // A running loop sees this flag and goes round again with the latest state, so three clicks
  // during one pass cost one more pass and not three.
  calc_pending_ = true;
  if (calc_running_) return;
  calc_running_ = true;
  UpdateBusy();
  StartAsync(RecalculateInBackgroundAsync());
}

QCoro::Task<> ImportReviewViewModel::RecalculateInBackgroundAsync() {
  while (calc_pending_) {
    // Cleared before the inputs are read: a change during the wait sets it again and brings
    // another round, while clearing it afterwards would lose that change.
    calc_pending_ = false;
    const int generation = calc_generation_;
    ImportReviewCalculator::Choices choices;
    for (const ImportReviewRowViewModel* row : rows_.Typed()) {
      if (!row->IsMatched()) choices.insert(row->Index(), row->Choice());
    }
    // The inputs are taken on the UI thread and captured by value. The list itself is shared and
    // const, so the pool can go on reading it after another account is shown.
    const SharedRows rows = review_rows_;
    const Decimal start = current_starting_balance_;
    const QString account = loaded_account_path_;
    const ReviewPeriod period = selected_period_;
    std::function<Calculated()> work = [rows, start, choices, account, period] {
      return Calculate(rows, start, choices, account, period);
    };
    QCoro::Task<Calculated> task = WhileAlive(RunOnPoolAsync(std::move(work)));
    const Calculated calculated = co_await std::move(task);
    // A newer recalculation (here or on the UI thread) shows instead.
    if (generation == calc_generation_) ShowCalculation(calculated);
  }
  // Nothing is awaited between the last look at calc_pending_ and this line, so no request from
  // the UI thread can come in between and be left without a pass.
  calc_running_ = false;
  UpdateBusy();
}

ImportReviewViewModel::Calculated ImportReviewViewModel::Calculate(
    const SharedRows& rows, Decimal starting_balance,
    const ImportReviewCalculator::Choices& choices, const QString& account, ReviewPeriod period) {
  // Uses nothing but its arguments, since it may run on a pool thread. The balances come first
  // because the grouping reads them.
  Calculated calculated;
  calculated.Balances =
      ImportReviewCalculator::ComputeWithContext(*rows, starting_balance, choices, account);
  calculated.Groups = ImportReviewCalculator::GroupByPeriod(*rows, calculated.Balances, period);
  return calculated;
}

void ImportReviewViewModel::ShowCalculation(const Calculated& calculated) {
  const std::vector<BalancedRow>& balanced = calculated.Balances.Balanced;
  const std::vector<ImportReviewRowViewModel*> models = rows_.Typed();
  // Rows and results pair up by position; taking the smaller count keeps both lists from being
  // read past their end.
  const std::size_t count = std::min(balanced.size(), models.size());
  for (std::size_t i = 0; i < count; ++i) {
    ImportReviewRowViewModel* row = models[i];
    const BalancedRow& line = balanced[i];
    row->SetBankAmount(line.BankAmount);
    row->SetBankBalance(line.BankBalance);
    row->SetOurBalance(line.OurBalance);
    // A bank balance of 150 against our balance of 120 shows as 30; a negative difference means
    // that the journal is ahead.
    row->SetDiff(line.BankBalance - line.OurBalance);
    row->SetResolvedOurAmount(line.ResolvedOurAmount);
  }

  const ReviewTally tally = ReviewTally::Of(*review_rows_);
  // The inferred flag decides the running balance, and both are set before the periods and
  // HasDiscrepancy, which read has_running_balance_.
  SetIsBalanceInferred(tally.IsBalanceInferred);
  SetHasRunningBalance(!is_balance_inferred_);

  periods_.Show(calculated.Groups, models, has_running_balance_);

  SetProperty(matched_count_, tally.Matched, QStringLiteral("MatchedCount"));
  SetProperty(new_count_, tally.New, QStringLiteral("NewCount"));
  SetProperty(conflict_count_, tally.Conflicts, QStringLiteral("ConflictCount"));
  SetProperty(status_changed_count_, tally.StatusChanged, QStringLiteral("StatusChangedCount"));

  // The last row's difference stands for the whole account, and an empty list gives zero. It
  // counts as a discrepancy only when the balance is not inferred.
  const Decimal final_diff = balanced.empty() ? Decimal::Zero : balanced.back().Diff();
  SetProperty(final_diff_, final_diff, QStringLiteral("FinalDiff"));
  SetProperty(has_discrepancy_, has_running_balance_ && !final_diff_.IsZero(),
              QStringLiteral("HasDiscrepancy"));
  // The value is worked out from the rows each time it is read, so it has to be announced whenever
  // their choices may have changed.
  OnPropertyChanged(QStringLiteral("IsAllAccepted"));
  // With three accounts, indexes 0 and 1 offer the next account and index 2 offers Apply.
  // NextOrApplyAsync makes the same test, and the two must agree for the button to do what it
  // says.
  SetNextButtonText(current_index_ < static_cast<int>(accounts_.size()) - 1
                        ? QStringLiteral("Next Account ▶")
                        : QStringLiteral("Apply"));
}

void ImportReviewViewModel::UpdateBusy() {
  // The two kinds of background work overlap freely, so the review is busy while either flag is
  // up. Callers change their flag first and then call this.
  SetProperty(is_busy_, reconciling_ || calc_running_, QStringLiteral("IsBusy"));
}

QCoro::Task<> ImportReviewViewModel::NextOrApplyAsync() {
  if (current_index_ < static_cast<int>(accounts_.size()) - 1) {
    LoadAccount(current_index_ + 1);
    co_return;
  }
  // Applying is left to whoever set the callback; without one, the button does nothing on the last
  // account.
  if (!apply_callback_) co_return;
  // The callback may replace itself while it runs.
  const ApplyCallbackType callback = apply_callback_;
  QCoro::Task<> task = WhileAlive(callback());
  co_await std::move(task);
}

void ImportReviewViewModel::GoBack() {
  if (current_index_ > 0) {
    LoadAccount(current_index_ - 1);
  } else if (back_callback_) {
    back_callback_();
  }
}

void ImportReviewViewModel::Cancel() {
  // Closing takes two presses: the first arms, the second asks to close. Resolving a row in
  // between disarms it, and the count starts again.
  if (!is_cancel_armed_) {
    SetIsCancelArmed(true);
    return;
  }
  emit CloseRequested(this);
}

void ImportReviewViewModel::SetResolve(ImportReviewRowViewModel* row) {
  if (!row || row->IsMatched()) return;
  SetIsCancelArmed(false);
  row->SetChoice(row->Choice() == ResolveChoice::Bank ? ResolveChoice::Ours : ResolveChoice::Bank);
}

void ImportReviewViewModel::AcceptAll() { SetAllChoices(ResolveChoice::Bank); }

void ImportReviewViewModel::RejectAll() { SetAllChoices(ResolveChoice::Ours); }

void ImportReviewViewModel::SetAllChoices(ResolveChoice choice) {
  bool changed = false;
  // Keeps Recalculate quiet while each row announces its new choice. It must be lowered before the
  // call at the end, which would otherwise return at once, and the catch block lowers it so that
  // an exception does not stop recalculation for good.
  in_bulk_change_ = true;
  try {
    for (ImportReviewRowViewModel* row : rows_.Typed()) {
      // Rows that already have the choice are skipped, so pressing Accept all twice recalculates
      // only the first time.
      if (row->IsMatched() || row->Choice() == choice) continue;
      row->SetChoice(choice);
      changed = true;
    }
  } catch (...) {
    in_bulk_change_ = false;
    throw;
  }
  in_bulk_change_ = false;
  if (changed) Recalculate();
}

void ImportReviewViewModel::IncreaseFuzzyDays() {
  // The range of 1 to 14 days is kept by the two step methods; SetFuzzyMatchDays itself takes the
  // value as given.
  if (fuzzy_match_days_ < 14) SetFuzzyMatchDays(fuzzy_match_days_ + 1);
}

void ImportReviewViewModel::DecreaseFuzzyDays() {
  if (fuzzy_match_days_ > 1) SetFuzzyMatchDays(fuzzy_match_days_ - 1);
}

void ImportReviewViewModel::OnAccountPathChanged(const QString& path) {
  UpdateIsNewAccount();
  // A blank path, as while the user retypes it, updates IsNewAccount but leaves the loaded account
  // and its rows in place.
  if (path.trimmed().isEmpty()) return;
  ChangeAccount(path);
}

void ImportReviewViewModel::ChangeAccount(const QString& path) {
  // Compared with the path that was loaded and not with account_path_, which already holds the new
  // text when this runs.
  if (path.trimmed().isEmpty() || path == loaded_account_path_) return;
  if (accounts_.empty()) return;
  try {
    const auto index = static_cast<std::size_t>(current_index_);
    // Changed as a copy and stored only after the starting balance is known, so an exception from
    // that computation leaves the account as it was.
    AccountReviewData data = accounts_[index];
    QDate date = kMinDate;
    if (!data.BankRecords->empty()) {
      date = data.BankRecords->front().Date;
      // The balance is taken at the earliest bank date, wherever it stands in the list: records on
      // days 9, 4 and 7 give day 4.
      for (const BankRecord& row : *data.BankRecords) date = std::min(date, row.Date);
    }
    data.StartingBalance =
        ImportReviewCalculator::ComputeStartingBalance(data.RecordsForBalance(), path, date);
    data.AccountPath = path;
    accounts_[index] = std::move(data);
    loaded_account_path_ = path;
    // The cached rows were made for the old path, and LoadAccount would show them again if the
    // entry stayed.
    row_cache_.remove(current_index_);
    LoadAccount(current_index_);
  } catch (const std::exception& error) {
    SetErrorMessage(ExceptionMessage(error));
  }
}

void ImportReviewViewModel::UpdateIsNewAccount() {
  // The answer depends on the path and on the journal's accounts, so this is called after either
  // of them changes.
  SetIsNewAccount(ImportReviewAccountNames::IsNew(journal_accounts_, account_path_));
}

QCoro::Task<> ImportReviewViewModel::LoadAccountNamesAsync() {
  if (!account_repo_) co_return;
  std::shared_ptr<const std::vector<Account>> accounts;
  try {
    QCoro::Task<std::shared_ptr<const std::vector<Account>>> task =
        WhileAlive(account_repo_->GetAllAsync(LifetimeToken()));
    accounts = co_await std::move(task);
  } catch (const OperationCancelled&) {
    // Cancellation is passed on and not treated as a failed read, which would end the coroutine as
    // if it had finished normally.
    throw;
  } catch (const std::exception&) {
    co_return;  // the lists stay empty
  }
  if (!accounts) co_return;
  journal_accounts_ = *accounts;
  // AvailableAccountNames is built from journal_accounts_ on each read and has no setter, so the
  // new list is announced by hand.
  OnPropertyChanged(QStringLiteral("AvailableAccountNames"));
  UpdateIsNewAccount();
}

QCoro::Task<> ImportReviewViewModel::LoadCategoryNamesAsync() {
  if (!account_repo_) co_return;
  std::vector<Account> categories;
  try {
    QCoro::Task<std::vector<Account>> task =
        WhileAlive(account_repo_->GetExpenseCategoriesAsync(LifetimeToken()));
    categories = co_await std::move(task);
  } catch (const OperationCancelled&) {
    throw;
  } catch (const std::exception&) {
    co_return;
  }
  SetProperty(available_category_names_, ImportReviewAccountNames::Categories(categories),
              QStringLiteral("AvailableCategoryNames"));
}

void ImportReviewViewModel::SaveCollapseState() { periods_.SaveCollapseState(); }

void ImportReviewViewModel::AttachRowHandler(ImportReviewRowViewModel* row) {
  // Using this as the context object ends the connection when either side is destroyed, and lets
  // DetachRowHandlers cut it by receiver.
  connect(row, &ViewModelBase::PropertyChanged, this,
          [this](const QString& name) { OnRowPropertyChanged(name); });
  connect(row, &ImportReviewRowViewModel::RuleSuggestionRequested, this,
          [this, row](ConditionField field, const QString& initial_value, const QString& new_value,
                      const QString& initial_payee) {
            OnRuleSuggestionRequested(row, field, initial_value, new_value, initial_payee);
          });
}

void ImportReviewViewModel::DetachRowHandlers() {
  // Both handlers go, so a row shown again from the cache is not answered twice.
  for (ImportReviewRowViewModel* row : rows_.Typed()) disconnect(row, nullptr, this, nullptr);
}

void ImportReviewViewModel::OnRowPropertyChanged(const QString& name) {
  // Only these two names start a recalculation. ShowCalculation sets balances and amounts that are
  // announced too; answering those would make a calculation set off the next one.
  if (name == QLatin1String("Choice") || name == QLatin1String("EditableAmount")) Recalculate();
}

// ---- applying ----

std::vector<std::vector<ImportReviewRowViewModel*>> ImportReviewViewModel::RowsToApply(
    std::vector<std::unique_ptr<ImportReviewRowViewModel>>& made) {
  // The result has one list per account, in the order of accounts_. Visited accounts bring their
  // cached rows with the user's choices; the others are worked out here with their starting
  // choices. The new rows belong to made, which must outlive the pointers returned.
  std::vector<std::vector<ImportReviewRowViewModel*>> rows(accounts_.size());
  for (std::size_t k = 0; k < accounts_.size(); ++k) {
    const int index = static_cast<int>(k);
    if (const auto cached = row_cache_.constFind(index); cached != row_cache_.constEnd()) {
      rows[k] = cached->Models;
      continue;
    }
    const AccountReviewData& data = accounts_[k];
    // An importer's own classification stands here as on the screen.
    Reconciled reconciled;
    if (data.PreReconciledRows && *data.PreReconciledRows) {
      reconciled.Rows = *data.PreReconciledRows;
    } else {
      reconciled = Reconcile(data, fuzzy_match_days_);
      // On the screen an error appears beside the rows, but here it ends the attempt, and it does
      // so before anything has been written.
      if (reconciled.Error) throw InvalidStateError(*reconciled.Error);
    }
    const FilterWindow window{data.FilterStartDate, data.FilterEndDate};
    for (std::size_t i = 0; i < reconciled.Rows->size(); ++i) {
      // Made without a parent, because the unique_ptr is the owner. No handlers are attached
      // either, as these rows are never shown.
      made.push_back(std::make_unique<ImportReviewRowViewModel>((*reconciled.Rows)[i],
                                                                static_cast<int>(i), window));
      if (apply_rules_) ApplyRulesToRow(made.back().get());
      rows[k].push_back(made.back().get());
    }
  }
  return rows;
}

QCoro::Task<bool> ImportReviewViewModel::ApplyAsync() {
  // Raised first and lowered at the very end. Exceptions become a failure text on the way, so a
  // failed attempt does not leave the review applying.
  SetIsApplying(true);
  SetErrorMessage(QString());
  // What went wrong, in the words the user sees; none while all is well.
  std::optional<QString> failure;
  try {
    // The shown account as the user left it (unless its rows are still being worked out).
    if (!reconciling_ && !accounts_.empty()) {
      row_cache_.insert(current_index_, CacheEntry{review_rows_, rows_.Typed()});
    }
    IRecordRepo::SharedRecords journal_records;
    if (record_repo_) {
      QCoro::Task<Result<IRecordRepo::SharedRecords>> read =
          WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
      const Result<IRecordRepo::SharedRecords> records = co_await std::move(read);
      if (records.IsOk()) journal_records = records.Value();
    }
    // Declared at this level because all_rows only points at these models; they must live until
    // Reviewed() has been read from them.
    std::vector<std::unique_ptr<ImportReviewRowViewModel>> made;
    const std::vector<std::vector<ImportReviewRowViewModel*>> all_rows = RowsToApply(made);
    const QString symbol =
        currency_formatter_ ? currency_formatter_->Config().Symbol : QStringLiteral("$");

    std::vector<ReviewedAccount> reviewed(accounts_.size());
    QStringList reviewed_accounts;
    for (std::size_t k = 0; k < accounts_.size(); ++k) {
      // reviewed, all_rows and accounts_ share the index k, so each list of rows ends up under its
      // own account path.
      reviewed[k].AccountPath = accounts_[k].AccountPath;
      reviewed_accounts.append(accounts_[k].AccountPath);
      for (const ImportReviewRowViewModel* row : all_rows[k]) {
        reviewed[k].Rows.push_back(row->Reviewed());
      }
    }
    ImportReviewJournal journal(std::move(journal_records), reviewed_accounts);
    const ImportReviewChangeBuilder::Options options =
        journal.OptionsFor(symbol, currency_formatter_.get(), match_transfers_);
    // All accounts are planned together before the first write, so a failure found while planning
    // leaves the journal untouched.
    ImportReviewChanges planned = ImportReviewChangeBuilder::Build(reviewed, options);
    failure = std::move(planned.Failure);

    if (!failure) {
      ApplyBase base;
      // Asked for only once planning has succeeded; without a provider, a default base is passed
      // on.
      if (apply_base_) base = apply_base_();
      QCoro::Task<std::optional<QString>> write = WhileAlive(
          ImportReviewJournal::WriteAsync(record_repo_, std::move(planned), std::move(base)));
      failure = co_await std::move(write);
    }
  } catch (const std::exception&) {
    failure = CaughtFailureMessage(QStringLiteral("Import failed: "));
  }
  // Set before IsApplying drops, so that a view reacting to the end of the attempt already finds
  // the message.
  if (failure) SetErrorMessage(*failure);
  SetIsApplying(false);
  co_return !failure;
}

void ImportReviewViewModel::SetIsApplying(bool value) {
  SetProperty(is_applying_, value, QStringLiteral("IsApplying"));
}

// ---- automation rules ----

QCoro::Task<> ImportReviewViewModel::LoadApplyRulesSettingAsync() {
  if (!sync_config_repo_) co_return;
  QCoro::Task<bool> read = WhileAlive(sync_config_repo_->LoadApplyRulesOnImportAsync());
  const bool stored = co_await std::move(read);
  if (stored == apply_rules_) co_return;
  // Reading the folder's choice writes nothing back: opening a review changes no file.
  QCoro::Task<> show = ShowApplyRulesAsync(stored);
  co_await std::move(show);
}

QCoro::Task<> ImportReviewViewModel::ShowApplyRulesAsync(bool apply) {
  // Set before the rules are loaded, so rows made during the wait are run through the rules as
  // well; the pass over all rows then brings them up to date.
  SetProperty(apply_rules_, apply, QStringLiteral("ApplyRules"));
  if (!apply_rules_) {
    RevertRulesOnAllRows();
  } else {
    QCoro::Task<> load = LoadRulesAsync();
    co_await std::move(load);
    ApplyRulesToAllRows();
  }
}

QCoro::Task<> ImportReviewViewModel::ToggleApplyRulesAsync() {
  // The switch takes effect on the rows first and is stored second, so it also works for this
  // review when there is no config service.
  QCoro::Task<> show = ShowApplyRulesAsync(!apply_rules_);
  co_await std::move(show);
  if (!sync_config_repo_) co_return;
  // Its outcome changes nothing on the screen.
  QCoro::Task<Result<Unit>> save =
      WhileAlive(sync_config_repo_->SaveApplyRulesOnImportAsync(apply_rules_));
  co_await std::move(save);
}

QCoro::Task<> ImportReviewViewModel::RefreshRulesAsync() {
  // The rules preview runs only while the user has rules applied.
  if (!apply_rules_) co_return;
  QCoro::Task<> load = LoadRulesAsync();
  co_await std::move(load);
  // Asked again because the user may have switched the rules off during the read; applying them
  // now would bring back text that was just reverted.
  if (!apply_rules_) co_return;
  ApplyRulesToAllRows();
}

QCoro::Task<> ImportReviewViewModel::LoadRulesAsync() {
  std::vector<AutomationRule> rules;
  if (rules_repo_) {
    try {
      QCoro::Task<Result<std::vector<AutomationRule>>> load =
          WhileAlive(rules_repo_->LoadAsync(LifetimeToken()));
      Result<std::vector<AutomationRule>> loaded = co_await std::move(load);
      if (loaded.IsOk()) rules = std::move(loaded).Value();
    } catch (const OperationCancelled&) {
      throw;
    } catch (const std::exception&) {
      // Rules that cannot be read count as none.
    }
  }
  // Replaced only once the read has ended, so rows shown in the meantime still use the former
  // rules. After a failed read this is an empty list.
  loaded_rules_ = std::move(rules);
}

void ImportReviewViewModel::ForEachVisitedRow(
    const std::function<void(ImportReviewRowViewModel*)>& act) {
  // Covers the shown account and the cached ones. An account not yet visited has no models; its
  // rows meet the rules when they are made.
  const std::vector<ImportReviewRowViewModel*> shown = rows_.Typed();
  for (ImportReviewRowViewModel* row : shown) act(row);
  // The shown account's rows may stand in the cache too; each row once.
  const std::unordered_set<const ImportReviewRowViewModel*> done(shown.begin(), shown.end());
  for (const CacheEntry& entry : row_cache_) {
    for (ImportReviewRowViewModel* row : entry.Models) {
      if (!done.contains(row)) act(row);
    }
  }
}

void ImportReviewViewModel::ApplyRulesToAllRows() {
  ForEachVisitedRow([this](ImportReviewRowViewModel* row) { ApplyRulesToRow(row); });
}

void ImportReviewViewModel::RevertRulesOnAllRows() {
  ForEachVisitedRow([](ImportReviewRowViewModel* row) { row->RevertRuleChanges(); });
}

std::optional<Record> ImportReviewViewModel::BuildTemporaryRecord(
    const ImportReviewRowViewModel& row) {
  // Rules are tried on the initial payee and memo, not on the shown ones. A rule that turns ACME
  // 12 into Acme thus finds ACME 12 again on the next pass, and no pass works on text that an
  // earlier one wrote.
  return ImportReviewChangeBuilder::RuleRecord(row.Row(), row.Date(), row.InitialPayee(),
                                               row.InitialMemo(), row.BankAmount());
}

void ImportReviewViewModel::ApplyRulesToRow(ImportReviewRowViewModel* row) {
  std::optional<Record> record = BuildTemporaryRecord(*row);
  // A row for which no record can be built is left as it is.
  if (!record) return;
  const ReviewRow& review = row->Row();
  // An empty bank category is passed as none, so that it does not count as a category the bank
  // gave.
  const std::optional<QString> bank_category =
      review.BankRecord && !review.BankRecord->Category.isEmpty()
          ? std::optional<QString>(review.BankRecord->Category)
          : std::nullopt;
  const ImportRuleOutcome outcome = ImportRulePreview::Apply(std::move(*record), loaded_rules_,
                                                             review.AccountPath, bank_category);
  row->ApplyRuleResults(outcome.Payee, outcome.Memo, outcome.Category);
}

void ImportReviewViewModel::OnRuleSuggestionRequested(ImportReviewRowViewModel* /*row*/,
                                                      ConditionField field,
                                                      const QString& initial_value,
                                                      const QString& new_value,
                                                      const QString& initial_payee) {
  // No rule action sets a memo: a memo correction has no rule to offer.
  if (field == ConditionField::Memo) return;
  // The review is the parent, so an open offer goes with it. A new offer takes the place of the
  // one before.
  auto* suggestion = new RuleCreationSuggestionViewModel(initial_value, new_value, field,
                                                         rules_repo_, initial_payee, this);
  connect(suggestion, &RuleCreationSuggestionViewModel::Saved, this,
          [this](QObject*) { StartAsync(OnSuggestionSavedAsync()); });
  connect(suggestion, &RuleCreationSuggestionViewModel::Dismissed, this,
          [this, suggestion](QObject*) {
            // A replaced offer lives on until the event loop deletes it and may still report its
            // dismissal, which must not close the newer offer.
            if (rule_suggestion_ == suggestion) SetRuleSuggestion(nullptr);
          });
  SetRuleSuggestion(suggestion);
}

void ImportReviewViewModel::SetRuleSuggestion(RuleCreationSuggestionViewModel* suggestion) {
  if (rule_suggestion_ == suggestion) return;
  OnPropertyChanging(QStringLiteral("RuleSuggestion"));
  // Exchanged before the announcements, so that bindings read the new offer. The old one is
  // deleted later and not at once, since this can run inside one of its own signals.
  RuleCreationSuggestionViewModel* old = std::exchange(rule_suggestion_, suggestion);
  OnPropertyChanged(QStringLiteral("HasRuleSuggestion"));
  OnPropertyChanged(QStringLiteral("RuleSuggestion"));
  // A replaced offer is forgotten once the view lets go of it.
  if (old) old->deleteLater();
}

QCoro::Task<> ImportReviewViewModel::OnSuggestionSavedAsync() {
  SetRuleSuggestion(nullptr);
  if (bus_) {
    const RulesChangedEvent changed;
    QCoro::Task<> publish = WhileAlive(bus_->PublishCore(changed));
    co_await std::move(publish);
  }
  // The review listens for the event itself, but loading here makes the new rule show even when
  // there is no bus.
  if (!apply_rules_) co_return;
  QCoro::Task<> load = LoadRulesAsync();
  co_await std::move(load);
  if (apply_rules_) ApplyRulesToAllRows();
}

QCoro::Task<> ImportReviewViewModel::EditRulesAsync() {
  if (!bus_) co_return;
  const NavigateToRules command;
  QCoro::Task<> send = WhileAlive(bus_->SendAsync(command));
  co_await std::move(send);
}

// ---- raw data ----

QString ImportReviewViewModel::RawDataFileName(const RawDataTab& tab, const QDateTime& utc) {
  return ImportReviewRawData::FileName(tab, utc);
}

QCoro::Task<> ImportReviewViewModel::SaveRawDataAsync() {
  if (!raw_data_.Selected() || !file_system_) co_return;
  // Copied before the wait, so choosing another tab during the write changes neither the name nor
  // the content being saved.
  const RawDataTab tab = *raw_data_.Selected();
  const QString name = RawDataFileName(tab, clock_->UtcNow().ToQDateTime());
  // A failed write leaves the command with its exception, for the application's error handler.
  QCoro::Task<QString> save = WhileAlive(file_system_->SaveFileToDeviceAsync(name, tab.Content));
  const QString path = co_await std::move(save);
  // Reached only after the write has succeeded, so the message never names a file that failed to
  // save.
  raw_data_.SetSaveMessage(QStringLiteral("Saved to ") + path);
}

// ---- properties ----

void ImportReviewViewModel::SetBackCallback(BackCallbackType callback) {
  back_callback_ = std::move(callback);
  // On the first account GoBack can act only through this callback, so setting or clearing it may
  // change whether going back is possible.
  OnPropertyChanged(QStringLiteral("CanGoBack"));
}

void ImportReviewViewModel::SetSelectedPeriod(ReviewPeriod period) {
  if (selected_period_ == period) return;
  OnPropertyChanging(QStringLiteral("SelectedPeriod"));
  selected_period_ = period;
  // Runs before the period is announced, so for a small list the new groups are already in place
  // when the view hears of it.
  Recalculate();
  OnPropertyChanged(QStringLiteral("SelectedPeriod"));
}

void ImportReviewViewModel::SetFuzzyMatchDays(int days) {
  if (fuzzy_match_days_ == days) return;
  OnPropertyChanging(QStringLiteral("FuzzyMatchDays"));
  fuzzy_match_days_ = days;
  OnPropertyChanged(QStringLiteral("FuzzyMatchDaysLabel"));
  // The shown account is reconciled afresh; accounts in the cache keep their rows.
  if (!accounts_.empty()) {
    // Without this, LoadAccount would show the old rows from the cache. New models are made, so
    // choices and edits in the shown account start over.
    row_cache_.remove(current_index_);
    LoadAccount(current_index_);
  }
  OnPropertyChanged(QStringLiteral("FuzzyMatchDays"));
}

QString ImportReviewViewModel::FuzzyMatchDaysLabel() const {
  if (fuzzy_match_days_ == 1) return QStringLiteral("1 day");
  return QString::number(fuzzy_match_days_) + QStringLiteral(" days");
}

void ImportReviewViewModel::SetErrorMessage(const QString& message) {
  SetProperty(error_message_, message, QStringLiteral("ErrorMessage"));
}

void ImportReviewViewModel::SetWarningMessage(const QString& message) {
  SetProperty(warning_message_, message, QStringLiteral("WarningMessage"));
}

void ImportReviewViewModel::SetAccountPath(const QString& path) {
  // This also ends the round trip of a path the user enters: ChangeAccount reloads the account,
  // LoadAccount sets the same path again, and the call stops here.
  if (account_path_ == path) return;
  OnPropertyChanging(QStringLiteral("AccountPath"));
  account_path_ = path;
  if (!is_loading_account_) OnAccountPathChanged(path);
  OnPropertyChanged(QStringLiteral("AccountPath"));
}

void ImportReviewViewModel::SetIsNewAccount(bool value) {
  SetProperty(is_new_account_, value, QStringLiteral("IsNewAccount"));
}

void ImportReviewViewModel::SetHasRunningBalance(bool value) {
  if (has_running_balance_ == value) return;
  OnPropertyChanging(QStringLiteral("HasRunningBalance"));
  has_running_balance_ = value;
  // The widths and headers depend on the flag, so each is announced with it; one left out would
  // keep its old value on the screen.
  OnPropertyChanged(QStringLiteral("BankAmountColumnWidth"));
  OnPropertyChanged(QStringLiteral("BankBalanceColumnWidth"));
  OnPropertyChanged(QStringLiteral("DiffColumnWidth"));
  OnPropertyChanged(QStringLiteral("AmountColumnHeader"));
  OnPropertyChanged(QStringLiteral("BalanceColumnHeader"));
  OnPropertyChanged(QStringLiteral("HasRunningBalance"));
}

void ImportReviewViewModel::SetIsBalanceInferred(bool value) {
  SetProperty(is_balance_inferred_, value, QStringLiteral("IsBalanceInferred"));
}

void ImportReviewViewModel::SetNextButtonText(const QString& text) {
  SetProperty(next_button_text_, text, QStringLiteral("NextButtonText"));
}

void ImportReviewViewModel::SetIsCancelArmed(bool armed) {
  SetProperty(is_cancel_armed_, armed, QStringLiteral("IsCancelArmed"));
}

void ImportReviewViewModel::SetMatchTransfers(bool match) {
  if (match_transfers_ == match) return;
  OnPropertyChanging(QStringLiteral("MatchTransfers"));
  // Read only when the import is applied, so switching it needs no new reconciliation or
  // calculation.
  match_transfers_ = match;
  OnPropertyChanged(QStringLiteral("MatchTransfersTooltip"));
  OnPropertyChanged(QStringLiteral("MatchTransfers"));
}

QString ImportReviewViewModel::MatchTransfersTooltip() const {
  return match_transfers_
             ? QStringLiteral("Uncheck to stop identifying transfers and credit card payments.")
             : QStringLiteral("Check to identify transfers and credit card payments.");
}

QStringList ImportReviewViewModel::AvailableAccountNames() const {
  return ImportReviewAccountNames::Importable(journal_accounts_);
}

bool ImportReviewViewModel::IsAllAccepted() const {
  const std::vector<ImportReviewRowViewModel*> rows = rows_.Typed();
  // Matched rows count as accepted because they offer no choice, and a list without rows gives
  // true.
  return std::all_of(rows.begin(), rows.end(), [](const ImportReviewRowViewModel* row) {
    return row->IsMatched() || row->Choice() == ResolveChoice::Bank;
  });
}

void ImportReviewViewModel::SetIsAllAccepted(bool accepted) {
  if (accepted) {
    AcceptAll();
  } else {
    RejectAll();
  }
  // Announced even if no row changed. If all rows are matched, unchecking the box changes nothing,
  // and the announcement lets it return to checked.
  OnPropertyChanged(QStringLiteral("IsAllAccepted"));
}

// ---- commands ----

Command* ImportReviewViewModel::SetPeriodCommand() {
  return EnsureCommand(set_period_command_, [this](const QVariant& period) {
    // The period arrives as its number; a variant that cannot be read as a number becomes 0.
    SetSelectedPeriod(static_cast<ReviewPeriod>(period.toInt()));
  });
}

Command* ImportReviewViewModel::NextOrApplyCommand() {
  return EnsureAsyncCommand(next_or_apply_command_, [this] { return NextOrApplyAsync(); });
}

Command* ImportReviewViewModel::GoBackCommand() {
  return EnsureCommand(go_back_command_, [this] { GoBack(); });
}

Command* ImportReviewViewModel::CancelCommand() {
  return EnsureCommand(cancel_command_, [this] { Cancel(); });
}

Command* ImportReviewViewModel::SetResolveCommand() {
  return EnsureCommand(set_resolve_command_, [this](const QVariant& row) {
    // An argument that is not a review row becomes null in the cast, and SetResolve ignores null.
    SetResolve(qobject_cast<ImportReviewRowViewModel*>(row.value<QObject*>()));
  });
}

Command* ImportReviewViewModel::IncreaseFuzzyDaysCommand() {
  return EnsureCommand(increase_fuzzy_days_command_, [this] { IncreaseFuzzyDays(); });
}

Command* ImportReviewViewModel::DecreaseFuzzyDaysCommand() {
  return EnsureCommand(decrease_fuzzy_days_command_, [this] { DecreaseFuzzyDays(); });
}

Command* ImportReviewViewModel::ToggleRawDataCommand() {
  return EnsureCommand(toggle_raw_data_command_, [this] { raw_data_.Toggle(); });
}

Command* ImportReviewViewModel::SelectRawDataTabCommand() {
  // The index is passed on unconverted, because SelectAt decides what counts as a position.
  return EnsureCommand(select_raw_data_tab_command_,
                       [this](const QVariant& index) { raw_data_.SelectAt(index); });
}

Command* ImportReviewViewModel::SaveRawDataCommand() {
  return EnsureAsyncCommand(save_raw_data_command_, [this] { return SaveRawDataAsync(); });
}

Command* ImportReviewViewModel::EditRulesCommand() {
  return EnsureAsyncCommand(edit_rules_command_, [this] { return EditRulesAsync(); });
}

Command* ImportReviewViewModel::ToggleApplyRulesCommand() {
  // Takes no value from the view: each run flips the state the review holds at that moment.
  return EnsureAsyncCommand(toggle_apply_rules_command_,
                            [this] { return ToggleApplyRulesAsync(); });
}

}  // namespace quintavel
