#include "Infrastructure/Http/HttpClientFactory.h"

#include "Infrastructure/Http/HttpClient.h"
#include "Infrastructure/Http/QtNetworkHandler.h"

namespace quintavel {

HttpClientFactory::HttpClientFactory(std::optional<QUrl> base_address) {
  HttpClientOptions options;
  options.BaseAddress = std::move(base_address);
  options_.insert(QString(), options);
  options_.insert(kSyncRemote, options);
}

HttpClientFactory::~HttpClientFactory() = default;

std::shared_ptr<IHttpClient> HttpClientFactory::CreateClient(const QString& name) {
  std::lock_guard lock(mutex_);
  return std::make_shared<HttpClient>(PipelineFor(name), options_.value(name).BaseAddress);
}

void HttpClientFactory::Configure(const QString& name, HttpClientOptions options) {
  std::lock_guard lock(mutex_);
  options_.insert(name, std::move(options));
  pipelines_.remove(name);
}

void HttpClientFactory::AddHandler(const QString& name, HttpClientOptions::HandlerFactory handler) {
  std::lock_guard lock(mutex_);
  HttpClientOptions options = options_.value(name);
  options.Handlers.push_back(std::move(handler));
  options_.insert(name, std::move(options));
  pipelines_.remove(name);
}

std::shared_ptr<HttpMessageHandler> HttpClientFactory::PipelineFor(const QString& name) {
  if (auto found = pipelines_.constFind(name); found != pipelines_.constEnd()) return *found;

  std::shared_ptr<QtNetworkHandler>& network = network_handlers_[name];
  if (!network) network = std::make_shared<QtNetworkHandler>();
  std::shared_ptr<HttpMessageHandler> inner = network;
  const HttpClientOptions options = options_.value(name);
  for (auto it = options.Handlers.rbegin(); it != options.Handlers.rend(); ++it) {
    std::shared_ptr<DelegatingHandler> stage = (*it)();
    if (!stage) continue;
    stage->SetInnerHandler(inner);
    inner = stage;
  }
  pipelines_.insert(name, inner);
  return inner;
}

}  // namespace quintavel
