#include "Infrastructure/Http/DefaultHeadersHttpClient.h"

#include <algorithm>

namespace quintavel {

namespace {

bool SameName(const QByteArray& a, const QByteArray& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

DefaultHeadersHttpClient::DefaultHeadersHttpClient(std::shared_ptr<IHttpClient> inner)
    : inner_(std::move(inner)) {}

void DefaultHeadersHttpClient::Set(const QByteArray& name, const QByteArray& value) {
  Remove(name);
  headers_.append({name, value});
}

void DefaultHeadersHttpClient::Add(const QByteArray& name, const QByteArray& value) {
  headers_.append({name, value});
}

void DefaultHeadersHttpClient::Remove(const QByteArray& name) {
  headers_.removeIf([&name](const auto& header) { return SameName(header.first, name); });
}

bool DefaultHeadersHttpClient::Contains(const QByteArray& name) const {
  for (const auto& header : headers_) {
    if (SameName(header.first, name)) return true;
  }
  return false;
}

QByteArray DefaultHeadersHttpClient::Value(const QByteArray& name) const {
  for (const auto& header : headers_) {
    if (SameName(header.first, name)) return header.second;
  }
  return {};
}

void DefaultHeadersHttpClient::Apply(HttpRequest& request, const QList<QByteArray>& omit) const {
  const QList<QPair<QByteArray, QByteArray>> own = request.Headers;
  QList<QPair<QByteArray, QByteArray>> merged;
  for (const auto& header : headers_) {
    const bool overridden = std::any_of(own.begin(), own.end(), [&header](const auto& mine) {
      return SameName(mine.first, header.first);
    });
    const bool omitted = std::any_of(omit.begin(), omit.end(), [&header](const QByteArray& name) {
      return SameName(name, header.first);
    });
    if (!overridden && !omitted) merged.append(header);
  }
  merged.append(own);
  request.Headers = std::move(merged);
}

QCoro::Task<Result<HttpResponse>> DefaultHeadersHttpClient::SendAsync(HttpRequest request,
                                                                      CancellationToken cancel) {
  Apply(request);
  std::shared_ptr<IHttpClient> inner = inner_;
  Result<HttpResponse> response = co_await inner->SendAsync(std::move(request), std::move(cancel));
  co_return response;
}

}  // namespace quintavel
