#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// One stage of a client's pipeline: takes a request and answers a response (any status code) or
// a transport failure. The last stage sends it over the network.
class HttpMessageHandler {
 public:
  virtual ~HttpMessageHandler() = default;
  virtual QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                                      CancellationToken cancel) = 0;
};

// A stage that may look at or change the request and the response and passes the request on to
// the next stage (the CORS proxy, for one, rewrites the address). The factory links the stages
// when it builds a client; a handler object belongs to one pipeline.
class DelegatingHandler : public HttpMessageHandler {
 public:
  void SetInnerHandler(std::shared_ptr<HttpMessageHandler> inner) { inner_ = std::move(inner); }
  const std::shared_ptr<HttpMessageHandler>& InnerHandler() const { return inner_; }

  // Passes the request on unchanged; override to do more.
  QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                              CancellationToken cancel) override;

 protected:
  // Sends through the next stage; a handler without one fails the request.
  QCoro::Task<Result<HttpResponse>> SendInnerAsync(HttpRequest request, CancellationToken cancel);

 private:
  std::shared_ptr<HttpMessageHandler> inner_;
};

}  // namespace quintavel
