#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/MixedAmount.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Accounts/AccountRowViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class AccountsViewModel;

// A group header of the accounts screen ("ASSETS") with the group's accounts. Groups are made
// anew by every load, so their totals never change.
class AccountGroupViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the accounts screen")
  Q_PROPERTY(QString groupName READ GroupName CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* accounts READ AccountsModel CONSTANT FINAL)
  Q_PROPERTY(QString totalBalanceText READ TotalBalanceText CONSTANT FINAL)
  Q_PROPERTY(bool isExpanded READ IsExpanded WRITE SetIsExpanded NOTIFY isExpandedChanged FINAL)
  Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged FINAL)
  Q_PROPERTY(quintavel::Command* toggleExpandedCommand READ ToggleExpandedCommand CONSTANT FINAL)

 public:
  // Takes the rows over.
  AccountGroupViewModel(AccountsViewModel* owner, QString group_name, AccountType type,
                        std::vector<AccountRowViewModel*> rows, QObject* parent = nullptr);

  const QString& GroupName() const { return group_name_; }
  AccountType Type() const { return type_; }
  ObjectList<AccountRowViewModel>& Accounts() { return *accounts_; }
  ObjectListModel* AccountsModel() const { return accounts_; }
  // The rows' balances added per commodity.
  MixedAmount TotalBalance() const;
  QString TotalBalanceText() const;
  bool IsExpanded() const { return is_expanded_; }
  void SetIsExpanded(bool expanded);
  bool IsSelected() const { return is_selected_; }
  void SetIsSelected(bool selected);

  // Expands or collapses the group and lists the screen's rows again.
  Command* ToggleExpandedCommand();

 signals:
  void isExpandedChanged();
  void isSelectedChanged();

 private:
  QPointer<AccountsViewModel> owner_;
  QString group_name_;
  AccountType type_;
  ObjectList<AccountRowViewModel>* accounts_;
  bool is_expanded_ = true;
  bool is_selected_ = false;
  Command* toggle_expanded_command_ = nullptr;
};

}  // namespace quintavel
