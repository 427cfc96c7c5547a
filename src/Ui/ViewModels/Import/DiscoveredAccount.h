#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quintavel {

// One account named by an import source, as the account-mapping step lists it: the key its saved
// map and the final mapping use, the label shown, and the journal account proposed when no saved
// map applies.
struct DiscoveredAccount {
  QString Key{};
  QString DisplayName{};
  QString DefaultTarget{};

  bool operator==(const DiscoveredAccount&) const = default;
  // "DiscoveredAccount { Key = ..., DisplayName = ..., DefaultTarget = ... }".
  QString ToString() const;

  // One record per path, key, label and proposal all the path: paths that differ only in letter
  // case are one account (the first spelling met is kept), sorted ignoring letter case.
  static std::vector<DiscoveredAccount> FromPaths(const QStringList& paths);
};

}  // namespace quintavel
