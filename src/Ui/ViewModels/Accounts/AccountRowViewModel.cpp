/*
 * Holds one account's display values and runs its in-place rename: starting an edit stores the
 * name, committing shows the new one and leaves the saving to the owning screen, and cancelling or
 * a failed save restores the stored one. The path and balance stay as constructed.
 */
#include "Ui/ViewModels/Accounts/AccountRowViewModel.h"

#include <utility>

#include "Ui/ViewModels/Accounts/AccountsViewModel.h"

namespace quintavel {

AccountRowViewModel::AccountRowViewModel(AccountsViewModel* owner, AccountPath path,
                                         MixedAmount balance, QString balance_text,
                                         int record_count, QObject* parent)
    : ViewModelBase(parent),
      owner_(owner),
      path_(std::move(path)),
      balance_(std::move(balance)),
      balance_text_(std::move(balance_text)),
      record_count_(record_count),
      name_(path_.DisplayName()) {}

void AccountRowViewModel::SetName(QString name) {
  SetProperty(name_, std::move(name), QStringLiteral("Name"));
}

void AccountRowViewModel::SetIsSelected(bool selected) {
  SetProperty(is_selected_, selected, QStringLiteral("IsSelected"));
}

void AccountRowViewModel::SetIsEditing(bool editing) {
  // Only the switch from off to on stores the name. A repeated true during typing would otherwise
  // store half-typed text as the name to go back to.
  if (editing && !is_editing_) {
    SetProperty(name_before_edit_, name_, QStringLiteral("NameBeforeEdit"));
  }
  SetProperty(is_editing_, editing, QStringLiteral("IsEditing"));
}

QCoro::Task<bool> AccountRowViewModel::CommitNameAsync(QString name) {
  QPointer<AccountsViewModel> owner = owner_;
  if (!owner) co_return false;
  SetName(name);
  // A saved name reloads the screen, which replaces this row: then the answer is all that is
  // left to give.
  const KeptAnswer<bool> renamed =
      co_await WhileAliveKeepingAnswer(owner->RenameAccountAsync(this, name));
  // Read from the local answer, since no member may be touched until Alive is known.
  const bool ok = renamed.Value;
  if (!renamed.Alive) co_return ok;
  // A success gets here with the row alive when, for instance, the name left the path unchanged
  // and no reload ran.
  if (ok) {
    SetProperty(name_before_edit_, name, QStringLiteral("NameBeforeEdit"));
  } else {
    SetName(name_before_edit_);
  }
  SetIsEditing(false);
  co_return ok;
}

void AccountRowViewModel::CancelEdit() {
  SetName(name_before_edit_);
  SetIsEditing(false);
}

}  // namespace quintavel
