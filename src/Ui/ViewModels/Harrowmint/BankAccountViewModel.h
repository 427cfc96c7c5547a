#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <optional>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One linked bank account of the bank connections screen: the bank script's id, the journal
// account its rows are reviewed against, the filter for a login that holds several accounts, and
// whether a bank login is stored for the id. Only the link itself is stored; the selection, the
// login mark and the armed remove button live as long as the row.
class BankAccountViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Rows are made by the bank connections screen")
  Q_PROPERTY(QString id READ Id WRITE SetId NOTIFY idChanged FINAL)
  Q_PROPERTY(
      QString quintavelAccount READ QuintavelAccountText NOTIFY quintavelAccountChanged FINAL)
  Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged FINAL)
  Q_PROPERTY(bool hasCredentials READ HasCredentials NOTIFY hasCredentialsChanged FINAL)
  Q_PROPERTY(
      bool hasMultipleAccounts READ HasMultipleAccounts NOTIFY hasMultipleAccountsChanged FINAL)
  Q_PROPERTY(QString accountFilter READ AccountFilter NOTIFY accountFilterChanged FINAL)
  Q_PROPERTY(QString scriptPath READ ScriptPathText NOTIFY scriptPathChanged FINAL)
  Q_PROPERTY(bool isRemoveArmed READ IsRemoveArmed NOTIFY isRemoveArmedChanged FINAL)

 public:
  explicit BankAccountViewModel(QObject* parent = nullptr) : ViewModelBase(parent) {}

  const QString& Id() const { return id_; }
  void SetId(QString id) { SetProperty(id_, std::move(id), QStringLiteral("Id")); }
  const std::optional<QString>& QuintavelAccount() const { return quintavel_account_; }
  void SetQuintavelAccount(std::optional<QString> account) {
    SetProperty(quintavel_account_, std::move(account), QStringLiteral("QuintavelAccount"));
  }
  QString QuintavelAccountText() const { return quintavel_account_.value_or(QString()); }
  bool IsSelected() const { return is_selected_; }
  void SetIsSelected(bool selected) {
    SetProperty(is_selected_, selected, QStringLiteral("IsSelected"));
  }
  bool HasCredentials() const { return has_credentials_; }
  void SetHasCredentials(bool has) {
    SetProperty(has_credentials_, has, QStringLiteral("HasCredentials"));
  }
  bool HasMultipleAccounts() const { return has_multiple_accounts_; }
  void SetHasMultipleAccounts(bool multiple) {
    SetProperty(has_multiple_accounts_, multiple, QStringLiteral("HasMultipleAccounts"));
  }
  const QString& AccountFilter() const { return account_filter_; }
  void SetAccountFilter(QString filter) {
    SetProperty(account_filter_, std::move(filter), QStringLiteral("AccountFilter"));
  }
  const std::optional<QString>& ScriptPath() const { return script_path_; }
  void SetScriptPath(std::optional<QString> path) {
    SetProperty(script_path_, std::move(path), QStringLiteral("ScriptPath"));
  }
  QString ScriptPathText() const { return script_path_.value_or(QString()); }
  bool IsRemoveArmed() const { return is_remove_armed_; }
  void SetIsRemoveArmed(bool armed) {
    SetProperty(is_remove_armed_, armed, QStringLiteral("IsRemoveArmed"));
  }

 signals:
  void idChanged();
  void quintavelAccountChanged();
  void isSelectedChanged();
  void hasCredentialsChanged();
  void hasMultipleAccountsChanged();
  void accountFilterChanged();
  void scriptPathChanged();
  void isRemoveArmedChanged();

 private:
  QString id_;
  std::optional<QString> quintavel_account_;
  bool is_selected_ = false;
  bool has_credentials_ = false;
  bool has_multiple_accounts_ = false;
  QString account_filter_;
  std::optional<QString> script_path_;
  bool is_remove_armed_ = false;
};

}  // namespace quintavel
