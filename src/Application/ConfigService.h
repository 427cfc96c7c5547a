#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"

namespace quintavel {

// The base address of the optional CORS proxy for forge requests, held in memory only and absent
// at start. Each user gets an instance of its own; the instances follow each other through
// CorsProxyBaseUrlChanged on the bus, so once a setter returns every instance holds the new value.
class ConfigService {
 public:
  explicit ConfigService(std::shared_ptr<IBus> bus);
  ~ConfigService();
  ConfigService(const ConfigService&) = delete;
  ConfigService& operator=(const ConfigService&) = delete;

  std::optional<QString> CorsProxyBaseUrl() const;
  // Stores a changed value and announces it (without waiting); the same value does nothing.
  void SetCorsProxyBaseUrl(std::optional<QString> base_url);

  // Stops following the other instances. Calling it again does nothing.
  void Dispose();

 private:
  std::shared_ptr<IBus> bus_;
  Subscriber subscription_;
  // Set from the handler as well as the setter, which may run on different threads.
  mutable std::mutex mutex_;
  std::optional<QString> base_url_;
};

}  // namespace quintavel
