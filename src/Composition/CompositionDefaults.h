#pragma once

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <functional>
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

  // Runs `step` on a thread of its own (with an event loop, so its waits never need the caller's
  // blocked thread) and returns when it has ended; its exception is rethrown as it was.
  static void RunSync(std::function<QCoro::Task<>()> step);
};

}  // namespace quintavel
