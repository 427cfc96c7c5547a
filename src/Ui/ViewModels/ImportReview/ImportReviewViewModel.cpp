#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

#include <qcoro/qcorofuture.h>

#include <QCollator>
#include <QFuture>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Application/Contracts/IAccountRepo.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Domain/ImportReview/FilterWindow.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ValueObjects/CategoryPath.h"

namespace quintavel {
namespace {

const QDate kMinDate(1, 1, 1);

template <class T>
QCoro::Task<T> RunOnPool(std::function<T()> work) {
  QFuture<T> future = QtConcurrent::run(std::move(work));
  co_return co_await future;
}

QCollator CultureCollator() { return QCollator(QLocale()); }

// The bank's running balance counts on rows that carry a settled bank row; journal-only rows and
// pending bank rows have none to give.
bool CountsForRunningBalance(const ReviewRow& row) {
  return row.Classification != RecordMergeType::OursOnly && row.BankRecord &&
         !row.BankRecord->IsPending.value_or(false);
}

}  // namespace

ImportReviewViewModel::ImportReviewViewModel(
    std::vector<AccountReviewData> accounts, std::shared_ptr<RecordRepo> record_repo,
    std::shared_ptr<IAccountRepo> account_repo, std::shared_ptr<IBus> bus,
    std::shared_ptr<ICurrencyFormatter> currency_formatter, std::shared_ptr<RulesRepo> rules_repo,
    std::shared_ptr<SyncConfigRepo> sync_config_repo, std::shared_ptr<IFileSystem> file_system,
    QObject* parent)
    : ViewModelBase(parent),
      record_repo_(std::move(record_repo)),
      account_repo_(std::move(account_repo)),
      bus_(std::move(bus)),
      currency_formatter_(std::move(currency_formatter)),
      rules_repo_(std::move(rules_repo)),
      sync_config_repo_(std::move(sync_config_repo)),
      file_system_(std::move(file_system)),
      accounts_(std::move(accounts)) {
  rows_.setParent(this);
  groups_.setParent(this);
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
  rules_changed_.Dispose();
  DetachRowHandlers();
}

QString ImportReviewViewModel::EnsureCategoryPrefix(const std::optional<QString>& text) {
  const QString value = text.value_or(QString());
  if (value.trimmed().isEmpty()) return QStringLiteral("Expenses:") + value;
  return CategoryPath::For(value, false, false).ToString();
}

// ---- the walk ----

void ImportReviewViewModel::LoadAccount(int index) {
  if (index < 0 || index >= static_cast<int>(accounts_.size())) {
    throw ArgumentOutOfRangeException(QStringLiteral("No account at index %1").arg(index));
  }
  SaveCollapseState();
  DetachRowHandlers();
  const std::vector<ImportReviewRowViewModel*> old_models = rows_.Typed();
  if (!old_models.empty() && index != current_index_) {
    row_cache_.insert(current_index_, CacheEntry{review_rows_, old_models});
  }
  current_index_ = index;
  // A reconciliation still running for an earlier load is not shown.
  const int generation = ++load_generation_;
  reconciling_ = false;
  UpdateBusy();
  const AccountReviewData& data = accounts_[static_cast<std::size_t>(index)];
  loaded_account_path_ = data.AccountPath;
  current_starting_balance_ = data.StartingBalance;
  is_loading_account_ = true;
  SetAccountPath(data.AccountPath);
  is_loading_account_ = false;
  UpdateIsNewAccount();
  SetProperty(current_account_number_, index + 1, QStringLiteral("CurrentAccountNumber"));
  OnPropertyChanged(QStringLiteral("CanGoBack"));

  if (const auto cached = row_cache_.constFind(index); cached != row_cache_.constEnd()) {
    const CacheEntry entry = *cached;
    for (ImportReviewRowViewModel* row : entry.Models) AttachRowHandler(row);
    ShowRowModels(entry.ReviewRows, entry.Models);
    DeleteUnusedModels(old_models);
    Recalculate();
    return;
  }
  if (data.PreReconciledRows && *data.PreReconciledRows) {
    ShowReconciled(index, Reconciled{*data.PreReconciledRows, data.StartingBalance, {}});
    DeleteUnusedModels(old_models);
    return;
  }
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
  StartAsync(ReconcileInBackgroundAsync(index, generation));
}

ImportReviewViewModel::Reconciled ImportReviewViewModel::Reconcile(const AccountReviewData& data,
                                                                   int fuzzy_match_days) {
  Reconciled reconciled;
  reconciled.StartingBalance = data.StartingBalance;
  try {
    ReviewResult result =
        ImportReconciler::Reconcile(*data.BankRecords, *data.OurRecords, data.AccountPath,
                                    data.FilterStartDate, data.FilterEndDate, fuzzy_match_days);
    if (data.FilterStartDate) {
      // A bank row before the selected range (paired by its import tag) moves the balance's day.
      QDate earliest = *data.FilterStartDate;
      for (const ReviewRow& row : result.Rows) {
        if (row.BankRecord && row.BankRecord->Date < earliest) earliest = row.BankRecord->Date;
      }
      if (earliest < *data.FilterStartDate) {
        reconciled.StartingBalance = ImportReviewCalculator::ComputeStartingBalance(
            data.RecordsForBalance(), data.AccountPath, earliest);
      }
    }
    reconciled.Rows = std::make_shared<const std::vector<ReviewRow>>(std::move(result.Rows));
  } catch (const std::exception& error) {
    reconciled.Error = ExceptionMessage(error);
    reconciled.Rows = std::make_shared<const std::vector<ReviewRow>>();
  }
  return reconciled;
}

QCoro::Task<> ImportReviewViewModel::ReconcileInBackgroundAsync(int index, int generation) {
  reconciling_ = true;
  UpdateBusy();
  const AccountReviewData data = accounts_[static_cast<std::size_t>(index)];
  const int days = fuzzy_match_days_;
  std::function<Reconciled()> work = [data, days] { return Reconcile(data, days); };
  QCoro::Task<Reconciled> task = WhileAlive(RunOnPool(std::move(work)));
  Reconciled reconciled = co_await std::move(task);
  if (generation != load_generation_) co_return;  // a newer load is showing (or reconciling)
  reconciling_ = false;
  UpdateBusy();
  const std::vector<ImportReviewRowViewModel*> old_models = rows_.Typed();
  ShowReconciled(index, std::move(reconciled));
  DeleteUnusedModels(old_models);
}

void ImportReviewViewModel::ShowReconciled(int index, Reconciled reconciled) {
  if (reconciled.Error) SetErrorMessage(*reconciled.Error);
  const AccountReviewData& data = accounts_[static_cast<std::size_t>(index)];
  current_starting_balance_ = reconciled.StartingBalance;
  const FilterWindow window{data.FilterStartDate, data.FilterEndDate};
  std::vector<ImportReviewRowViewModel*> models;
  models.reserve(reconciled.Rows->size());
  for (std::size_t i = 0; i < reconciled.Rows->size(); ++i) {
    auto* row =
        new ImportReviewRowViewModel((*reconciled.Rows)[i], static_cast<int>(i), window, this);
    AttachRowHandler(row);
    models.push_back(row);
  }
  ShowRowModels(std::move(reconciled.Rows), std::move(models));
  Recalculate();
}

void ImportReviewViewModel::ShowRowModels(SharedRows review_rows,
                                          std::vector<ImportReviewRowViewModel*> models) {
  // The periods of other rows go at once rather than when the new ones are worked out.
  SaveCollapseState();
  groups_.Clear();
  review_rows_ = std::move(review_rows);
  rows_.Reset(std::move(models));
  SetProperty(is_empty_, rows_.IsEmpty(), QStringLiteral("IsEmpty"));
}

void ImportReviewViewModel::DeleteUnusedModels(
    const std::vector<ImportReviewRowViewModel*>& old_models) {
  if (old_models.empty()) return;
  std::unordered_set<const QObject*> kept(rows_.Items().begin(), rows_.Items().end());
  for (const CacheEntry& entry : row_cache_) kept.insert(entry.Models.begin(), entry.Models.end());
  for (ImportReviewRowViewModel* row : old_models) {
    if (!kept.contains(row)) row->deleteLater();
  }
}

void ImportReviewViewModel::Recalculate() {
  if (in_bulk_change_) return;
  ++calc_generation_;
  if (review_rows_->empty() || !UsesBackground(review_rows_->size())) {
    ImportReviewCalculator::Choices choices;
    for (const ImportReviewRowViewModel* row : rows_.Typed()) {
      if (!row->IsMatched()) choices.insert(row->Index(), row->Choice());
    }
    ShowCalculation(Calculate(review_rows_, current_starting_balance_, choices,
                              loaded_account_path_, selected_period_));
    return;
  }
  calc_pending_ = true;
  if (calc_running_) return;
  calc_running_ = true;
  UpdateBusy();
  StartAsync(RecalculateInBackgroundAsync());
}

QCoro::Task<> ImportReviewViewModel::RecalculateInBackgroundAsync() {
  while (calc_pending_) {
    calc_pending_ = false;
    const int generation = calc_generation_;
    ImportReviewCalculator::Choices choices;
    for (const ImportReviewRowViewModel* row : rows_.Typed()) {
      if (!row->IsMatched()) choices.insert(row->Index(), row->Choice());
    }
    const SharedRows rows = review_rows_;
    const Decimal start = current_starting_balance_;
    const QString account = loaded_account_path_;
    const ReviewPeriod period = selected_period_;
    std::function<Calculated()> work = [rows, start, choices, account, period] {
      return Calculate(rows, start, choices, account, period);
    };
    QCoro::Task<Calculated> task = WhileAlive(RunOnPool(std::move(work)));
    const Calculated calculated = co_await std::move(task);
    // A newer recalculation (here or on the UI thread) shows instead.
    if (generation == calc_generation_) ShowCalculation(calculated);
  }
  calc_running_ = false;
  UpdateBusy();
}

ImportReviewViewModel::Calculated ImportReviewViewModel::Calculate(
    const SharedRows& rows, Decimal starting_balance,
    const ImportReviewCalculator::Choices& choices, const QString& account, ReviewPeriod period) {
  Calculated calculated;
  calculated.Balances =
      ImportReviewCalculator::ComputeWithContext(*rows, starting_balance, choices, account);
  calculated.Groups = ImportReviewCalculator::GroupByPeriod(*rows, calculated.Balances, period);
  return calculated;
}

void ImportReviewViewModel::ShowCalculation(const Calculated& calculated) {
  const std::vector<BalancedRow>& balanced = calculated.Balances.Balanced;
  const std::vector<ImportReviewRowViewModel*> models = rows_.Typed();
  const std::size_t count = std::min(balanced.size(), models.size());
  for (std::size_t i = 0; i < count; ++i) {
    ImportReviewRowViewModel* row = models[i];
    const BalancedRow& line = balanced[i];
    row->SetBankAmount(line.BankAmount);
    row->SetBankBalance(line.BankBalance);
    row->SetOurBalance(line.OurBalance);
    row->SetDiff(line.BankBalance - line.OurBalance);
    row->SetResolvedOurAmount(line.ResolvedOurAmount);
  }

  bool any_counting = false;
  bool all_given = true;
  for (const ReviewRow& row : *review_rows_) {
    if (!CountsForRunningBalance(row)) continue;
    any_counting = true;
    if (!row.BankRecord->RunningBalance) all_given = false;
  }
  SetIsBalanceInferred(!(any_counting && all_given));
  SetHasRunningBalance(!is_balance_inferred_);

  ShowGroups(calculated.Groups);

  int matched = 0;
  int added = 0;
  int conflicts = 0;
  int updated = 0;
  for (const ImportReviewRowViewModel* row : models) {
    switch (row->Classification()) {
      case RecordMergeType::Matched:
        ++matched;
        break;
      case RecordMergeType::BankOnly:
        ++added;
        break;
      case RecordMergeType::Conflict:
      case RecordMergeType::OursOnly:
        ++conflicts;
        break;
      case RecordMergeType::StatusChanged:
        ++updated;
        break;
    }
  }
  SetProperty(matched_count_, matched, QStringLiteral("MatchedCount"));
  SetProperty(new_count_, added, QStringLiteral("NewCount"));
  SetProperty(conflict_count_, conflicts, QStringLiteral("ConflictCount"));
  SetProperty(status_changed_count_, updated, QStringLiteral("StatusChangedCount"));

  const Decimal final_diff = balanced.empty() ? Decimal::Zero : balanced.back().Diff();
  SetProperty(final_diff_, final_diff, QStringLiteral("FinalDiff"));
  SetProperty(has_discrepancy_, has_running_balance_ && !final_diff_.IsZero(),
              QStringLiteral("HasDiscrepancy"));
  OnPropertyChanged(QStringLiteral("IsAllAccepted"));
  SetNextButtonText(current_index_ < static_cast<int>(accounts_.size()) - 1
                        ? QStringLiteral("Next Account ▶")
                        : QStringLiteral("Apply"));
}

void ImportReviewViewModel::ShowGroups(const std::vector<ReviewGroup>& groups) {
  SaveCollapseState();
  QHash<QString, ReviewPeriodViewModel*> shown;
  for (ReviewPeriodViewModel* period : groups_.Typed()) shown.insert(period->Label(), period);

  // The groups cut the rows into consecutive runs, in order.
  const std::vector<ImportReviewRowViewModel*> models = rows_.Typed();
  std::vector<ReviewPeriodViewModel*> next;
  next.reserve(groups.size());
  std::size_t offset = 0;
  for (const ReviewGroup& group : groups) {
    const std::size_t first = std::min(offset, models.size());
    const std::size_t last = std::min(offset + group.Rows.size(), models.size());
    offset += group.Rows.size();
    std::vector<ImportReviewRowViewModel*> slice(models.begin() + static_cast<long>(first),
                                                 models.begin() + static_cast<long>(last));
    ReviewPeriodViewModel* period = shown.value(group.Label);
    if (period && period->Shows(group, slice)) {
      shown.remove(group.Label);
      period->Refresh(group);
    } else {
      period = new ReviewPeriodViewModel(group, std::move(slice));
      if (const auto stored = collapse_states_.constFind(group.Label);
          stored != collapse_states_.constEnd()) {
        period->SetIsCollapsed(*stored);
      }
    }
    period->SetHasRunningBalance(has_running_balance_);
    next.push_back(period);
  }

  // Move the list to `next` with the fewest changes, so kept periods keep their delegates.
  const std::unordered_set<const QObject*> wanted(next.begin(), next.end());
  for (int i = groups_.rowCount() - 1; i >= 0; --i) {
    if (!wanted.contains(groups_.At(i))) groups_.RemoveAt(i);
  }
  for (int i = 0; i < static_cast<int>(next.size()); ++i) {
    if (i < groups_.rowCount() && groups_.At(i) == next[static_cast<std::size_t>(i)]) continue;
    const int at = groups_.IndexOf(next[static_cast<std::size_t>(i)]);
    if (at >= 0) {
      groups_.Move(at, i);
    } else {
      groups_.Insert(i, next[static_cast<std::size_t>(i)]);
    }
  }
}

void ImportReviewViewModel::UpdateBusy() {
  SetProperty(is_busy_, reconciling_ || calc_running_, QStringLiteral("IsBusy"));
}

QCoro::Task<> ImportReviewViewModel::NextOrApplyAsync() {
  if (current_index_ < static_cast<int>(accounts_.size()) - 1) {
    LoadAccount(current_index_ + 1);
    co_return;
  }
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
  in_bulk_change_ = true;
  try {
    for (ImportReviewRowViewModel* row : rows_.Typed()) {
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
  if (fuzzy_match_days_ < 14) SetFuzzyMatchDays(fuzzy_match_days_ + 1);
}

void ImportReviewViewModel::DecreaseFuzzyDays() {
  if (fuzzy_match_days_ > 1) SetFuzzyMatchDays(fuzzy_match_days_ - 1);
}

void ImportReviewViewModel::OnAccountPathChanged(const QString& path) {
  UpdateIsNewAccount();
  if (path.trimmed().isEmpty()) return;
  ChangeAccount(path);
}

void ImportReviewViewModel::ChangeAccount(const QString& path) {
  if (path.trimmed().isEmpty() || path == loaded_account_path_) return;
  if (accounts_.empty()) return;
  try {
    const auto index = static_cast<std::size_t>(current_index_);
    AccountReviewData data = accounts_[index];
    QDate date = kMinDate;
    if (!data.BankRecords->empty()) {
      date = data.BankRecords->front().Date;
      for (const BankRecord& row : *data.BankRecords) date = std::min(date, row.Date);
    }
    data.StartingBalance =
        ImportReviewCalculator::ComputeStartingBalance(data.RecordsForBalance(), path, date);
    data.AccountPath = path;
    accounts_[index] = std::move(data);
    loaded_account_path_ = path;
    row_cache_.remove(current_index_);
    LoadAccount(current_index_);
  } catch (const std::exception& error) {
    SetErrorMessage(ExceptionMessage(error));
  }
}

void ImportReviewViewModel::UpdateIsNewAccount() {
  bool is_new = false;
  if (!journal_accounts_.empty() && !account_path_.trimmed().isEmpty()) {
    is_new = std::none_of(
        journal_accounts_.begin(), journal_accounts_.end(), [this](const Account& account) {
          return account.Path.ToString().compare(account_path_, Qt::CaseInsensitive) == 0;
        });
  }
  SetIsNewAccount(is_new);
}

QCoro::Task<> ImportReviewViewModel::LoadAccountNamesAsync() {
  if (!account_repo_) co_return;
  std::shared_ptr<const std::vector<Account>> accounts;
  try {
    QCoro::Task<std::shared_ptr<const std::vector<Account>>> task =
        WhileAlive(account_repo_->GetAllAsync(LifetimeToken()));
    accounts = co_await std::move(task);
  } catch (const OperationCancelledException&) {
    throw;
  } catch (const std::exception&) {
    co_return;  // the lists stay empty
  }
  if (!accounts) co_return;
  journal_accounts_ = *accounts;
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
  } catch (const OperationCancelledException&) {
    throw;
  } catch (const std::exception&) {
    co_return;
  }
  QStringList names;
  QSet<QString> seen;
  for (const Account& account : categories) {
    QString name = account.Path.DisplayName();
    if (seen.contains(name)) continue;
    seen.insert(name);
    names.append(std::move(name));
  }
  const QCollator collator = CultureCollator();
  std::sort(names.begin(), names.end(), collator);
  SetProperty(available_category_names_, names, QStringLiteral("AvailableCategoryNames"));
}

void ImportReviewViewModel::SaveCollapseState() {
  for (const ReviewPeriodViewModel* period : groups_.Typed()) {
    collapse_states_.insert(period->Label(), period->IsCollapsed());
  }
}

void ImportReviewViewModel::AttachRowHandler(ImportReviewRowViewModel* row) {
  connect(row, &ViewModelBase::PropertyChanged, this,
          [this](const QString& name) { OnRowPropertyChanged(name); });
}

void ImportReviewViewModel::DetachRowHandlers() {
  for (ImportReviewRowViewModel* row : rows_.Typed()) {
    disconnect(row, &ViewModelBase::PropertyChanged, this, nullptr);
  }
}

void ImportReviewViewModel::OnRowPropertyChanged(const QString& name) {
  if (name == QLatin1String("Choice") || name == QLatin1String("EditableAmount")) Recalculate();
}

QCoro::Task<> ImportReviewViewModel::RefreshRulesAsync() {
  // The rules preview runs only while the user has rules applied.
  if (!apply_rules_) co_return;
}

// ---- properties ----

void ImportReviewViewModel::SetBackCallback(BackCallbackType callback) {
  back_callback_ = std::move(callback);
  OnPropertyChanged(QStringLiteral("CanGoBack"));
}

void ImportReviewViewModel::SetSelectedPeriod(ReviewPeriod period) {
  if (selected_period_ == period) return;
  OnPropertyChanging(QStringLiteral("SelectedPeriod"));
  selected_period_ = period;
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
  QStringList names;
  for (const Account& account : journal_accounts_) {
    const AccountType type = account.Type();
    // A declared credit card is a liability too, and bank files of cards are imported.
    if (type == AccountType::Asset() || type == AccountType::Liability() ||
        type == AccountType::CreditCard()) {
      names.append(account.Path.ToString());
    }
  }
  const QCollator collator = CultureCollator();
  std::sort(names.begin(), names.end(), collator);
  return names;
}

bool ImportReviewViewModel::IsAllAccepted() const {
  const std::vector<ImportReviewRowViewModel*> rows = rows_.Typed();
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
  OnPropertyChanged(QStringLiteral("IsAllAccepted"));
}

// ---- commands ----

Command* ImportReviewViewModel::SetPeriodCommand() {
  return EnsureCommand(set_period_command_, [this](const QVariant& period) {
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
    SetResolve(qobject_cast<ImportReviewRowViewModel*>(row.value<QObject*>()));
  });
}

Command* ImportReviewViewModel::IncreaseFuzzyDaysCommand() {
  return EnsureCommand(increase_fuzzy_days_command_, [this] { IncreaseFuzzyDays(); });
}

Command* ImportReviewViewModel::DecreaseFuzzyDaysCommand() {
  return EnsureCommand(decrease_fuzzy_days_command_, [this] { DecreaseFuzzyDays(); });
}

// ---- stand-ins for the page ----

void ImportReviewViewModel::ToggleRawData() {
  if (is_raw_data_visible_) {
    SetProperty(is_raw_data_visible_, false, QStringLiteral("IsRawDataVisible"));
    return;
  }
  if (selected_raw_data_tab_.isEmpty() && !raw_data_tabs_.empty()) SelectRawDataTab(0);
  SetProperty(is_raw_data_visible_, true, QStringLiteral("IsRawDataVisible"));
}

void ImportReviewViewModel::SelectRawDataTab(int index) {
  if (index < 0 || index >= static_cast<int>(raw_data_tabs_.size())) return;
  const RawDataTab& tab = raw_data_tabs_[static_cast<std::size_t>(index)];
  SetProperty(selected_raw_data_tab_, tab.Name, QStringLiteral("SelectedRawDataTab"));
  SetProperty(raw_data_text_, tab.Content, QStringLiteral("RawDataText"));
}

void ImportReviewViewModel::SetRuleSuggestion(QObject* suggestion) {
  if (rule_suggestion_ == suggestion) return;
  rule_suggestion_ = suggestion;
  OnPropertyChanged(QStringLiteral("HasRuleSuggestion"));
  OnPropertyChanged(QStringLiteral("RuleSuggestion"));
}

Command* ImportReviewViewModel::ToggleRawDataCommand() {
  return EnsureCommand(toggle_raw_data_command_, [this] { ToggleRawData(); });
}

Command* ImportReviewViewModel::SelectRawDataTabCommand() {
  return EnsureCommand(select_raw_data_tab_command_,
                       [this](const QVariant& index) { SelectRawDataTab(index.toInt()); });
}

Command* ImportReviewViewModel::SaveRawDataCommand() {
  return EnsureCommand(save_raw_data_command_, [] {});
}

Command* ImportReviewViewModel::EditRulesCommand() {
  return EnsureCommand(edit_rules_command_, [] {});
}

Command* ImportReviewViewModel::ToggleApplyRulesCommand() {
  return EnsureCommand(toggle_apply_rules_command_, [] {});
}

}  // namespace quintavel
