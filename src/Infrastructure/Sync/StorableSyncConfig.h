#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Application/ValueObjects/SyncConfig.h"
#include "Common/Result.h"

namespace quintavel {

// One secret found written into a configuration's field, with the secret-store key its remote
// reads it from.
struct SecretToKeep {
  QString Key;
  QString Value;
};

struct StorableSyncConfig {
  SyncConfig Config;
  std::vector<SecretToKeep> Secrets;
  // Why the configuration cannot be stored; Config is then the one given.
  std::optional<Error> Refusal;
};

// The configuration as it may be stored (in the journal folder's configuration, which is committed
// and pushed): every address, name and path field of every kind keeps only a form known to carry
// no secret (see git::ToStorableAddress), and what was taken out of it comes back as the secrets
// to keep. A field that holds something else that might be a secret fails the whole
// configuration, with a message naming the field and never repeating its text.
StorableSyncConfig ToStorableSyncConfig(const SyncConfig& config);

// The remotes as they may be stored; an error when one of them still holds a secret or refuses.
Result<std::vector<SyncConfig>> StorableRemotes(std::vector<SyncConfig> remotes);

}  // namespace quintavel
