/*
 * Turns account lists into the name lists the import review offers, and checks whether a given
 * path is still unknown. Importable and Categories both finish in Sorted, and nothing is kept
 * between calls.
 */
#include "Ui/ViewModels/ImportReview/ImportReviewAccountNames.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <utility>

namespace quintavel {

namespace {

QStringList Sorted(QStringList names) {
  const QCollator collator{QLocale()};
  // The collator itself serves as the comparison, so accented and mixed-case names follow the
  // default locale's order instead of plain character codes.
  std::sort(names.begin(), names.end(), collator);
  return names;
}

}  // namespace

QStringList ImportReviewAccountNames::Importable(const std::vector<Account>& accounts) {
  QStringList names;
  for (const Account& account : accounts) {
    const AccountType type = account.Type();
    // A declared credit card is a liability too, and bank files of cards are imported.
    if (type == AccountType::Asset() || type == AccountType::Liability() ||
        type == AccountType::CreditCard()) {
      names.append(account.Path.ToString());
    }
  }
  return Sorted(std::move(names));
}

QStringList ImportReviewAccountNames::Categories(const std::vector<Account>& categories) {
  QStringList names;
  QSet<QString> seen;
  for (const Account& account : categories) {
    QString name = account.Path.DisplayName();
    // Categories with equal display names collapse into one entry; the match is exact, so "Food"
    // and "food" would both stay.
    if (seen.contains(name)) continue;
    seen.insert(name);
    names.append(std::move(name));
  }
  return Sorted(std::move(names));
}

bool ImportReviewAccountNames::IsNew(const std::vector<Account>& accounts, const QString& path) {
  if (accounts.empty() || path.trimmed().isEmpty()) return false;
  return std::none_of(accounts.begin(), accounts.end(), [&path](const Account& account) {
    return account.Path.ToString().compare(path, Qt::CaseInsensitive) == 0;
  });
}

}  // namespace quintavel
