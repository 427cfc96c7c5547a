#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// Builds one complete request; called again for each attempt of a send that retries, so that each
// attempt sends a body of its own and the token current when it is built.
using HttpRequestFactory = std::function<HttpRequest()>;

// One exchange of the HTTP file stores (WebDAV, Dropbox), whose retry loops judge failures as
// exceptions: the answer whatever its status. Throws HttpError with the transport's
// message, or OperationCancelled.
QCoro::Task<HttpResponse> SendOnceAsync(IHttpClient& client, HttpRequest request,
                                        CancellationToken cancel);

}  // namespace quintavel
