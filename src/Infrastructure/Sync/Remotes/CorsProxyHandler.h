#pragma once

#include <QString>
#include <QUrl>

#include "Infrastructure/Http/HttpMessageHandler.h"

namespace quintavel {

// Sends every request through the CORS proxy the user turned on: a request for
// scheme://host:port/path?query goes to <proxy base>/host:port/path?query. The port stays when
// the address names one (a server on a non-standard port stays reachable); the scheme and any
// user information are not carried over.
class CorsProxyHandler final : public DelegatingHandler {
 public:
  explicit CorsProxyHandler(QString proxy_base_url);

  QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                              CancellationToken cancel) override;

  // The address a request for `url` is sent to.
  QUrl Rewrite(const QUrl& url) const;
  static QUrl Rewrite(const QString& proxy_base_url, const QUrl& url);

  const QString& ProxyBaseUrl() const { return proxy_base_url_; }

 private:
  QString proxy_base_url_;
};

}  // namespace quintavel
