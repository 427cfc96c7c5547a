#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Infrastructure/Http/HttpMessageHandler.h"

namespace quintavel {

class QtNetworkHandler;

// How the clients of one name are built.
struct HttpClientOptions {
  using HandlerFactory = std::function<std::shared_ptr<DelegatingHandler>()>;

  // Relative request addresses are resolved against it.
  std::optional<QUrl> BaseAddress;
  // The stages before the network, outermost first; each factory makes the stage of one pipeline.
  std::vector<HandlerFactory> Handlers;
};

// The program's HTTP client factory with its named clients: the default one (empty name) and
// "SyncRemote", both configured alike. A name that was never configured gets the defaults.
//
// Each name has one pipeline (its stages and one network handler with its own connections),
// built on first use and shared by the clients of that name; changing a name's configuration
// builds a new pipeline for the clients created afterwards. Any thread may create clients and
// change the configuration.
class HttpClientFactory final : public IHttpClientFactory {
 public:
  explicit HttpClientFactory(std::optional<QUrl> base_address = std::nullopt);
  ~HttpClientFactory() override;

  std::shared_ptr<IHttpClient> CreateClient(const QString& name = {}) override;

  // Replaces the configuration of `name`.
  void Configure(const QString& name, HttpClientOptions options);
  // Adds a stage in front of the network for the clients of `name` created from now on; it sits
  // inside the stages added before it.
  void AddHandler(const QString& name, HttpClientOptions::HandlerFactory handler);

 private:
  std::shared_ptr<HttpMessageHandler> PipelineFor(const QString& name);

  std::mutex mutex_;
  QHash<QString, HttpClientOptions> options_;
  QHash<QString, std::shared_ptr<HttpMessageHandler>> pipelines_;
  QHash<QString, std::shared_ptr<QtNetworkHandler>> network_handlers_;
};

}  // namespace quintavel
