/*
 * Gives the QML view a bindable state and a set of commands over the tool, the credential store
 * and the journal configuration. A command starts a public method, the method changes fields
 * through the setters, and each NOTIFY signal makes the view read its getter again. Longer work
 * runs as QCoro coroutines, so other calls can change the rows or the form while one is suspended.
 * Sync output takes its own path: lines are gathered in a shared buffer, and FlushSyncOutput moves
 * them into the shown text on this object's thread.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IHarrowmintService.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/ValueObjects/HarrowmintResults.h"
#include "Common/Bus/IBus.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/Account.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Harrowmint/BankAccountViewModel.h"
#include "Ui/ViewModels/Import/ImportDateFilterViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewServices.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {

class IRecordRepo;
class IRulesRepo;

// The bank connections screen: the bank accounts linked to bank scripts of the companion tool,
// stored as the journal folder's Harrowmint account maps, with their bank logins kept by the
// tool; the form that adds and edits a link; and the sync of the selected links, whose rows open
// in the import review over the screen.
//
// One instance lives as long as the program; LoadAsync runs each time the screen is shown. The
// tool's state changes arrive on whatever thread made them and are re-announced on this object's
// thread. The tool's output lines of a running sync are gathered and shown once per frame, so a
// chatty tool does not rebuild the output text for every line.
class HarrowmintViewModel : public quintavel::ImportDateFilterViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ObjectListModel* accounts READ AccountsModel CONSTANT FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString successMessage READ SuccessMessageText NOTIFY successMessageChanged FINAL)
  Q_PROPERTY(QStringList availableAccountNames READ AvailableAccountNames NOTIFY
                 availableAccountNamesChanged FINAL)
  Q_PROPERTY(QString syncOutput READ SyncOutputText NOTIFY syncOutputChanged FINAL)
  Q_PROPERTY(
      bool isSyncOutputVisible READ IsSyncOutputVisible NOTIFY isSyncOutputVisibleChanged FINAL)
  Q_PROPERTY(bool isHarrowmintInstalled READ IsHarrowmintInstalled NOTIFY
                 isHarrowmintInstalledChanged FINAL)
  Q_PROPERTY(bool isNotInstalled READ IsNotInstalled NOTIFY isNotInstalledChanged FINAL)
  Q_PROPERTY(bool isSyncing READ IsSyncing NOTIFY isSyncingChanged FINAL)
  Q_PROPERTY(
      QString syncingOperation READ SyncingOperationText NOTIFY syncingOperationChanged FINAL)
  Q_PROPERTY(
      bool hasSelectedAccounts READ HasSelectedAccounts NOTIFY hasSelectedAccountsChanged FINAL)
  // The form.
  Q_PROPERTY(bool isFormOpen READ IsFormOpen NOTIFY isFormOpenChanged FINAL)
  Q_PROPERTY(QString formTitle READ FormTitle NOTIFY formTitleChanged FINAL)
  Q_PROPERTY(quintavel::BankAccountViewModel* editingAccount READ EditingAccount NOTIFY
                 editingAccountChanged FINAL)
  Q_PROPERTY(
      QVariantList availableScripts READ AvailableScriptsValue NOTIFY availableScriptsChanged FINAL)
  Q_PROPERTY(QVariant selectedScript READ SelectedScriptValue NOTIFY selectedScriptChanged FINAL)
  Q_PROPERTY(QString bankSearchText READ BankSearchText WRITE SetBankSearchText NOTIFY
                 bankSearchTextChanged FINAL)
  Q_PROPERTY(QString formQuintavelAccount READ FormQuintavelAccount WRITE SetFormQuintavelAccount
                 NOTIFY formQuintavelAccountChanged FINAL)
  Q_PROPERTY(
      QString formUsername READ FormUsername WRITE SetFormUsername NOTIFY formUsernameChanged FINAL)
  Q_PROPERTY(
      QString formPassword READ FormPassword WRITE SetFormPassword NOTIFY formPasswordChanged FINAL)
  Q_PROPERTY(QString formUsernamePlaceholder READ FormUsernamePlaceholder NOTIFY
                 formUsernamePlaceholderChanged FINAL)
  Q_PROPERTY(QString formPasswordPlaceholder READ FormPasswordPlaceholder NOTIFY
                 formPasswordPlaceholderChanged FINAL)
  Q_PROPERTY(bool hasExistingCredentials READ HasExistingCredentials NOTIFY
                 hasExistingCredentialsChanged FINAL)
  Q_PROPERTY(bool formHasMultipleAccounts READ FormHasMultipleAccounts WRITE
                 SetFormHasMultipleAccounts NOTIFY formHasMultipleAccountsChanged FINAL)
  Q_PROPERTY(QString formAccountFilter READ FormAccountFilter WRITE SetFormAccountFilter NOTIFY
                 formAccountFilterChanged FINAL)
  Q_PROPERTY(quintavel::ViewModelBase* wizardViewModel READ WizardViewModel NOTIFY
                 wizardViewModelChanged FINAL)
  Q_PROPERTY(bool isWizardOpen READ IsWizardOpen NOTIFY isWizardOpenChanged FINAL)
  // The review.
  Q_PROPERTY(quintavel::ImportReviewViewModel* reviewViewModel READ ReviewViewModel NOTIFY
                 reviewViewModelChanged FINAL)
  Q_PROPERTY(bool isReviewOpen READ IsReviewOpen NOTIFY isReviewOpenChanged FINAL)
  // Commands.
  Q_PROPERTY(
      quintavel::Command* selectAllAccountsCommand READ SelectAllAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* unselectAllAccountsCommand READ UnselectAllAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* syncSelectedCommand READ SyncSelectedCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelSyncCommand READ CancelSyncCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* goToSettingsHarrowmintCommand READ GoToSettingsHarrowmintCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissSuccessCommand READ DismissSuccessCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* toggleSyncOutputCommand READ ToggleSyncOutputCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* startAddAccountCommand READ StartAddAccountCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* editAccountCommand READ EditAccountCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* removeAccountCommand READ RemoveAccountCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* pickScriptFileCommand READ PickScriptFileCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* openAddBankWizardCommand READ OpenAddBankWizardCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* clearCredentialsCommand READ ClearCredentialsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* saveFormCommand READ SaveFormCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelFormCommand READ CancelFormCommand CONSTANT FINAL)

 public:
  // How long the tool's output lines are gathered before they are shown: about one frame.
  static constexpr int kOutputBatchMilliseconds = 16;

  // What the add-bank wizard hands the screen: its model, shown in the wizard overlay, and its
  // clean-up, run when the screen closes it.
  struct Wizard {
    // A plain pointer: destroying or overwriting a Wizard does not delete the model. Null means
    // there is no wizard to show, which is also the state before the first opening.
    ViewModelBase* Model = nullptr;
    // May be empty, as it is in a default-made Wizard. Calling an empty std::function throws
    // std::bad_function_call, so test it before the call.
    std::function<void()> Cleanup;
  };

  // The contracts arrive as shared pointers and are held in fields, so they live at least as long
  // as this object. Without a parent, Qt does not delete the object and its maker has to.
  HarrowmintViewModel(std::shared_ptr<IHarrowmintService> harrowmint,
                      std::shared_ptr<ICredentialStore> credentials, ImportReviewServices services,
                      std::shared_ptr<IDialogService> dialogs, QObject* parent = nullptr);
  ~HarrowmintViewModel() override;

  // ---- links and loading ----
  QCoro::Task<> LoadAsync();
  // Stores every row as the Harrowmint account maps; gives the save's failure.
  QCoro::Task<Result<Unit>> SaveAccountsAsync();
  void UpdateAvailableAccountNames();
  // The coroutine's copy of the argument is only the pointer, so it does not keep the row alive.
  // The row has to stay in the list across every suspension after which it is still used.
  QCoro::Task<> RemoveAccountAsync(BankAccountViewModel* row);
  void SelectAllAccounts();
  // A press that no control took: every armed remove button goes back to rest.
  Q_INVOKABLE void disarmRemoveButtons();
  void UnselectAllAccounts();
  // Returns a task although its name lacks the Async ending of the other coroutines. A QCoro task
  // starts running at the call and goes on to its end even when the caller drops the task, so this
  // object has to outlive it.
  QCoro::Task<> GoToSettingsHarrowmint();
  void DismissError();
  void DismissSuccess();
  // The lower date bound of a load: today minus 30 days, or the earliest record's date when
  // that is later.
  static QDate ComputeIgnoreBeforeDate(const std::optional<QDate>& earliest, const QDate& today);

  // ---- the sync ----
  QCoro::Task<> SyncSelectedAsync();

  // ---- the form ----
  static QString SanitizeToBankId(const QString& name);
  // "first-national" -> "First National".
  static QString DisplayNameOf(const QString& bank_id);
  void PopulateAvailableScriptsFromAccounts();
  void StartAddAccount();
  void EditAccount(BankAccountViewModel* row);
  void CancelForm();
  QCoro::Task<> SaveFormAsync();
  QCoro::Task<> ClearCredentialsAsync();
  QCoro::Task<> PickScriptFileAsync();
  void OpenAddBankWizard();
  // The wizard closed; `created` is the script it installed, none when it installed nothing.
  void OnWizardClosed(std::optional<ScriptInfo> created);
  void CloseWizard();
  // None is a valid argument here, as in OnWizardClosed, and stands for a wizard that installed
  // nothing. Test the optional before reading the script.
  void OnBankAdded(const std::optional<ScriptInfo>& script);

  // ---- properties ----
  const ObjectList<BankAccountViewModel>& Accounts() const { return accounts_; }
  // The address of a member, so it stays the same for the life of this object; that is why the
  // property can be CONSTANT. Added and removed rows reach the view through the model's own
  // signals, not through a signal of this class.
  ObjectListModel* AccountsModel() { return &accounts_; }
  bool IsLoading() const { return is_loading_; }
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  // Turns none into an empty string, because QML reads the property as plain text. A missing
  // message and an empty one therefore look the same to the view; C++ code that has to tell them
  // apart uses ErrorMessage().
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  void SetErrorMessage(std::optional<QString> message);
  const std::optional<QString>& SuccessMessage() const { return success_message_; }
  QString SuccessMessageText() const { return success_message_.value_or(QString()); }
  void SetSuccessMessage(std::optional<QString> message);
  const QStringList& AvailableAccountNames() const { return available_account_names_; }
  const std::optional<QString>& SyncOutput() const { return sync_output_; }
  QString SyncOutputText() const { return sync_output_.value_or(QString()); }
  bool IsSyncOutputVisible() const { return is_sync_output_visible_; }
  // No field of this class backs this value or the three getters after it, so there is no setter
  // to announce a change. Their signals depend on the tool's state changes being passed on;
  // without that, QML bindings would keep the last value they read.
  bool IsHarrowmintInstalled() const;
  bool IsNotInstalled() const;
  bool IsSyncing() const;
  std::optional<QString> SyncingOperation() const;
  QString SyncingOperationText() const { return SyncingOperation().value_or(QString()); }
  // Like the tool's state, this has no field here. Whatever changes the selection of a row also
  // has to lead to hasSelectedAccountsChanged, or a bound control keeps its old enabled state.
  bool HasSelectedAccounts() const;

  bool IsFormOpen() const { return is_form_open_; }
  QString FormTitle() const;
  BankAccountViewModel* EditingAccount() const { return editing_account_; }
  // A reference to the live vector. Replacing or appending scripts can move the elements, so a
  // caller that needs one later, above all after a co_await, should copy the ScriptInfo instead of
  // keeping its address.
  const std::vector<ScriptInfo>& AvailableScripts() const { return available_scripts_; }
  QVariantList AvailableScriptsValue() const;
  const std::optional<ScriptInfo>& SelectedScript() const { return selected_script_; }
  // Not reachable from QML: the selectedScript property has no WRITE, so the view changes the
  // script through pickSuggestion, which sets the search text along with it.
  void SetSelectedScript(std::optional<ScriptInfo> script);
  // With no script chosen this gives an invalid QVariant, which QML sees as undefined. A view has
  // to test for that before it reads a field of the script.
  QVariant SelectedScriptValue() const {
    return selected_script_ ? QVariant::fromValue(*selected_script_) : QVariant();
  }
  // The view's pick of a suggestion: the script, then the box's text.
  Q_INVOKABLE void pickSuggestion(const QVariant& item);
  const QString& BankSearchText() const { return bank_search_text_; }
  void SetBankSearchText(QString text);
  const QString& FormQuintavelAccount() const { return form_quintavel_account_; }
  void SetFormQuintavelAccount(QString text);
  const QString& FormUsername() const { return form_username_; }
  void SetFormUsername(QString text);
  const QString& FormPassword() const { return form_password_; }
  void SetFormPassword(QString text);
  QString FormUsernamePlaceholder() const;
  QString FormPasswordPlaceholder() const;
  bool HasExistingCredentials() const { return has_existing_credentials_; }
  bool FormHasMultipleAccounts() const { return form_has_multiple_accounts_; }
  void SetFormHasMultipleAccounts(bool multiple);
  const QString& FormAccountFilter() const { return form_account_filter_; }
  void SetFormAccountFilter(QString text);
  ViewModelBase* WizardViewModel() const { return wizard_.Model; }
  bool IsWizardOpen() const { return is_wizard_open_; }

  ImportReviewViewModel* ReviewViewModel() const { return review_view_model_; }
  bool IsReviewOpen() const { return is_review_open_; }

  // ---- commands ----
  Command* SelectAllAccountsCommand();
  Command* UnselectAllAccountsCommand();
  Command* SyncSelectedCommand();
  Command* CancelSyncCommand();
  Command* GoToSettingsHarrowmintCommand();
  Command* DismissErrorCommand();
  Command* DismissSuccessCommand();
  Command* ToggleSyncOutputCommand();
  Command* StartAddAccountCommand();
  Command* EditAccountCommand();
  Command* RemoveAccountCommand();
  Command* PickScriptFileCommand();
  Command* OpenAddBankWizardCommand();
  Command* ClearCredentialsCommand();
  Command* SaveFormCommand();
  Command* CancelFormCommand();

 signals:
  void isLoadingChanged();
  void errorMessageChanged();
  void successMessageChanged();
  void availableAccountNamesChanged();
  void syncOutputChanged();
  void isSyncOutputVisibleChanged();
  void isHarrowmintInstalledChanged();
  void isNotInstalledChanged();
  void isSyncingChanged();
  void syncingOperationChanged();
  void hasSelectedAccountsChanged();
  void isFormOpenChanged();
  void formTitleChanged();
  void editingAccountChanged();
  void availableScriptsChanged();
  void selectedScriptChanged();
  void bankSearchTextChanged();
  void formQuintavelAccountChanged();
  void formUsernameChanged();
  void formPasswordChanged();
  void formUsernamePlaceholderChanged();
  void formPasswordPlaceholderChanged();
  void hasExistingCredentialsChanged();
  void formHasMultipleAccountsChanged();
  void formAccountFilterChanged();
  void wizardViewModelChanged();
  void isWizardOpenChanged();
  void reviewViewModelChanged();
  void isReviewOpenChanged();

 private:
  // Declared only, so users of this header do not depend on its layout. A shared_ptr can hold an
  // incomplete type; the full definition is needed where the buffer is created or its contents are
  // used.
  struct OutputBuffer;

  // Handles the tool's state changes for the properties that have no field here. QML bindings have
  // to be notified on this object's thread, so a change made on another thread is handed over
  // first.
  void OnStateChanged();
  // This setter and the ones below are private because their properties are read-only to QML.
  // Change the fields through them rather than directly, since a bare assignment emits no signal
  // and leaves the view with the old value.
  void SetIsLoading(bool loading);
  void SetSyncOutput(std::optional<QString> output);
  void SetIsSyncOutputVisible(bool visible);
  void SetIsFormOpen(bool open);
  void SetEditingAccount(BankAccountViewModel* row);
  void SetHasExistingCredentials(bool has);
  void SetIsWizardOpen(bool open);
  void SetReview(ImportReviewViewModel* review);
  void SetAvailableScripts(std::vector<ScriptInfo> scripts);
  void AppendAvailableScript(ScriptInfo script);
  // Gives a plain pointer. Once the row is in accounts_, the list owns it, so no other code may
  // delete it.
  BankAccountViewModel* MakeRow();
  // Sets the login mark of every row of the bank id.
  void MarkCredentials(const QString& bank_id, bool has);
  // Logins belong to a bank id, not to a row: two rows linked to "first-national" share one login,
  // so one answer from the store marks both.
  QCoro::Task<> CheckCredentialsAsync();
  // Touches the shown text and its signal, so it belongs on this object's thread, unlike the
  // adding of lines to the buffer.
  void FlushSyncOutput();
  // The count is copied into the coroutine, so it stays what it was at the call even if the user
  // changes the selection while the review is being applied.
  QCoro::Task<> ApplyReviewAsync(int selected_count);
  void CloseReview();

  // The add-bank wizard's model for a new opening of the wizard.
  Wizard MakeWizard();

  // Declared before state_subscription_ on purpose of lifetime: members are destroyed in reverse
  // order, so the subscription goes first, while this reference still keeps the service alive.
  std::shared_ptr<IHarrowmintService> harrowmint_;
  std::shared_ptr<ICredentialStore> credentials_;
  ImportReviewServices services_;
  std::shared_ptr<IDialogService> dialogs_;
  IHarrowmintService::Subscription state_subscription_;

  // Starts as an empty list rather than null, so it can be read before the first load. The vector
  // is const: new accounts come in as a new vector, and code still holding the old pointer keeps a
  // complete, unchanged list.
  std::shared_ptr<const std::vector<Account>> journal_accounts_ =
      std::make_shared<const std::vector<Account>>();
  // Owns its rows. A pointer to a row held elsewhere, such as editing_account_, dangles once the
  // row is deleted, so it has to be cleared or replaced before that.
  ObjectList<BankAccountViewModel> accounts_{ObjectListModel::Ownership::Owning};
  bool is_loading_ = false;
  std::optional<QString> error_message_;
  std::optional<QString> success_message_;
  QStringList available_account_names_;
  std::optional<QString> sync_output_;
  bool is_sync_output_visible_ = false;
  // Lines of the running sync not shown yet; shared with the tool's threads.
  std::shared_ptr<OutputBuffer> output_buffer_;
  // Paces the showing of gathered lines. It has no default value, unlike the other pointers here,
  // so it has to be set before anything starts or stops it.
  QTimer* output_timer_;
  // Numbers the credential checks, so that one which resumes late can be told from the current
  // one: a check begun at 3 that finds 4 here has been overtaken, and its answers may describe
  // rows that have since changed.
  int credential_check_generation_ = 0;

  bool is_form_open_ = false;
  BankAccountViewModel* editing_account_ = nullptr;
  std::vector<ScriptInfo> available_scripts_;
  // A copy, not a pointer into available_scripts_, so the choice survives when that list is
  // replaced or grows.
  std::optional<ScriptInfo> selected_script_;
  QString bank_search_text_;
  QString form_quintavel_account_;
  QString form_username_;
  QString form_password_;
  bool has_existing_credentials_ = false;
  bool form_has_multiple_accounts_ = false;
  QString form_account_filter_;
  // Held by value, so the clean-up stays available for as long as the wizard is open. It has to
  // run before a new Wizard is assigned here, because the assignment drops the old function
  // without calling it.
  Wizard wizard_;
  bool is_wizard_open_ = false;

  ImportReviewViewModel* review_view_model_ = nullptr;
  // Kept apart from the pointer, each with its own signal. Bindings run at each signal, so the
  // view can see one changed before the other; the order of the two changes matters, and the same
  // holds for the wizard's pair.
  bool is_review_open_ = false;

  // The command properties are CONSTANT, so QML expects no later change: each getter has to give
  // the final command from its first read, never the null these fields start with.
  Command* select_all_accounts_command_ = nullptr;
  Command* unselect_all_accounts_command_ = nullptr;
  // The AsyncCommand fields are those whose method returns a task; the others run plain calls.
  // Cancelling is a separate command, so it can be pressed while this one is still running.
  AsyncCommand* sync_selected_command_ = nullptr;
  Command* cancel_sync_command_ = nullptr;
  AsyncCommand* go_to_settings_harrowmint_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
  Command* dismiss_success_command_ = nullptr;
  Command* toggle_sync_output_command_ = nullptr;
  Command* start_add_account_command_ = nullptr;
  Command* edit_account_command_ = nullptr;
  AsyncCommand* remove_account_command_ = nullptr;
  AsyncCommand* pick_script_file_command_ = nullptr;
  Command* open_add_bank_wizard_command_ = nullptr;
  AsyncCommand* clear_credentials_command_ = nullptr;
  AsyncCommand* save_form_command_ = nullptr;
  Command* cancel_form_command_ = nullptr;
};

}  // namespace quintavel
