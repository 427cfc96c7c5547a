#pragma once

#include <memory>

#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Application/ValueObjects/SyncConfig.h"

namespace quintavel {

// Builds the remote of a configuration's kind.
class ISyncRemoteFactory {
 public:
  virtual ~ISyncRemoteFactory() = default;
  // A new remote on every call, not yet initialised.
  virtual std::shared_ptr<ISyncRemote> Create(const SyncConfig& config) = 0;
};

}  // namespace quintavel
