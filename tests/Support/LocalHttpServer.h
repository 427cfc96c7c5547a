#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quintavel::testing {

// One request as the server received it.
struct RecordedRequest {
  QByteArray Method;
  // The request target as sent: path and query, still percent-encoded.
  QByteArray Target;
  // In the order received.
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;

  // The decoded path, without the query.
  QString Path() const;
  QUrlQuery Query() const;
  // The values of every header of that name (any letter case), in order.
  QList<QByteArray> HeaderValues(const QByteArray& name) const;
  // The first of them, or empty.
  QByteArray Header(const QByteArray& name) const;
};

// What the server answers.
struct CannedResponse {
  int StatusCode = 200;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  // Waits this long before answering.
  std::chrono::milliseconds Delay{0};
  // Never answers: the connection stays open until the client goes or the server stops.
  bool Hold = false;
  // Sends no Content-Length: the body ends when the connection closes.
  bool OmitContentLength = false;

  static CannedResponse Json(QByteArray body, int status = 200);
  static CannedResponse Text(QByteArray body, int status = 200);
};

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests of HTTP clients. It runs on its
// own thread (so a test may block its own thread while a request is answered), records every
// request and answers each with the handler's response (200 with an empty body by default), one
// request per connection.
class LocalHttpServer {
 public:
  using Handler = std::function<CannedResponse(const RecordedRequest&)>;

  // Listens at once; fails the current test when it cannot.
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Called on the server's thread for every request.
  void SetHandler(Handler handler);
  // Answers every request with `response`.
  void Respond(CannedResponse response);

  quint16 Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path_and_query` (which starts with "/").
  QUrl Url(const QString& path_and_query = QStringLiteral("/")) const;

  std::vector<RecordedRequest> Requests() const;
  int RequestCount() const;
  // Processes the calling thread's events until `count` requests have arrived or `timeout`
  // passes; answers whether they arrived.
  bool WaitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  class Thread;
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Thread> thread_;
  quint16 port_ = 0;
};

}  // namespace quintavel::testing
