#include "Infrastructure/Http/HttpMessageHandler.h"

namespace quintavel {

QCoro::Task<Result<HttpResponse>> DelegatingHandler::SendAsync(HttpRequest request,
                                                               CancellationToken cancel) {
  return SendInnerAsync(std::move(request), std::move(cancel));
}

QCoro::Task<Result<HttpResponse>> DelegatingHandler::SendInnerAsync(HttpRequest request,
                                                                    CancellationToken cancel) {
  // Kept in the frame so a pipeline rebuilt meanwhile cannot pull the stage away mid-request.
  std::shared_ptr<HttpMessageHandler> inner = inner_;
  if (!inner) {
    co_return Error(
        ErrorCode::Exception,
        QStringLiteral("The HTTP handler has no inner handler to send the request to."));
  }
  Result<HttpResponse> response = co_await inner->SendAsync(std::move(request), std::move(cancel));
  co_return response;
}

}  // namespace quintavel
