#include "Infrastructure/Sync/Remotes/HttpSend.h"

#include <utility>

#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpError.h"

namespace quintavel {

QCoro::Task<HttpResponse> SendOnceAsync(IHttpClient& client, HttpRequest request,
                                        CancellationToken cancel) {
  Result<HttpResponse> response = co_await client.SendAsync(std::move(request), cancel);
  if (!response.IsOk()) {
    if (response.Error().Code == ErrorCode::Cancelled) throw OperationCancelled();
    throw HttpError(response.Error().Message);
  }
  co_return std::move(response).Value();
}

}  // namespace quintavel
