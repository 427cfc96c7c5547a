#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "Domain/Entities/Account.h"

namespace quintavel {

// The names the import review offers: the accounts a bank file can be imported into and the
// categories a row can be given, each sorted as the user's language sorts them.
struct ImportReviewAccountNames {
  ImportReviewAccountNames() = delete;

  // Asset, liability and credit-card accounts, by full name.
  static QStringList Importable(const std::vector<Account>& accounts);
  // The categories' display names, each once.
  static QStringList Categories(const std::vector<Account>& categories);
  // Whether `path` (not blank) names none of `accounts`, in any case; false while none are known.
  static bool IsNew(const std::vector<Account>& accounts, const QString& path);
};

}  // namespace quintavel
