#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Accounts/AccountGroupViewModel.h"
#include "Ui/ViewModels/Accounts/AccountListing.h"
#include "Ui/ViewModels/Accounts/AccountRowViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IRecordRepo;
struct JournalLoadedEvent;

// One choice of account type on the accounts screen ("Credit Card", indented one level under
// "Liability").
struct AccountTypeOption {
  AccountType Type;
  QString Label;

  static QString GetLabelFor(AccountType type);
  // The number of ":" in the type's root segment.
  int IndentLevel() const;

  friend bool operator==(const AccountTypeOption&, const AccountTypeOption&) = default;
};

// The accounts screen: the journal's asset, liability and tracking accounts with their balances
// as of today, grouped; adds, renames, moves to another type and deletes accounts, and opens an
// account's records in the register. Every change goes through the account repository, whose
// reload then rebuilds the screen.
class AccountsViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ObjectListModel* accountGroups READ AccountGroupsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* flatRows READ FlatRowsModel CONSTANT FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(bool isNarrow READ IsNarrow WRITE SetIsNarrow NOTIFY isNarrowChanged FINAL)
  Q_PROPERTY(bool isWide READ IsWide WRITE SetIsWide NOTIFY isWideChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool isAddAccountOpen READ IsAddAccountOpen WRITE SetIsAddAccountOpen NOTIFY
                 isAddAccountOpenChanged FINAL)
  Q_PROPERTY(QString newAccountName READ NewAccountName WRITE SetNewAccountName NOTIFY
                 newAccountNameChanged FINAL)
  // The kind number of the chosen type (AccountType::Kind).
  Q_PROPERTY(int newAccountType READ NewAccountTypeValue WRITE SetNewAccountTypeValue NOTIFY
                 newAccountTypeChanged FINAL)
  Q_PROPERTY(bool canAddAccount READ CanAddAccount NOTIFY canAddAccountChanged FINAL)
  Q_PROPERTY(QObject* selectedRow READ SelectedRow NOTIFY selectedRowChanged FINAL)
  Q_PROPERTY(bool canRenameSelected READ CanRenameSelected NOTIFY canRenameSelectedChanged FINAL)
  Q_PROPERTY(bool canDeleteSelected READ CanDeleteSelected NOTIFY canDeleteSelectedChanged FINAL)
  Q_PROPERTY(bool canViewSelectedRecords READ CanViewSelectedRecords NOTIFY
                 canViewSelectedRecordsChanged FINAL)
  Q_PROPERTY(bool showDeleteBanner READ ShowDeleteBanner NOTIFY showDeleteBannerChanged FINAL)
  Q_PROPERTY(QString deleteBannerText READ DeleteBannerText NOTIFY deleteBannerTextChanged FINAL)
  // Maps of {type (kind number), label, indentLevel}.
  Q_PROPERTY(QVariantList selectableAccountTypes READ SelectableAccountTypesList CONSTANT FINAL)

  Q_PROPERTY(quintavel::Command* openAddAccountCommand READ OpenAddAccountCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* cancelAddAccountCommand READ CancelAddAccountCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addAccountCommand READ AddAccountCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* renameSelectedCommand READ RenameSelectedCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* changeSelectedTypeCommand READ ChangeSelectedTypeCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* viewSelectedRecordsCommand READ ViewSelectedRecordsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* viewAccountRecordsCommand READ ViewAccountRecordsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* deleteSelectedCommand READ DeleteSelectedCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* confirmDeleteCommand READ ConfirmDeleteCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelDeleteCommand READ CancelDeleteCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)

 public:
  AccountsViewModel(std::shared_ptr<IRecordRepo> records, std::shared_ptr<IAccountRepo> accounts,
                    std::shared_ptr<IBus> bus, QObject* parent = nullptr);

  ObjectList<AccountGroupViewModel>& AccountGroups() { return *account_groups_; }
  ObjectListModel* AccountGroupsModel() const { return account_groups_; }
  ObjectListModel& FlatRows() { return *flat_rows_; }
  ObjectListModel* FlatRowsModel() const { return flat_rows_; }
  bool IsLoading() const { return is_loading_; }
  bool IsNarrow() const { return is_narrow_; }
  void SetIsNarrow(bool narrow);
  bool IsWide() const { return !is_narrow_; }
  void SetIsWide(bool wide) { SetIsNarrow(!wide); }
  const QString& ErrorMessage() const { return error_message_; }
  bool IsAddAccountOpen() const { return is_add_account_open_; }
  void SetIsAddAccountOpen(bool open);
  const QString& NewAccountName() const { return new_account_name_; }
  void SetNewAccountName(QString name);
  AccountType NewAccountType() const { return new_account_type_; }
  void SetNewAccountType(AccountType type);
  int NewAccountTypeValue() const { return static_cast<int>(new_account_type_.GetKind()); }
  void SetNewAccountTypeValue(int kind);
  bool CanAddAccount() const { return !new_account_name_.trimmed().isEmpty(); }
  QObject* SelectedRow() const { return selected_row_; }
  bool CanRenameSelected() const { return SelectedAccount() != nullptr; }
  bool CanDeleteSelected() const { return SelectedAccount() != nullptr; }
  bool CanViewSelectedRecords() const { return SelectedAccount() != nullptr; }
  bool ShowDeleteBanner() const { return show_delete_banner_; }
  const QString& DeleteBannerText() const { return delete_banner_text_; }
  const std::vector<AccountTypeOption>& SelectableAccountTypes() const {
    return selectable_account_types_;
  }
  QVariantList SelectableAccountTypesList() const;

  // Lists the accounts again from the loaded journal.
  QCoro::Task<> LoadAsync();
  // Selects a group, an account row or nothing.
  Q_INVOKABLE void Select(QObject* item);
  void RebuildFlatRows();
  // Saves a new name typed for `row`; true when it was saved or did not change anything.
  QCoro::Task<bool> RenameAccountAsync(AccountRowViewModel* row, QString name);
  QCoro::Task<> DeleteAccountAsync(AccountRowViewModel* row);

  Command* OpenAddAccountCommand();
  Command* CancelAddAccountCommand();
  Command* AddAccountCommand();
  Command* RenameSelectedCommand();
  // Parameter: the kind number of the new type.
  Command* ChangeSelectedTypeCommand();
  Command* ViewSelectedRecordsCommand();
  // Parameter: the account row.
  Command* ViewAccountRecordsCommand();
  Command* DeleteSelectedCommand();
  Command* ConfirmDeleteCommand();
  Command* CancelDeleteCommand();
  Command* DismissErrorCommand();

 signals:
  void isLoadingChanged();
  void isNarrowChanged();
  void isWideChanged();
  void errorMessageChanged();
  void isAddAccountOpenChanged();
  void newAccountNameChanged();
  void newAccountTypeChanged();
  void canAddAccountChanged();
  void selectedRowChanged();
  void canRenameSelectedChanged();
  void canDeleteSelectedChanged();
  void canViewSelectedRecordsChanged();
  void showDeleteBannerChanged();
  void deleteBannerTextChanged();

 private:
  AccountRowViewModel* SelectedAccount() const;
  void SetIsLoading(bool loading);
  void SetErrorMessage(QString message);
  void SetShowDeleteBanner(bool show);
  void SetDeleteBannerText(QString text);
  void SetSelectedRow(QObject* row);
  QCoro::Task<> OnJournalLoaded(JournalLoadedEvent event);
  QCoro::Task<> AddAccountAsync();
  QCoro::Task<> ChangeSelectedTypeAsync(QVariant type);
  QCoro::Task<> ViewAccountRecordsAsync(AccountRowViewModel* row);
  QCoro::Task<> ConfirmDeleteAsync();
  void ShowDeleteBannerFor(AccountRowViewModel* row);
  void ApplyListing(AccountListing listing);
  // Why `path` cannot be given to an account other than `current`: it would not read back as
  // written, or another account already has it. Nothing when it can.
  std::optional<QString> ProblemWithNewPath(const AccountPath& path,
                                            const AccountPath* current) const;

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IAccountRepo> accounts_;
  std::shared_ptr<IBus> bus_;
  Subscriber journal_loaded_;

  ObjectList<AccountGroupViewModel>* account_groups_;
  ObjectListModel* flat_rows_;
  std::vector<AccountPath> known_paths_;
  // The listing last made and what it was made of: shown again, a section's visit over the same
  // journal and day does not walk every record again.
  std::optional<AccountListing> listing_;
  std::weak_ptr<const RecordList> listed_records_;
  std::shared_ptr<const std::vector<Account>> listed_accounts_;
  QDate listed_on_;
  int load_generation_ = 0;
  bool is_loading_ = false;
  bool is_narrow_ = false;
  QString error_message_;
  bool is_add_account_open_ = false;
  QString new_account_name_;
  AccountType new_account_type_ = AccountType::Asset();
  QPointer<QObject> selected_row_;
  bool show_delete_banner_ = false;
  QString delete_banner_text_;
  std::vector<AccountTypeOption> selectable_account_types_;

  Command* open_add_account_command_ = nullptr;
  Command* cancel_add_account_command_ = nullptr;
  AsyncCommand* add_account_command_ = nullptr;
  Command* rename_selected_command_ = nullptr;
  AsyncCommand* change_selected_type_command_ = nullptr;
  AsyncCommand* view_selected_records_command_ = nullptr;
  AsyncCommand* view_account_records_command_ = nullptr;
  Command* delete_selected_command_ = nullptr;
  AsyncCommand* confirm_delete_command_ = nullptr;
  Command* cancel_delete_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
};

}  // namespace quintavel
