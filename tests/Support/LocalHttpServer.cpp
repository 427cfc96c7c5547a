#include "Support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <future>
#include <mutex>

#include "Support/WaitFor.h"

namespace quintavel::testing {

QString RecordedRequest::Path() const {
  const qsizetype mark = Target.indexOf('?');
  return QUrl::fromPercentEncoding(mark < 0 ? Target : Target.left(mark));
}

QUrlQuery RecordedRequest::Query() const {
  const qsizetype mark = Target.indexOf('?');
  return mark < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(Target.mid(mark + 1)));
}

QList<QByteArray> RecordedRequest::HeaderValues(const QByteArray& name) const {
  QList<QByteArray> values;
  for (const auto& [key, value] : Headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) values.push_back(value);
  }
  return values;
}

QByteArray RecordedRequest::Header(const QByteArray& name) const {
  const QList<QByteArray> values = HeaderValues(name);
  return values.isEmpty() ? QByteArray() : values.front();
}

CannedResponse CannedResponse::Json(QByteArray body, int status) {
  CannedResponse response;
  response.StatusCode = status;
  response.Headers = {{"Content-Type", "application/json"}};
  response.Body = std::move(body);
  return response;
}

CannedResponse CannedResponse::Text(QByteArray body, int status) {
  CannedResponse response;
  response.StatusCode = status;
  response.Headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  response.Body = std::move(body);
  return response;
}

struct LocalHttpServer::Shared {
  mutable std::mutex mutex;
  Handler handler = [](const RecordedRequest&) { return CannedResponse(); };
  std::vector<RecordedRequest> requests;
};

namespace {

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Parses one request out of `buffer`; false while it is incomplete.
bool TryParse(const QByteArray& buffer, RecordedRequest& request) {
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return false;
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  const QList<QByteArray> first = lines.front().trimmed().split(' ');
  if (first.size() < 2) return false;
  request.Method = first[0];
  request.Target = first[1];
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    request.Headers.push_back({name, value});
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
  }
  if (buffer.size() < end + 4 + length) return false;
  request.Body = buffer.mid(end + 4, length);
  return true;
}

}  // namespace

class LocalHttpServer::Thread : public QThread {
 public:
  explicit Thread(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  quint16 StartAndWait() {
    std::future<quint16> port = port_.get_future();
    start();
    return port.get();
  }

 protected:
  void run() override {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
      port_.set_value(0);
      return;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
      while (QTcpSocket* socket = server.nextPendingConnection()) Serve(socket);
    });
    port_.set_value(server.serverPort());
    exec();
    server.close();
  }

 private:
  void Serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
      buffer->append(socket->readAll());
      RecordedRequest request;
      if (*answered || !TryParse(*buffer, request)) return;
      *answered = true;
      Handler handler;
      {
        std::lock_guard lock(shared_->mutex);
        shared_->requests.push_back(request);
        handler = shared_->handler;
      }
      const CannedResponse response = handler(request);
      if (response.Hold) return;
      QPointer<QTcpSocket> target(socket);
      auto write = [target, response] {
        if (!target) return;
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.StatusCode) + ' ' +
                           ReasonPhrase(response.StatusCode) + "\r\n";
        for (const auto& [name, value] : response.Headers) bytes += name + ": " + value + "\r\n";
        if (!response.OmitContentLength) {
          bytes += "Content-Length: " + QByteArray::number(response.Body.size()) + "\r\n";
        }
        bytes += "Connection: close\r\n\r\n";
        bytes += response.Body;
        target->write(bytes);
        target->disconnectFromHost();
      };
      if (response.Delay.count() > 0) {
        QTimer::singleShot(response.Delay, socket, write);
      } else {
        write();
      }
    });
  }

  std::shared_ptr<Shared> shared_;
  std::promise<quint16> port_;
};

LocalHttpServer::LocalHttpServer()
    : shared_(std::make_shared<Shared>()), thread_(std::make_unique<Thread>(shared_)) {
  port_ = thread_->StartAndWait();
  if (port_ == 0) ADD_FAILURE() << "The local HTTP server could not listen on 127.0.0.1";
}

LocalHttpServer::~LocalHttpServer() {
  thread_->quit();
  thread_->wait();
}

void LocalHttpServer::SetHandler(Handler handler) {
  std::lock_guard lock(shared_->mutex);
  shared_->handler = std::move(handler);
}

void LocalHttpServer::Respond(CannedResponse response) {
  SetHandler([response](const RecordedRequest&) { return response; });
}

QUrl LocalHttpServer::Url(const QString& path_and_query) const {
  return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port_) + path_and_query);
}

std::vector<RecordedRequest> LocalHttpServer::Requests() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->requests;
}

int LocalHttpServer::RequestCount() const {
  std::lock_guard lock(shared_->mutex);
  return static_cast<int>(shared_->requests.size());
}

bool LocalHttpServer::WaitForRequests(int count, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return RequestCount() >= count; }, timeout);
}

}  // namespace quintavel::testing
