#pragma once

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <memory>
#include <optional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Infrastructure/Http/HttpMessageHandler.h"

namespace quintavel {

// A client over one pipeline of handlers. A relative request address is resolved against the base
// address when the client has one.
class HttpClient final : public IHttpClient {
 public:
  HttpClient(std::shared_ptr<HttpMessageHandler> pipeline, std::optional<QUrl> base_address);

  QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                              CancellationToken cancel = {}) override;

  const std::optional<QUrl>& BaseAddress() const { return base_address_; }

 private:
  std::shared_ptr<HttpMessageHandler> pipeline_;
  std::optional<QUrl> base_address_;
};

}  // namespace quintavel
