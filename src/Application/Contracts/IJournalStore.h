#pragma once

#include <QString>

#include "Application/ValueObjects/ResolvedLocation.h"
#include "Common/Result.h"

namespace quintavel {

// Makes a journal that an external storage provider holds reachable, given the provider's handle.
class IJournalStore {
 public:
  virtual ~IJournalStore() = default;
  virtual Result<ResolvedLocation> Open(const QString& handle) = 0;
};

}  // namespace quintavel
