#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/ISimpleFinService.h"
#include "Application/ValueObjects/AccountMap.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/BankRecord.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Import/HostedImportReview.h"
#include "Ui/ViewModels/Import/ImportDateFilterViewModel.h"
#include "Ui/ViewModels/Import/SimpleFinAccountViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewServices.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {

class ICredentialStore;

// The SimpleFIN page: a setup token is claimed once for an access URL, which lives only in the
// secret store (and in this object's private memory, never in a property); the bridge's accounts
// are linked to journal accounts (SimpleFIN account maps of the journal folder) and the chosen
// ones fetched for a date window. Into the open journal the rows go through the embedded import
// review; for a new journal they go to the handler the import service gives. One instance for
// the application's life.
class SimpleFinViewModel : public quintavel::ImportDateFilterViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(bool isSetupMode READ IsSetupMode NOTIFY isSetupModeChanged FINAL)
  Q_PROPERTY(QString setupToken READ SetupToken WRITE SetSetupToken NOTIFY setupTokenChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString successMessage READ SuccessMessageText NOTIFY successMessageChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* accounts READ AccountsModel CONSTANT FINAL)
  Q_PROPERTY(QStringList availableAccountNames READ AvailableAccountNames NOTIFY
                 availableAccountNamesChanged FINAL)
  Q_PROPERTY(bool isDisconnectArmed READ IsDisconnectArmed WRITE SetIsDisconnectArmed NOTIFY
                 isDisconnectArmedChanged FINAL)
  Q_PROPERTY(bool hasUnsavedMappings READ HasUnsavedMappings NOTIFY hasUnsavedMappingsChanged FINAL)
  Q_PROPERTY(bool isReviewOpen READ IsReviewOpen NOTIFY isReviewOpenChanged FINAL)
  Q_PROPERTY(quintavel::ImportReviewViewModel* reviewViewModel READ ReviewViewModel NOTIFY
                 reviewViewModelChanged FINAL)
  Q_PROPERTY(bool hasEnabledAccounts READ HasEnabledAccounts NOTIFY hasEnabledAccountsChanged FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* claimTokenCommand READ ClaimTokenCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::AsyncCommand* refreshAccountsCommand READ RefreshAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* syncSelectedCommand READ SyncSelectedCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* selectAllAccountsCommand READ SelectAllAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* unselectAllAccountsCommand READ UnselectAllAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* saveMappingsCommand READ SaveMappingsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* disconnectCommand READ DisconnectCommand CONSTANT FINAL)

 public:
  static constexpr const char* kSourceName = "SimpleFIN";
  static constexpr const char* kCommitMessage = "Import from SimpleFIN";
  // The journal account of a row linked to none.
  static constexpr const char* kUnknownAccount = "Assets:Unknown";
  // How far the fetch reaches beyond the window, so the review can match records a bank dated a
  // little differently.
  static constexpr int kFetchMarginDays = 3;

  using AccountRows = std::vector<std::pair<QString, std::vector<BankRecord>>>;
  using NewJournalHandler = std::function<QCoro::Task<>(AccountRows)>;

  SimpleFinViewModel(std::shared_ptr<ISimpleFinService> simplefin,
                     std::shared_ptr<ICredentialStore> secrets, ImportReviewServices services,
                     QObject* parent = nullptr);
  ~SimpleFinViewModel() override;

  // New-journal mode: the fetched rows go to `handler`.
  QCoro::Task<> LoadForNewJournalAsync(NewJournalHandler handler);
  // Import mode: the fetched rows go through the review into the open journal.
  QCoro::Task<> LoadForImportAsync();

  QCoro::Task<> ClaimTokenAsync();
  QCoro::Task<> RefreshAccountsAsync();
  QCoro::Task<> SyncSelectedAsync();
  void SelectAllAccounts();
  void UnselectAllAccounts();
  QCoro::Task<> SaveMappingsAsync();
  QCoro::Task<> DisconnectAsync();

  // "Assets" or "Liabilities" (by the balance's sign), the organisation and the account name.
  static QString SuggestAccount(const SimpleFinAccount& account);
  // Without parentheses, ":" as "-", trimmed; "Unknown" when nothing is left.
  static QString SanitizeName(const QString& name);
  static BankRecord ToBankRecord(const SimpleFinTransaction& transaction,
                                 const QString& source_currency);

  bool IsSetupMode() const { return is_setup_mode_; }
  const QString& SetupToken() const { return setup_token_; }
  void SetSetupToken(const QString& token);
  bool IsLoading() const { return is_loading_; }
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  const std::optional<QString>& SuccessMessage() const { return success_message_; }
  QString SuccessMessageText() const { return success_message_.value_or(QString()); }
  const ObjectList<SimpleFinAccountViewModel>& Accounts() const { return accounts_; }
  ObjectListModel* AccountsModel() { return &accounts_; }
  const QStringList& AvailableAccountNames() const { return available_account_names_; }
  bool IsDisconnectArmed() const { return is_disconnect_armed_; }
  void SetIsDisconnectArmed(bool armed);
  bool HasUnsavedMappings() const { return has_unsaved_mappings_; }
  bool IsReviewOpen() const { return review_.IsOpen(); }
  ImportReviewViewModel* ReviewViewModel() const { return review_.Review(); }
  bool HasEnabledAccounts() const;
  bool IsNewJournalMode() const { return static_cast<bool>(new_journal_handler_); }

  AsyncCommand* ClaimTokenCommand();
  AsyncCommand* RefreshAccountsCommand();
  AsyncCommand* SyncSelectedCommand();
  Command* SelectAllAccountsCommand();
  Command* UnselectAllAccountsCommand();
  AsyncCommand* SaveMappingsCommand();
  AsyncCommand* DisconnectCommand();

 signals:
  void isSetupModeChanged();
  void setupTokenChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void successMessageChanged();
  void availableAccountNamesChanged();
  void isDisconnectArmedChanged();
  void hasUnsavedMappingsChanged();
  void isReviewOpenChanged();
  void reviewViewModelChanged();
  void hasEnabledAccountsChanged();

 private:
  QCoro::Task<> LoadCoreAsync();
  QCoro::Task<> LoadAccountMappingsAsync();
  QCoro::Task<std::vector<AccountMap::SimpleFin>> StoredMapsAsync();
  QCoro::Task<Result<Unit>> SaveMappingsInternalAsync();
  // What a sync needs of a selected row, taken before the first wait (a refresh may replace
  // the rows meanwhile).
  struct SelectedRow {
    QString Id;
    QString DisplayName;
    std::optional<QString> Account;
    // The row's currency when it differs from the journal's, else "".
    QString SourceCurrency;
  };
  QCoro::Task<> ImportAfterFetchAsync(std::vector<SelectedRow> selected,
                                      std::vector<SimpleFinTransaction> transactions,
                                      std::optional<QDate> lower, std::optional<QDate> upper);
  QCoro::Task<> ApplyReviewAsync(int selected_count);
  void UpdateAvailableAccountNames();
  std::shared_ptr<const SimpleFinAccountViewModel::ExistingNames> FoldedExistingNames() const;
  void ShowRows(std::vector<SimpleFinAccountViewModel*> rows);
  void CloseReview() { review_.Close(); }
  bool HasAccessUrl() const { return access_url_ && !access_url_->isEmpty(); }

  void SetIsSetupMode(bool setup);
  void SetIsLoading(bool loading);
  void SetErrorMessage(std::optional<QString> message);
  void SetSuccessMessage(std::optional<QString> message);
  void SetHasUnsavedMappings(bool unsaved);

  std::shared_ptr<ISimpleFinService> simplefin_;
  std::shared_ptr<ICredentialStore> secrets_;
  ImportReviewServices services_;

  // The bridge's credentials: kept here and in the secret store only.
  std::optional<QString> access_url_;
  std::vector<Account> journal_accounts_;
  NewJournalHandler new_journal_handler_;
  bool date_defaults_applied_ = false;

  bool is_setup_mode_ = true;
  QString setup_token_;
  bool is_loading_ = false;
  std::optional<QString> error_message_;
  std::optional<QString> success_message_;
  ObjectList<SimpleFinAccountViewModel> accounts_;
  QStringList available_account_names_;
  bool is_disconnect_armed_ = false;
  bool has_unsaved_mappings_ = false;
  HostedImportReview review_{*this};

  AsyncCommand* claim_token_command_ = nullptr;
  AsyncCommand* refresh_accounts_command_ = nullptr;
  AsyncCommand* sync_selected_command_ = nullptr;
  Command* select_all_accounts_command_ = nullptr;
  Command* unselect_all_accounts_command_ = nullptr;
  AsyncCommand* save_mappings_command_ = nullptr;
  AsyncCommand* disconnect_command_ = nullptr;
};

}  // namespace quintavel
