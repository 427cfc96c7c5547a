#pragma once

#include <QString>
#include <memory>

#include "Application/Contracts/IJournalStore.h"
#include "Application/ValueObjects/JournalLocation.h"
#include "Application/ValueObjects/ResolvedLocation.h"
#include "Common/Result.h"

namespace quintavel {

// Turns a journal's path into the location that the settings remember, and a remembered location
// back into a path to open. Paths below the journals root are remembered relative to it, so the
// root may move; on the desktop the root is empty and every path is kept as it is.
class JournalLocationResolver {
 public:
  JournalLocationResolver(QString root, std::shared_ptr<IJournalStore> store);

  // AppPrivate when `path` lies below the root (compared exactly), else LocalPath. Does not check
  // that the path exists.
  JournalLocation ToLocation(const QString& path) const;
  // The path to open and the handle that keeps it reachable. Does not check that the path exists.
  Result<ResolvedLocation> Resolve(const JournalLocation& location) const;

 private:
  QString root_;
  std::shared_ptr<IJournalStore> store_;
};

}  // namespace quintavel
