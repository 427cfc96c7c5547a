#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Common/CancellationToken.h"
#include "Common/UrlText.h"

namespace quintavel::oauth {

// Waits between device-flow polls; tests pass one that only records the waits. Throws
// OperationCancelled when `cancel` fires during the wait.
using DelayFunction = std::function<QCoro::Task<>(std::chrono::milliseconds, CancellationToken)>;

using quintavel::TrimEndSlashes;

// `text` encoded as a URI data string: everything but A-Z a-z 0-9 - . _ ~ as %XX (upper case).
QString EscapeDataString(const QString& text);

// An application/x-www-form-urlencoded body of the fields in their order.
QByteArray FormBody(const std::vector<std::pair<QString, QString>>& fields);

// The address of `base` (trailing "/" removed) followed by `path`; throws BadArgumentError for
// an address that is not an absolute http(s) one.
QUrl EndpointUrl(const QString& base, const QString& path);

// Posts a form to an OAuth endpoint and answers the whole response, whatever its status. Codes,
// verifiers and tokens only travel encrypted (or to this machine): an http address off the
// loopback is refused with BadArgumentError before anything is sent. A transport failure throws
// HttpError, a cancellation OperationCancelled.
QCoro::Task<HttpResponse> PostFormAsync(std::shared_ptr<IHttpClient> client, QUrl url,
                                        QByteArray body, bool accept_json,
                                        CancellationToken cancel);

}  // namespace quintavel::oauth
