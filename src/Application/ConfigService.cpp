#include "Application/ConfigService.h"

#include "Application/CorsProxyBaseUrlChanged.h"
#include "Common/Tasks.h"

namespace quintavel {

ConfigService::ConfigService(std::shared_ptr<IBus> bus) : bus_(std::move(bus)) {
  // Stores directly rather than through the setter, so following a change never republishes it.
  subscription_ = bus_->Subscribe<CorsProxyBaseUrlChanged>([this](CorsProxyBaseUrlChanged event) {
    std::lock_guard lock(mutex_);
    base_url_ = std::move(event.BaseUrl);
  });
}

// The handler points at this instance: it must not outlive it.
ConfigService::~ConfigService() { Dispose(); }

std::optional<QString> ConfigService::CorsProxyBaseUrl() const {
  std::lock_guard lock(mutex_);
  return base_url_;
}

void ConfigService::SetCorsProxyBaseUrl(std::optional<QString> base_url) {
  {
    std::lock_guard lock(mutex_);
    if (base_url_ == base_url) return;
    base_url_ = base_url;
  }
  FireAndForget(bus_->PublishCore(CorsProxyBaseUrlChanged(std::move(base_url))));
}

void ConfigService::Dispose() { subscription_.Dispose(); }

}  // namespace quintavel
