// The accounts screen over the demo journal: the grouped accounts, the add popup, an account
// being renamed in place and the delete question.
#include <QQuickItem>

#include "Gallery/ScreenGallery.h"
#include "Ui/ViewModels/Accounts/AccountsViewModel.h"

namespace quintavel::gallery {
namespace {

AccountsViewModel* Accounts(ShotContext& shot) {
  return shot.Root.Resolve<AccountsViewModel>().get();
}

// Selects the first account row of the list.
void SelectFirstAccount(ShotContext& shot) {
  AccountsViewModel* accounts = Accounts(shot);
  for (QObject* item : accounts->FlatRows().Items()) {
    if (qobject_cast<AccountRowViewModel*>(item) != nullptr) {
      accounts->Select(item);
      break;
    }
  }
  shot.Settle();
}

void ShowAccounts(ShotContext& shot) {
  shot.Main.NavigateToAccounts();
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(AccountsShots) {
  return {{QStringLiteral("accounts"), ShowAccounts},
          {QStringLiteral("accounts-add"),
           [](ShotContext& shot) {
             ShowAccounts(shot);
             shot.Click(QStringLiteral("AddAccountButton"));
             Accounts(shot)->SetNewAccountName(QStringLiteral("Savings"));
             shot.Settle();
           }},
          {QStringLiteral("accounts-rename"),
           [](ShotContext& shot) {
             ShowAccounts(shot);
             SelectFirstAccount(shot);
             shot.Click(QStringLiteral("RenameButton"));
           }},
          {QStringLiteral("accounts-delete"), [](ShotContext& shot) {
             ShowAccounts(shot);
             SelectFirstAccount(shot);
             shot.Click(QStringLiteral("DeleteButton"));
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
