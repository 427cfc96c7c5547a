#pragma once

#include "Application/Contracts/IJournalStore.h"

namespace quintavel {

// The desktop's journal store: the desktop has no external storage provider, so every handle
// fails to open.
class NullJournalStore final : public IJournalStore {
 public:
  Result<ResolvedLocation> Open(const QString& handle) override;
};

}  // namespace quintavel
