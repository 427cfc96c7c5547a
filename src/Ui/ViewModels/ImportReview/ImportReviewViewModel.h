#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Services/ImportReviewJournal.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Common/Clock.h"
#include "Common/Decimal.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/AutomationRule.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ImportReviewCalculator.h"
#include "Domain/ImportReview/RawDataTab.h"
#include "Domain/ImportReview/ReviewGroup.h"
#include "Domain/ImportReview/ReviewRow.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewRawData.h"
#include "Ui/ViewModels/ImportReview/ImportReviewRowViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewServices.h"
#include "Ui/ViewModels/ImportReview/ReviewPeriodList.h"
#include "Ui/ViewModels/ImportReview/ReviewPeriodViewModel.h"
#include "Ui/ViewModels/ImportReview/RuleCreationSuggestionViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IAccountRepo;
class ICurrencyFormatter;
class IFileSystem;
class IRecordRepo;
class IRulesRepo;
class IJournalConfigService;

// The review every import into the open journal ends in. The importer hands it one
// AccountReviewData per account; the review shows one account at a time: it reconciles the bank
// rows with the journal's records of the account, lets the user choose per row between the
// bank's side and the journal's, keeps the balances, periods and counters up to date with the
// choices, and walks the accounts with Next and Back, keeping each visited account's rows (and so
// its choices and edits). Next on the last account awaits the importer's ApplyCallback.
//
// Large accounts are reconciled and recalculated on the thread pool while IsBusy is set; the
// results are taken on the UI thread, and only the latest request's. A bulk change of choices
// recalculates once. Periods that keep their rows keep their objects across recalculations, so
// a toggled choice does not make the view rebuild every period.
class ImportReviewViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by an importer")
  Q_PROPERTY(quintavel::ObjectListModel* rows READ RowsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* groups READ GroupsModel CONSTANT FINAL)
  Q_PROPERTY(int selectedPeriod READ SelectedPeriodValue WRITE SetSelectedPeriodValue NOTIFY
                 selectedPeriodChanged FINAL)
  Q_PROPERTY(int fuzzyMatchDays READ FuzzyMatchDays WRITE SetFuzzyMatchDays NOTIFY
                 fuzzyMatchDaysChanged FINAL)
  Q_PROPERTY(
      QString fuzzyMatchDaysLabel READ FuzzyMatchDaysLabel NOTIFY fuzzyMatchDaysLabelChanged FINAL)
  Q_PROPERTY(bool isApplying READ IsApplying NOTIFY isApplyingChanged FINAL)
  Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged FINAL)
  Q_PROPERTY(
      QString errorMessage READ ErrorMessage WRITE SetErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString warningMessage READ WarningMessage WRITE SetWarningMessage NOTIFY
                 warningMessageChanged FINAL)
  Q_PROPERTY(
      QString accountPath READ AccountPath WRITE SetAccountPath NOTIFY accountPathChanged FINAL)
  Q_PROPERTY(bool isNewAccount READ IsNewAccount NOTIFY isNewAccountChanged FINAL)
  Q_PROPERTY(
      int currentAccountNumber READ CurrentAccountNumber NOTIFY currentAccountNumberChanged FINAL)
  Q_PROPERTY(int totalAccounts READ TotalAccounts NOTIFY totalAccountsChanged FINAL)
  Q_PROPERTY(QString nextButtonText READ NextButtonText NOTIFY nextButtonTextChanged FINAL)
  Q_PROPERTY(QVariant finalDiff READ FinalDiffValue NOTIFY finalDiffChanged FINAL)
  Q_PROPERTY(bool hasDiscrepancy READ HasDiscrepancy NOTIFY hasDiscrepancyChanged FINAL)
  Q_PROPERTY(bool hasRunningBalance READ HasRunningBalance NOTIFY hasRunningBalanceChanged FINAL)
  Q_PROPERTY(bool isBalanceInferred READ IsBalanceInferred NOTIFY isBalanceInferredChanged FINAL)
  Q_PROPERTY(bool isCancelArmed READ IsCancelArmed WRITE SetIsCancelArmed NOTIFY
                 isCancelArmedChanged FINAL)
  Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY isEmptyChanged FINAL)
  Q_PROPERTY(bool applyRules READ ApplyRules NOTIFY applyRulesChanged FINAL)
  Q_PROPERTY(bool matchTransfers READ MatchTransfers WRITE SetMatchTransfers NOTIFY
                 matchTransfersChanged FINAL)
  Q_PROPERTY(QString matchTransfersTooltip READ MatchTransfersTooltip NOTIFY
                 matchTransfersTooltipChanged FINAL)
  Q_PROPERTY(QStringList availableAccountNames READ AvailableAccountNames NOTIFY
                 availableAccountNamesChanged FINAL)
  Q_PROPERTY(QStringList availableCategoryNames READ AvailableCategoryNames NOTIFY
                 availableCategoryNamesChanged FINAL)
  Q_PROPERTY(int matchedCount READ MatchedCount NOTIFY matchedCountChanged FINAL)
  Q_PROPERTY(int newCount READ NewCount NOTIFY newCountChanged FINAL)
  Q_PROPERTY(int conflictCount READ ConflictCount NOTIFY conflictCountChanged FINAL)
  Q_PROPERTY(int statusChangedCount READ StatusChangedCount NOTIFY statusChangedCountChanged FINAL)
  Q_PROPERTY(bool canGoBack READ CanGoBack NOTIFY canGoBackChanged FINAL)
  Q_PROPERTY(bool isAllAccepted READ IsAllAccepted WRITE SetIsAllAccepted NOTIFY
                 isAllAcceptedChanged FINAL)
  Q_PROPERTY(int bankAmountColumnWidth READ BankAmountColumnWidth NOTIFY
                 bankAmountColumnWidthChanged FINAL)
  Q_PROPERTY(int bankBalanceColumnWidth READ BankBalanceColumnWidth NOTIFY
                 bankBalanceColumnWidthChanged FINAL)
  Q_PROPERTY(int diffColumnWidth READ DiffColumnWidth NOTIFY diffColumnWidthChanged FINAL)
  // One share of the width the other columns leave.
  Q_PROPERTY(QString categoryColumnWidth READ CategoryColumnWidth CONSTANT FINAL)
  Q_PROPERTY(
      QString amountColumnHeader READ AmountColumnHeader NOTIFY amountColumnHeaderChanged FINAL)
  Q_PROPERTY(
      QString balanceColumnHeader READ BalanceColumnHeader NOTIFY balanceColumnHeaderChanged FINAL)
  Q_PROPERTY(bool hasRawData READ HasRawData CONSTANT FINAL)
  Q_PROPERTY(QStringList rawDataTabNames READ RawDataTabNames CONSTANT FINAL)
  Q_PROPERTY(bool isRawDataVisible READ IsRawDataVisible NOTIFY isRawDataVisibleChanged FINAL)
  Q_PROPERTY(QString rawDataText READ RawDataText NOTIFY rawDataTextChanged FINAL)
  // The name of the selected tab; empty when none is.
  Q_PROPERTY(
      QString selectedRawDataTab READ SelectedRawDataTabName NOTIFY selectedRawDataTabChanged FINAL)
  Q_PROPERTY(
      QString rawDataSaveMessage READ RawDataSaveMessage NOTIFY rawDataSaveMessageChanged FINAL)
  Q_PROPERTY(quintavel::RuleCreationSuggestionViewModel* ruleSuggestion READ RuleSuggestion NOTIFY
                 ruleSuggestionChanged FINAL)
  Q_PROPERTY(bool hasRuleSuggestion READ HasRuleSuggestion NOTIFY hasRuleSuggestionChanged FINAL)
  Q_PROPERTY(quintavel::Command* toggleRawDataCommand READ ToggleRawDataCommand CONSTANT FINAL)
  // Parameter: the index of the tab in rawDataTabNames.
  Q_PROPERTY(
      quintavel::Command* selectRawDataTabCommand READ SelectRawDataTabCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* saveRawDataCommand READ SaveRawDataCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* editRulesCommand READ EditRulesCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* toggleApplyRulesCommand READ ToggleApplyRulesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* setPeriodCommand READ SetPeriodCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* nextOrApplyCommand READ NextOrApplyCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* goBackCommand READ GoBackCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelCommand READ CancelCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* setResolveCommand READ SetResolveCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* increaseFuzzyDaysCommand READ IncreaseFuzzyDaysCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* decreaseFuzzyDaysCommand READ DecreaseFuzzyDaysCommand CONSTANT FINAL)

 public:
  using ApplyCallbackType = std::function<QCoro::Task<>()>;
  using BackCallbackType = std::function<void()>;
  // What an importer writes with the rows, in the same journal operation.
  using ApplyBase = ImportReviewBase;
  using ApplyBaseFn = std::function<ApplyBase()>;

  // Reviews with fewer rows than this (bank rows plus offered journal records when reconciling)
  // are worked out on the UI thread at once.
  static constexpr int kDefaultBackgroundThreshold = 1000;

  ImportReviewViewModel(std::vector<AccountReviewData> accounts, ImportReviewServices services,
                        QObject* parent = nullptr);
  ~ImportReviewViewModel() override;

  // "Expenses:" + the text when it is blank, else the category account the name gives
  // ("Groceries" -> "Expenses:Groceries", "Income:Salary" stays).
  static QString EnsureCategoryPrefix(const std::optional<QString>& text);

  // The clock of the raw-data file names; the system clock unless set.
  void SetClock(std::shared_ptr<IClock> clock) { clock_ = std::move(clock); }

  // Where work moves to the thread pool (0: always); tests and benchmarks lower or raise it.
  void SetBackgroundThreshold(int rows) { background_threshold_ = rows; }

  // --- the walk ---
  void LoadAccount(int index);
  void Recalculate();
  QCoro::Task<> NextOrApplyAsync();
  void GoBack();
  void Cancel();
  void SetResolve(ImportReviewRowViewModel* row);
  void AcceptAll();
  void RejectAll();
  void IncreaseFuzzyDays();
  void DecreaseFuzzyDays();
  void OnAccountPathChanged(const QString& path);
  void ChangeAccount(const QString& path);
  void UpdateIsNewAccount();
  QCoro::Task<> LoadAccountNamesAsync();
  QCoro::Task<> LoadCategoryNamesAsync();
  void SaveCollapseState();

  // --- state ---
  const std::vector<AccountReviewData>& Accounts() const { return accounts_; }
  int CurrentIndex() const { return current_index_; }
  const std::vector<ReviewRow>& ReviewRows() const { return *review_rows_; }
  const QString& LoadedAccountPath() const { return loaded_account_path_; }
  Decimal CurrentStartingBalance() const { return current_starting_balance_; }
  const QHash<QString, bool>& CollapseStates() const { return periods_.CollapseStates(); }
  bool HasCachedRows(int index) const { return row_cache_.contains(index); }
  // The row models kept for a visited account other than the shown one; empty when none.
  std::vector<ImportReviewRowViewModel*> CachedRows(int index) const {
    return row_cache_.value(index).Models;
  }
  const std::vector<Account>& JournalAccounts() const { return journal_accounts_; }
  const std::vector<AutomationRule>& LoadedRules() const { return loaded_rules_; }
  const ObjectList<ImportReviewRowViewModel>& Rows() const { return rows_; }
  ObjectListModel* RowsModel() { return &rows_; }
  const ObjectList<ReviewPeriodViewModel>& Groups() const { return periods_.List(); }
  ObjectListModel* GroupsModel() { return &periods_.List(); }
  const std::vector<RawDataTab>& RawDataTabs() const { return raw_data_.Tabs(); }
  // Before the review is shown: HasRawData is not announced.
  void AddRawDataTab(RawDataTab tab) { raw_data_.AddTab(std::move(tab)); }

  // --- applying (one journal operation: all of it lands or none of it does) ---
  // Writes every account's rows by their class and choice; true when the import was written.
  // A failure leaves the journal as it was and says why in ErrorMessage.
  QCoro::Task<bool> ApplyAsync();

  // --- automation rules ---
  QCoro::Task<> LoadApplyRulesSettingAsync();
  QCoro::Task<> ShowApplyRulesAsync(bool apply);
  QCoro::Task<> ToggleApplyRulesAsync();
  QCoro::Task<> RefreshRulesAsync();
  void ApplyRulesToAllRows();
  void ApplyRulesToRow(ImportReviewRowViewModel* row);
  void RevertRulesOnAllRows();
  // The record the rules are tested on: built from the row's initial payee and memo, so applying
  // them again gives the same result. None for a row with neither side.
  static std::optional<Record> BuildTemporaryRecord(const ImportReviewRowViewModel& row);
  void OnRuleSuggestionRequested(ImportReviewRowViewModel* row, ConditionField field,
                                 const QString& initial_value, const QString& new_value,
                                 const QString& initial_payee);
  QCoro::Task<> EditRulesAsync();
  RuleCreationSuggestionViewModel* RuleSuggestion() const { return rule_suggestion_; }
  bool HasRuleSuggestion() const { return rule_suggestion_ != nullptr; }

  // --- raw data ---
  void ToggleRawData() { raw_data_.Toggle(); }
  bool IsRawDataVisible() const { return raw_data_.IsVisible(); }
  const std::optional<RawDataTab>& SelectedRawDataTab() const { return raw_data_.Selected(); }
  void SetSelectedRawDataTab(const std::optional<RawDataTab>& tab) { raw_data_.Select(tab); }
  QString RawDataText() const { return raw_data_.Text(); }
  QString RawDataSaveMessage() const { return raw_data_.SaveMessage(); }
  QStringList RawDataTabNames() const { return raw_data_.TabNames(); }
  QString SelectedRawDataTabName() const { return raw_data_.SelectedName(); }
  QCoro::Task<> SaveRawDataAsync();
  // The file name a tab is saved under at `utc`: "yyyy-MM-ddTHHmmssZ-<stem><extension>".
  static QString RawDataFileName(const RawDataTab& tab, const QDateTime& utc);

  void SetApplyCallback(ApplyCallbackType callback) { apply_callback_ = std::move(callback); }
  // Asked for at each apply; none writes the rows alone.
  void SetApplyBase(ApplyBaseFn base) { apply_base_ = std::move(base); }
  void SetBackCallback(BackCallbackType callback);

  // --- properties ---
  ReviewPeriod SelectedPeriod() const { return selected_period_; }
  void SetSelectedPeriod(ReviewPeriod period);
  int FuzzyMatchDays() const { return fuzzy_match_days_; }
  void SetFuzzyMatchDays(int days);
  QString FuzzyMatchDaysLabel() const;
  bool IsApplying() const { return is_applying_; }
  bool IsBusy() const { return is_busy_; }
  QString ErrorMessage() const { return error_message_; }
  void SetErrorMessage(const QString& message);
  QString WarningMessage() const { return warning_message_; }
  void SetWarningMessage(const QString& message);
  QString AccountPath() const { return account_path_; }
  void SetAccountPath(const QString& path);
  bool IsNewAccount() const { return is_new_account_; }
  int CurrentAccountNumber() const { return current_account_number_; }
  int TotalAccounts() const { return total_accounts_; }
  QString NextButtonText() const { return next_button_text_; }
  Decimal FinalDiff() const { return final_diff_; }
  bool HasDiscrepancy() const { return has_discrepancy_; }
  bool HasRunningBalance() const { return has_running_balance_; }
  bool IsBalanceInferred() const { return is_balance_inferred_; }
  bool IsCancelArmed() const { return is_cancel_armed_; }
  void SetIsCancelArmed(bool armed);
  bool IsEmpty() const { return is_empty_; }
  bool ApplyRules() const { return apply_rules_; }
  bool MatchTransfers() const { return match_transfers_; }
  void SetMatchTransfers(bool match);
  QString MatchTransfersTooltip() const;
  QStringList AvailableAccountNames() const;
  QStringList AvailableCategoryNames() const { return available_category_names_; }
  int MatchedCount() const { return matched_count_; }
  int NewCount() const { return new_count_; }
  int ConflictCount() const { return conflict_count_; }
  int StatusChangedCount() const { return status_changed_count_; }
  bool CanGoBack() const { return current_index_ > 0 || static_cast<bool>(back_callback_); }
  bool IsAllAccepted() const;
  void SetIsAllAccepted(bool accepted);
  bool HasRawData() const { return raw_data_.HasTabs(); }
  int BankAmountColumnWidth() const { return has_running_balance_ ? 80 : 0; }
  int BankBalanceColumnWidth() const { return has_running_balance_ ? 90 : 0; }
  int DiffColumnWidth() const { return has_running_balance_ ? 70 : 0; }
  QString CategoryColumnWidth() const { return QStringLiteral("*"); }
  QString AmountColumnHeader() const {
    return has_running_balance_ ? QStringLiteral("QV") : QStringLiteral("AMOUNT");
  }
  QString BalanceColumnHeader() const {
    return has_running_balance_ ? QStringLiteral("QV") : QStringLiteral("BALANCE");
  }

  // --- commands ---
  Command* SetPeriodCommand();
  Command* NextOrApplyCommand();
  Command* GoBackCommand();
  Command* CancelCommand();
  Command* SetResolveCommand();
  Command* IncreaseFuzzyDaysCommand();
  Command* DecreaseFuzzyDaysCommand();
  Command* ToggleRawDataCommand();
  Command* SelectRawDataTabCommand();
  Command* SaveRawDataCommand();
  Command* EditRulesCommand();
  Command* ToggleApplyRulesCommand();

  // QML spellings.
  int SelectedPeriodValue() const { return static_cast<int>(selected_period_); }
  void SetSelectedPeriodValue(int period) { SetSelectedPeriod(static_cast<ReviewPeriod>(period)); }
  QVariant FinalDiffValue() const { return QVariant::fromValue(final_diff_); }

 signals:
  // The second press of Cancel: the importer closes the review.
  void CloseRequested(QObject* sender);

  void selectedPeriodChanged();
  void fuzzyMatchDaysChanged();
  void fuzzyMatchDaysLabelChanged();
  void isApplyingChanged();
  void isBusyChanged();
  void errorMessageChanged();
  void warningMessageChanged();
  void accountPathChanged();
  void isNewAccountChanged();
  void currentAccountNumberChanged();
  void totalAccountsChanged();
  void nextButtonTextChanged();
  void finalDiffChanged();
  void hasDiscrepancyChanged();
  void hasRunningBalanceChanged();
  void isBalanceInferredChanged();
  void isCancelArmedChanged();
  void isEmptyChanged();
  void applyRulesChanged();
  void matchTransfersChanged();
  void matchTransfersTooltipChanged();
  void availableAccountNamesChanged();
  void availableCategoryNamesChanged();
  void matchedCountChanged();
  void newCountChanged();
  void conflictCountChanged();
  void statusChangedCountChanged();
  void canGoBackChanged();
  void isAllAcceptedChanged();
  void bankAmountColumnWidthChanged();
  void bankBalanceColumnWidthChanged();
  void diffColumnWidthChanged();
  void amountColumnHeaderChanged();
  void balanceColumnHeaderChanged();
  void isRawDataVisibleChanged();
  void rawDataTextChanged();
  void selectedRawDataTabChanged();
  void rawDataSaveMessageChanged();
  void ruleSuggestionChanged();
  void hasRuleSuggestionChanged();

 private:
  using SharedRows = std::shared_ptr<const std::vector<ReviewRow>>;
  struct CacheEntry {
    SharedRows ReviewRows;
    std::vector<ImportReviewRowViewModel*> Models;
  };
  using Reconciled = ReconciledAccount;
  // What a recalculation gives, before it is shown.
  struct Calculated {
    ImportReviewCalculator::ChainAwareBalances Balances;
    std::vector<ReviewGroup> Groups;
  };

  static Reconciled Reconcile(const AccountReviewData& data, int fuzzy_match_days);
  static Calculated Calculate(const SharedRows& rows, Decimal starting_balance,
                              const ImportReviewCalculator::Choices& choices,
                              const QString& account, ReviewPeriod period);

  void ShowReconciled(int index, Reconciled reconciled);
  void ShowRowModels(SharedRows review_rows, std::vector<ImportReviewRowViewModel*> models);
  void ShowCalculation(const Calculated& calculated);
  void DeleteUnusedModels(const std::vector<ImportReviewRowViewModel*>& old_models);
  // The shown rows and every visited account's, each once.
  void ForEachVisitedRow(const std::function<void(ImportReviewRowViewModel*)>& act);
  QCoro::Task<> ReconcileInBackgroundAsync(int index, int generation);
  QCoro::Task<> RecalculateInBackgroundAsync();
  void UpdateBusy();
  bool UsesBackground(std::size_t rows) const {
    return rows >= static_cast<std::size_t>(std::max(background_threshold_, 0));
  }

  void AttachRowHandler(ImportReviewRowViewModel* row);
  void DetachRowHandlers();
  void OnRowPropertyChanged(const QString& name);
  // Sets every undecided row's choice with one recalculation at the end.
  void SetAllChoices(ResolveChoice choice);
  void SetIsApplying(bool value);
  void SetRuleSuggestion(RuleCreationSuggestionViewModel* suggestion);
  QCoro::Task<> OnSuggestionSavedAsync();
  QCoro::Task<> LoadRulesAsync();
  // The rows of every account as Apply writes them, by account index.
  std::vector<std::vector<ImportReviewRowViewModel*>> RowsToApply(
      std::vector<std::unique_ptr<ImportReviewRowViewModel>>& made);

  void SetIsNewAccount(bool value);
  void SetHasRunningBalance(bool value);
  void SetIsBalanceInferred(bool value);
  void SetNextButtonText(const QString& text);

  std::shared_ptr<IRecordRepo> record_repo_;
  std::shared_ptr<IAccountRepo> account_repo_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<ICurrencyFormatter> currency_formatter_;
  std::shared_ptr<IRulesRepo> rules_repo_;
  std::shared_ptr<IJournalConfigService> sync_config_repo_;
  std::shared_ptr<IFileSystem> file_system_;
  Subscriber rules_changed_;

  std::vector<AccountReviewData> accounts_;
  int current_index_ = 0;
  // Never null; made in the constructor, as making it here would need the record type wherever
  // this header is read.
  SharedRows review_rows_;
  QString loaded_account_path_;
  Decimal current_starting_balance_;
  QHash<int, CacheEntry> row_cache_;
  std::vector<AutomationRule> loaded_rules_;
  std::vector<Account> journal_accounts_;
  bool is_loading_account_ = false;
  ApplyCallbackType apply_callback_;
  ApplyBaseFn apply_base_;
  BackCallbackType back_callback_;

  ObjectList<ImportReviewRowViewModel> rows_{ObjectListModel::Ownership::Borrowing};
  ReviewPeriodList periods_;
  ImportReviewRawData raw_data_;
  std::shared_ptr<IClock> clock_ = IClock::System();
  RuleCreationSuggestionViewModel* rule_suggestion_ = nullptr;

  ReviewPeriod selected_period_ = ReviewPeriod::Day;
  int fuzzy_match_days_ = 3;
  bool is_applying_ = false;
  QString error_message_;
  QString warning_message_;
  QString account_path_;
  bool is_new_account_ = false;
  int current_account_number_ = 0;
  int total_accounts_ = 0;
  QString next_button_text_ = QStringLiteral("Apply");
  Decimal final_diff_;
  bool has_discrepancy_ = false;
  bool has_running_balance_ = false;
  bool is_balance_inferred_ = false;
  bool is_cancel_armed_ = false;
  bool is_empty_ = false;
  bool apply_rules_ = false;
  bool match_transfers_ = true;
  QStringList available_category_names_;
  int matched_count_ = 0;
  int new_count_ = 0;
  int conflict_count_ = 0;
  int status_changed_count_ = 0;

  // Background work: a reconciliation is shown only when its generation is still the latest
  // load's, a recalculation only when no newer one was asked for.
  int background_threshold_ = kDefaultBackgroundThreshold;
  int load_generation_ = 0;
  bool reconciling_ = false;
  int calc_generation_ = 0;
  bool calc_running_ = false;
  bool calc_pending_ = false;
  bool is_busy_ = false;
  // Set while a bulk change of choices runs, so the rows' changes do not each recalculate.
  bool in_bulk_change_ = false;

  Command* set_period_command_ = nullptr;
  AsyncCommand* next_or_apply_command_ = nullptr;
  Command* go_back_command_ = nullptr;
  Command* cancel_command_ = nullptr;
  Command* set_resolve_command_ = nullptr;
  Command* increase_fuzzy_days_command_ = nullptr;
  Command* decrease_fuzzy_days_command_ = nullptr;
  Command* toggle_raw_data_command_ = nullptr;
  Command* select_raw_data_tab_command_ = nullptr;
  AsyncCommand* save_raw_data_command_ = nullptr;
  AsyncCommand* edit_rules_command_ = nullptr;
  AsyncCommand* toggle_apply_rules_command_ = nullptr;
};

}  // namespace quintavel
