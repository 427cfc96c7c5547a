/*
 * Declares the page object for importing a budget over the YNAB web API, with its properties and
 * commands for QML. A caller opens it through one of the two load methods, each of which takes the
 * callback for the fetched data. Connecting, importing and disconnecting then act on shared
 * private state: the token in use, the budget list and the selected budget. The private setters
 * are how the coroutines report progress, mode and errors to the page.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResultsFwd.h"
#include "Ui/ViewModels/Import/ImportDateFilterViewModel.h"

namespace quintavel {

// Forward declarations are enough here because the members hold these types by shared_ptr; the
// .cpp includes the full contracts.
class ICredentialStore;
class IYnabApiService;
class IRecordRepo;

// The YNAB web-API page: a personal access token (kept in the secret store only, and emptied from
// the page once it has listed the budgets) and the budget to import, with the date range and
// whether budget allocations come along. The page only fetches; what becomes of the fetched
// budget is the business of the callback the import service hands in. One instance for the
// application's life.
class YnabApiViewModel : public quintavel::ImportDateFilterViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(bool isSetupMode READ IsSetupMode NOTIFY isSetupModeChanged FINAL)
  Q_PROPERTY(QString pat READ Pat WRITE SetPat NOTIFY patChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  // The budgets' names, in the order of Budgets().
  Q_PROPERTY(QStringList budgetNames READ BudgetNames NOTIFY budgetsChanged FINAL)
  // The selected budget's place in Budgets(), -1 for none.
  Q_PROPERTY(int selectedBudgetIndex READ SelectedBudgetIndex WRITE SetSelectedBudgetIndex NOTIFY
                 selectedBudgetChanged FINAL)
  Q_PROPERTY(bool skipBudgetAllocations READ SkipBudgetAllocations WRITE SetSkipBudgetAllocations
                 NOTIFY skipBudgetAllocationsChanged FINAL)
  Q_PROPERTY(bool isDisconnectArmed READ IsDisconnectArmed WRITE SetIsDisconnectArmed NOTIFY
                 isDisconnectArmedChanged FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* connectCommand READ ConnectCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* importCommand READ ImportCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* disconnectCommand READ DisconnectCommand CONSTANT FINAL)

 public:
  // The keys are the names of the saved values, so renaming one loses touch with what is already
  // stored. DisconnectAsync clears exactly these three; a further key has to be added there as
  // well.
  static inline const QString kTokenKey = QStringLiteral("ynab_api_pat");
  static inline const QString kBudgetIdKey = QStringLiteral("ynab_api_budget_id");
  static inline const QString kBudgetNameKey = QStringLiteral("ynab_api_budget_name");
  static constexpr const char* kNewJournalLabel = "Import from YNAB API";

  using NewJournalCallback = std::function<QCoro::Task<>(YnabImportResult, QString)>;
  using ImportCallback = std::function<QCoro::Task<>(YnabImportResult)>;

  YnabApiViewModel(std::shared_ptr<IYnabApiService> api, std::shared_ptr<ICredentialStore> secrets,
                   std::shared_ptr<IRecordRepo> record_repo, QObject* parent = nullptr);
  ~YnabApiViewModel() override;

  // The callback receives the fetched data and kNewJournalLabel as its text.
  QCoro::Task<> LoadForNewJournalAsync(NewJournalCallback callback);
  // The callback receives the fetched data alone.
  QCoro::Task<> LoadForImportAsync(ImportCallback callback);
  // Needs a token in Pat(). Setup mode ends only when the token has listed the budgets.
  QCoro::Task<> ConnectAsync();
  // Needs a selected budget and a token; without either it sets an error message and contacts
  // nothing.
  QCoro::Task<> ImportAsync();
  QCoro::Task<> DisconnectAsync();

  bool IsSetupMode() const { return is_setup_mode_; }
  const QString& Pat() const { return pat_; }
  void SetPat(const QString& pat);
  bool IsLoading() const { return is_loading_; }
  // Tells no error from an empty text; ErrorMessageText folds both into an empty string for QML.
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  const std::vector<YnabApiBudget>& Budgets() const { return budgets_; }
  QStringList BudgetNames() const;
  // Holds a copy of an entry, so it stays valid when Budgets() is replaced.
  const std::optional<YnabApiBudget>& SelectedBudget() const { return selected_budget_; }
  void SetSelectedBudget(std::optional<YnabApiBudget> budget);
  int SelectedBudgetIndex() const;
  // An index outside the list, such as -1, clears the selection.
  void SetSelectedBudgetIndex(int index);
  bool SkipBudgetAllocations() const { return skip_budget_allocations_; }
  void SetSkipBudgetAllocations(bool skip);
  bool IsDisconnectArmed() const { return is_disconnect_armed_; }
  void SetIsDisconnectArmed(bool armed);

  AsyncCommand* ConnectCommand();
  AsyncCommand* ImportCommand();
  AsyncCommand* DisconnectCommand();

 signals:
  void isSetupModeChanged();
  void patChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void budgetsChanged();
  void selectedBudgetChanged();
  void skipBudgetAllocationsChanged();
  void isDisconnectArmedChanged();

 private:
  QCoro::Task<> LoadCoreAsync();
  // Leaves the selection as it is, so callers set that right afterwards.
  void SetBudgets(std::vector<YnabApiBudget> budgets);
  void SetIsSetupMode(bool setup);
  void SetIsLoading(bool loading);
  void SetErrorMessage(std::optional<QString> message);

  std::shared_ptr<IYnabApiService> api_;
  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<IRecordRepo> record_repo_;

  // The token in use: private, never a property.
  std::optional<QString> stored_token_;
  // A load sets one of these two callbacks and empties the other.
  NewJournalCallback new_journal_callback_;
  ImportCallback import_callback_;
  // Turns true with the first load that lists budgets and is not reset by a disconnect, so the
  // date range survives a reconnect.
  bool date_filters_initialised_ = false;

  // Starts true, since no token is known until a load has read the store.
  bool is_setup_mode_ = true;
  QString pat_;
  bool is_loading_ = false;
  std::optional<QString> error_message_;
  std::vector<YnabApiBudget> budgets_;
  std::optional<YnabApiBudget> selected_budget_;
  bool skip_budget_allocations_ = false;
  // True between the first and the second disconnect request.
  bool is_disconnect_armed_ = false;

  // Start as null and are passed to EnsureAsyncCommand by their getters.
  AsyncCommand* connect_command_ = nullptr;
  AsyncCommand* import_command_ = nullptr;
  AsyncCommand* disconnect_command_ = nullptr;
};

}  // namespace quintavel
