/*
 * Builds the shared HTTP client factory, moving the optional base address into it instead of
 * copying the URL.
 */
#include "Composition/CompositionDefaults.h"

#include "Infrastructure/Http/HttpClientFactory.h"

namespace quintavel {

std::shared_ptr<IHttpClientFactory> CompositionDefaults::DefaultHttpClientFactory(
    std::optional<QUrl> base_address) {
  return std::make_shared<HttpClientFactory>(std::move(base_address));
}

}  // namespace quintavel
