/*
 * Turns a list of account paths into one sorted record per distinct account, and prints a record
 * as text.
 */
#include "Ui/ViewModels/Import/DiscoveredAccount.h"

#include <QSet>
#include <algorithm>

namespace quintavel {

QString DiscoveredAccount::ToString() const {
  return QStringLiteral("DiscoveredAccount { Key = ") + Key + QStringLiteral(", DisplayName = ") +
         DisplayName + QStringLiteral(", DefaultTarget = ") + DefaultTarget + QStringLiteral(" }");
}

std::vector<DiscoveredAccount> DiscoveredAccount::FromPaths(const QStringList& paths) {
  std::vector<DiscoveredAccount> accounts;
  QSet<QString> seen;
  for (const QString& path : paths) {
    const QString folded = path.toCaseFolded();
    // "Assets:Bank" and "assets:bank" fold to the same text, so the second one met is skipped and
    // the first spelling becomes key, label and proposal.
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    accounts.push_back(DiscoveredAccount{path, path, path});
  }
  std::stable_sort(accounts.begin(), accounts.end(),
                   [](const DiscoveredAccount& a, const DiscoveredAccount& b) {
                     return a.Key.compare(b.Key, Qt::CaseInsensitive) < 0;
                   });
  return accounts;
}

}  // namespace quintavel
