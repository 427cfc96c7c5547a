#pragma once

#include <memory>
#include <mutex>

#include "Application/ValueObjects/ResolvedLocation.h"

namespace quintavel {

// The access handle of the journal that is open. It starts with the empty handle; the service
// that opens journals replaces it and releases the one it replaced.
class CurrentJournalScope {
 public:
  std::shared_ptr<JournalAccess> Access() const {
    std::lock_guard lock(mutex_);
    return access_;
  }
  // Stores `access` and gives back the handle it replaced, for the caller to release.
  std::shared_ptr<JournalAccess> Replace(std::shared_ptr<JournalAccess> access) {
    std::lock_guard lock(mutex_);
    std::swap(access_, access);
    return access;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<JournalAccess> access_ = JournalAccess::Empty();
};

}  // namespace quintavel
