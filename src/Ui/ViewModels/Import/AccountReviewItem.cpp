/*
 * Splits an account path into a type and a name that can be edited separately, keeping the path it
 * came from.
 */
#include "Ui/ViewModels/Import/AccountReviewItem.h"

namespace quintavel {

AccountReviewItem::AccountReviewItem(QObject* parent) : ViewModelBase(parent) {}

const QStringList& AccountReviewItem::AccountTypes() {
  static const QStringList types{QStringLiteral("Assets"), QStringLiteral("Liabilities"),
                                 QStringLiteral("Tracking"), QStringLiteral("Equity")};
  return types;
}

AccountReviewItem* AccountReviewItem::FromPath(const QString& path, QObject* parent) {
  auto* item = new AccountReviewItem(parent);
  item->source_path_ = path;
  const qsizetype colon = path.indexOf(u':');
  // Only a listed type, matched with exact case, is split off: "Assets:Bank:Checking" gives
  // "Assets" and "Bank:Checking", while "Expenses:Food", ":Cash" and a path without a colon become
  // the name whole.
  if (colon > 0 && AccountTypes().contains(path.left(colon))) {
    item->account_type_ = path.left(colon);
    item->account_name_ = path.mid(colon + 1);
  } else {
    item->account_name_ = path;
  }
  return item;
}

void AccountReviewItem::SetAccountType(const QString& type) {
  SetProperty(account_type_, type, QStringLiteral("AccountType"), {QStringLiteral("FullPath")});
}

void AccountReviewItem::SetAccountName(const QString& name) {
  SetProperty(account_name_, name, QStringLiteral("AccountName"), {QStringLiteral("FullPath")});
}

}  // namespace quintavel
