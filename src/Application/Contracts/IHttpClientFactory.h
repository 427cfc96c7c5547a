#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

struct HttpRequest {
  QByteArray Method = "GET";
  QUrl Url;
  // Sent in this order; a header given twice goes out as one line with both values joined by
  // ", " (the same thing to HTTP).
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  // The whole transfer, from sending to the last byte of the answer.
  std::chrono::milliseconds Timeout{100'000};
};

struct HttpResponse {
  int StatusCode = 0;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;

  bool IsSuccess() const { return StatusCode >= 200 && StatusCode < 300; }
  // The first header of that name, compared without regard to case; empty when absent.
  QByteArray Header(const QByteArray& name) const {
    for (const auto& [key, value] : Headers) {
      if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
  }
};

// One HTTP client. An answer with any status code is a success of the transfer: callers read the
// status. Failures are transport failures (no connection, time-out, TLS) and cancellation. A client
// may be used from any thread; its continuation resumes on the thread that awaited it.
class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  virtual QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                                      CancellationToken cancel = {}) = 0;
};

// Hands out the program's named HTTP clients: the default one (empty name) for price fetchers and
// service clients, and "SyncRemote" for sync remotes and sign-in.
class IHttpClientFactory {
 public:
  static inline const QString kSyncRemote = QStringLiteral("SyncRemote");

  virtual ~IHttpClientFactory() = default;
  virtual std::shared_ptr<IHttpClient> CreateClient(const QString& name = {}) = 0;
};

}  // namespace quintavel
