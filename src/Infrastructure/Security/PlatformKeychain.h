#pragma once

#include <memory>

#include "Infrastructure/Security/IKeychain.h"

namespace quintavel {

// The keychain of the system the program runs on: the `security` tool on macOS, the Secret
// Service (`secret-tool`) elsewhere.
std::shared_ptr<IKeychain> CreatePlatformKeychain();

}  // namespace quintavel
