#include "Ui/ViewModels/Accounts/AccountGroupViewModel.h"

#include <utility>

#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Accounts/AccountListing.h"
#include "Ui/ViewModels/Accounts/AccountsViewModel.h"

namespace quintavel {

AccountGroupViewModel::AccountGroupViewModel(AccountsViewModel* owner, QString group_name,
                                             AccountType type,
                                             std::vector<AccountRowViewModel*> rows,
                                             QObject* parent)
    : ViewModelBase(parent),
      owner_(owner),
      group_name_(std::move(group_name)),
      type_(type),
      accounts_(new ObjectList<AccountRowViewModel>(ObjectListModel::Ownership::Owning, this)) {
  accounts_->Reset(std::move(rows));
}

MixedAmount AccountGroupViewModel::TotalBalance() const {
  MixedAmount total;
  for (AccountRowViewModel* row : accounts_->Typed()) total = total.Add(row->Balance());
  return total;
}

QString AccountGroupViewModel::TotalBalanceText() const {
  const auto formatter = CurrencyFormatConverter::Formatter();
  return AccountListing::FormatBalance(TotalBalance(), formatter.get());
}

void AccountGroupViewModel::SetIsExpanded(bool expanded) {
  SetProperty(is_expanded_, expanded, QStringLiteral("IsExpanded"));
}

void AccountGroupViewModel::SetIsSelected(bool selected) {
  SetProperty(is_selected_, selected, QStringLiteral("IsSelected"));
}

Command* AccountGroupViewModel::ToggleExpandedCommand() {
  return EnsureCommand(toggle_expanded_command_, [this] {
    SetIsExpanded(!is_expanded_);
    if (owner_) owner_->RebuildFlatRows();
  });
}

}  // namespace quintavel
