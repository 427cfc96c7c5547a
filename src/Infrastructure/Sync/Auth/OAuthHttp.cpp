/*
 * Prepares form posts for OAuth endpoints and sends them. EndpointUrl checks and builds the
 * address, FormBody encodes the fields, and PostFormAsync sends both through the caller's client,
 * turning a failed Result into an exception. Nothing is kept between calls.
 */
#include "Infrastructure/Sync/Auth/OAuthHttp.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Http/HttpError.h"

namespace quintavel::oauth {

QString EscapeDataString(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray FormBody(const std::vector<std::pair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    // Percent-encoding runs first, so a literal "+" is already "%2B" when "%20" becomes "+": "a
    // b+c" gives "a+b%2Bc".
    body += QUrl::toPercentEncoding(name).replace("%20", "+");
    body += '=';
    body += QUrl::toPercentEncoding(value).replace("%20", "+");
  }
  return body;
}

QUrl EndpointUrl(const QString& base, const QString& path) {
  const QString text = TrimEndSlashes(base.trimmed()) + path;
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // The host check catches addresses typed without a scheme: "localhost:3000" parses as scheme
  // "localhost" with no host and is refused.
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
    throw BadArgumentError(QStringLiteral("'%1' is not a valid server address").arg(base));
  }
  return url;
}

QCoro::Task<HttpResponse> PostFormAsync(std::shared_ptr<IHttpClient> client, QUrl url,
                                        QByteArray body, bool accept_json,
                                        CancellationToken cancel) {
  const QString address = url.toString();
  // Has to come before `url` is moved into the request, since the message still reads its host.
  if (!git::MaySendToken(address)) {
    throw BadArgumentError(
        QStringLiteral("Refusing to send sign-in data over unencrypted http to %1. Use an https "
                       "address.")
            .arg(url.host()));
  }
  HttpRequest request;
  request.Method = "POST";
  request.Url = std::move(url);
  request.Headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  if (accept_json) request.Headers.push_back({"Accept", "application/json"});
  request.Body = std::move(body);
  Result<HttpResponse> response = co_await client->SendAsync(std::move(request), cancel);
  if (!response.IsOk()) {
    // Cancellation gets its own exception type so that callers can tell it from a transport
    // failure.
    if (response.Error().Code == ErrorCode::Cancelled) throw OperationCancelled();
    throw HttpError(response.Error().Message);
  }
  co_return std::move(response).Value();
}

}  // namespace quintavel::oauth
