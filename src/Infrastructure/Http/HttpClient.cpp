#include "Infrastructure/Http/HttpClient.h"

namespace quintavel {

HttpClient::HttpClient(std::shared_ptr<HttpMessageHandler> pipeline,
                       std::optional<QUrl> base_address)
    : pipeline_(std::move(pipeline)), base_address_(std::move(base_address)) {}

QCoro::Task<Result<HttpResponse>> HttpClient::SendAsync(HttpRequest request,
                                                        CancellationToken cancel) {
  if (base_address_ && request.Url.isRelative()) request.Url = base_address_->resolved(request.Url);
  // The frame holds the pipeline, so dropping the client mid-request is safe.
  std::shared_ptr<HttpMessageHandler> pipeline = pipeline_;
  Result<HttpResponse> response =
      co_await pipeline->SendAsync(std::move(request), std::move(cancel));
  co_return response;
}

}  // namespace quintavel
