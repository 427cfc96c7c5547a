#pragma once

#include <QUrl>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"

namespace quintavel {

// What the composition root hands to several services alike.
class CompositionDefaults {
 public:
  // The HTTP client factory with its two named clients, the default one and "SyncRemote", both
  // with `base_address` when one is given. The root makes one and shares it.
  static std::shared_ptr<IHttpClientFactory> DefaultHttpClientFactory(
      std::optional<QUrl> base_address = std::nullopt);
};

}  // namespace quintavel
