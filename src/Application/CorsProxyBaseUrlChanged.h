#pragma once

#include <QString>
#include <optional>

#include "Common/Bus/IMessage.h"
#include "Common/RecordText.h"

namespace quintavel {

// A CORS-proxy configuration instance changed its base address; the other instances follow.
struct CorsProxyBaseUrlChanged final : IEvent {
  explicit CorsProxyBaseUrlChanged(std::optional<QString> base_url = std::nullopt)
      : BaseUrl(std::move(base_url)) {}
  std::optional<QString> BaseUrl;
  bool operator==(const CorsProxyBaseUrlChanged& other) const { return BaseUrl == other.BaseUrl; }
  QString ToString() const {
    return RecordText(u"CorsProxyBaseUrlChanged", {{u"BaseUrl", ToText(BaseUrl)}});
  }
};

}  // namespace quintavel
