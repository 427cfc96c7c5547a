#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <memory>

#include "Application/Contracts/IHttpClientFactory.h"

namespace quintavel {

// A client that adds its default headers to every request that does not set a header of the same
// name itself (compared without regard to case), then sends it through the inner client. The
// headers are set up before the client is shared; reading them concurrently is safe.
class DefaultHeadersHttpClient final : public IHttpClient {
 public:
  explicit DefaultHeadersHttpClient(std::shared_ptr<IHttpClient> inner);

  QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                              CancellationToken cancel = {}) override;

  // Replaces every default header of that name with this one value.
  void Set(const QByteArray& name, const QByteArray& value);
  // Adds a value after the existing ones of that name.
  void Add(const QByteArray& name, const QByteArray& value);
  void Remove(const QByteArray& name);
  bool Contains(const QByteArray& name) const;
  // The first value of that name, or empty.
  QByteArray Value(const QByteArray& name) const;
  const QList<QPair<QByteArray, QByteArray>>& Headers() const { return headers_; }
  // The client requests go through once the defaults are in.
  const std::shared_ptr<IHttpClient>& Inner() const { return inner_; }

  // Adds the defaults that `request` does not set itself, except those named in `omit`.
  void Apply(HttpRequest& request, const QList<QByteArray>& omit = {}) const;

 private:
  std::shared_ptr<IHttpClient> inner_;
  QList<QPair<QByteArray, QByteArray>> headers_;
};

}  // namespace quintavel
