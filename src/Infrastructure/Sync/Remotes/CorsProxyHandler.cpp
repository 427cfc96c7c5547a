/*
 * Redirects each request to the proxy by rewriting its address, then hands it to the inner handler
 * and returns that response unchanged.
 */
#include "Infrastructure/Sync/Remotes/CorsProxyHandler.h"

namespace quintavel {

CorsProxyHandler::CorsProxyHandler(QString proxy_base_url)
    : proxy_base_url_(std::move(proxy_base_url)) {}

QUrl CorsProxyHandler::Rewrite(const QUrl& url) const { return Rewrite(proxy_base_url_, url); }

QUrl CorsProxyHandler::Rewrite(const QString& proxy_base_url, const QUrl& url) {
  QString base = proxy_base_url;
  while (base.endsWith(u'/')) base.chop(1);
  QString target = base + u'/' + url.host(QUrl::FullyEncoded);
  // QUrl gives -1 when the address names no port.
  if (url.port() != -1) target += u':' + QString::number(url.port());
  QString path = url.path(QUrl::FullyEncoded);
  // Without this, an address with no path would run its query straight into the host.
  if (!path.startsWith(u'/')) path.prepend(u'/');
  target += path;
  if (url.hasQuery()) target += u'?' + url.query(QUrl::FullyEncoded);
  // The parts were taken fully encoded, so they are parsed as encoded; escapes such as %20 survive
  // as they were.
  return QUrl::fromEncoded(target.toUtf8());
}

QCoro::Task<Result<HttpResponse>> CorsProxyHandler::SendAsync(HttpRequest request,
                                                              CancellationToken cancel) {
  // An empty address is left empty instead of turning into the proxy's own.
  if (!request.Url.isEmpty()) request.Url = Rewrite(request.Url);
  Result<HttpResponse> response = co_await SendInnerAsync(std::move(request), std::move(cancel));
  co_return response;
}

}  // namespace quintavel
