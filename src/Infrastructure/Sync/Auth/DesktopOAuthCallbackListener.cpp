#include "Infrastructure/Sync/Auth/DesktopOAuthCallbackListener.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <condition_variable>
#include <future>
#include <thread>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/Http/HttpRequestException.h"

namespace quintavel {

namespace {

constexpr char kStyle[] =
    "body{font-family:system-ui,sans-serif;display:flex;justify-content:center;align-items:center;"
    "height:100vh;margin:0;background:#f5f5f5}p{font-size:1.2em;color:#333}";
constexpr char kStateMismatch[] =
    "Authorization failed: the answer does not belong to this sign-in (state mismatch).";
// A request head larger than this is not a browser following the relay.
constexpr qsizetype kMaxHead = 16 * 1024;
// A connection that sends no complete request head in this time is dropped (browsers open
// speculative connections that never send anything).
constexpr int kIdleMs = 10'000;

QString DecodeComponent(QByteArray text) {
  text.replace('+', ' ');
  return QUrl::fromPercentEncoding(text);
}

struct ParsedRequest {
  QByteArray Target;
  QByteArray Host;
  int HostHeaders = 0;
};

// The request line's target and the Host header of a complete request head.
std::optional<ParsedRequest> ParseHead(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty()) return std::nullopt;
  const QList<QByteArray> parts = lines.first().trimmed().split(' ');
  if (parts.size() < 3) return std::nullopt;
  ParsedRequest request{parts[1], {}};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    if (line.left(colon).trimmed().compare("Host", Qt::CaseInsensitive) == 0) {
      request.Host = line.mid(colon + 1).trimmed();
      ++request.HostHeaders;
    }
  }
  return request;
}

QByteArray PlainAnswer(const char* status) {
  return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

bool WriteAll(QTcpSocket& socket, const QByteArray& bytes) {
  if (socket.write(bytes) != bytes.size()) return false;
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(5000)) return false;
  }
  return true;
}

}  // namespace

// One sign-in: the server thread, its one-shot outcome and what the waiting flow expects.
struct DesktopOAuthCallbackListener::Session {
  int port = 0;
  TaskCompletionSource<QString> completion;

  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false;
  bool stopped = false;
  QString expected_state;
  std::thread worker;
  CancellationTokenRegistration registration;

  ~Session() {
    registration.Dispose();
    {
      std::lock_guard lock(mutex);
      stopped = true;
    }
    changed.notify_all();
    if (worker.joinable()) {
      if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
      } else {
        worker.join();
      }
    }
  }

  bool Stopped() {
    std::lock_guard lock(mutex);
    return stopped;
  }

  // Ends the server thread; when called from elsewhere, returns once the port is closed.
  void Stop() {
    std::thread to_join;
    {
      std::lock_guard lock(mutex);
      stopped = true;
      if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) {
        to_join = std::move(worker);
      }
    }
    changed.notify_all();
    if (to_join.joinable()) to_join.join();
  }

  void Fail(const QString& message) {
    completion.TrySetException(std::make_exception_ptr(InvalidOperationException(message)));
  }

  // The server thread: binds, reports the outcome through `bound`, waits until the flow is armed,
  // then serves connections until one request under "/callback/" has been answered.
  void Run(std::promise<QString> bound) {
    QTcpServer server;
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port))) {
      bound.set_value(server.errorString().isEmpty() ? QStringLiteral("cannot listen")
                                                     : server.errorString());
      return;
    }
    bound.set_value(QString());
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return armed || stopped; });
    }
    try {
      Serve(server);
    } catch (const OperationCancelledException&) {
    } catch (...) {
      completion.TrySetException(std::current_exception());
    }
    server.close();
    std::lock_guard lock(mutex);
    stopped = true;
  }

  void Serve(QTcpServer& server) {
    struct Pending {
      std::unique_ptr<QTcpSocket> socket;
      QByteArray head;
      QDeadlineTimer idle{kIdleMs};
    };
    std::vector<Pending> pending;
    const QByteArray own_host = "127.0.0.1:" + QByteArray::number(port);
    while (!Stopped()) {
      if (server.waitForNewConnection(pending.empty() ? 50 : 5)) {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
          socket->setParent(nullptr);
          pending.push_back(
              Pending{std::unique_ptr<QTcpSocket>(socket), {}, QDeadlineTimer(kIdleMs)});
        }
      }
      for (auto it = pending.begin(); it != pending.end();) {
        QTcpSocket& socket = *it->socket;
        socket.waitForReadyRead(pending.size() == 1 ? 20 : 2);
        it->head += socket.readAll();
        const qsizetype end = it->head.indexOf("\r\n\r\n");
        if (end < 0) {
          const bool gone = socket.state() != QAbstractSocket::ConnectedState;
          if (gone || it->idle.hasExpired() || it->head.size() > kMaxHead) {
            it = pending.erase(it);
          } else {
            ++it;
          }
          continue;
        }
        const std::optional<ParsedRequest> request = ParseHead(it->head.left(end));
        if (!request) {
          WriteAll(socket, PlainAnswer("400 Bad Request"));
          it = pending.erase(it);
          continue;
        }
        // Only what a browser sends to this exact address: guards against pages that reach the
        // port under another host name.
        // A second Host header could name another host to a reader that takes the other one.
        if (request->HostHeaders != 1 ||
            request->Host.compare(own_host, Qt::CaseInsensitive) != 0) {
          WriteAll(socket, PlainAnswer("400 Bad Request"));
          it = pending.erase(it);
          continue;
        }
        const qsizetype question = request->Target.indexOf('?');
        const QString path = QUrl::fromPercentEncoding(
            question < 0 ? request->Target : request->Target.left(question));
        if (!path.startsWith(QStringLiteral("/callback/"), Qt::CaseInsensitive)) {
          WriteAll(socket, PlainAnswer("404 Not Found"));
          it = pending.erase(it);
          continue;
        }
        // An answer that does not carry this sign-in's state is shown its error page and the
        // wait goes on: any local program can send one, and it must not end the sign-in.
        if (Answer(socket, question < 0 ? QByteArray() : request->Target.mid(question + 1))) {
          return;
        }
        it = pending.erase(it);
      }
    }
  }

  // Answers a request under "/callback/"; true when it ended the sign-in (it carried the expected
  // state).
  bool Answer(QTcpSocket& socket, const QByteArray& query) {
    QString code;
    QString error;
    std::optional<QString> state;
    for (const QByteArray& pair : query.split('&')) {
      const qsizetype equals = pair.indexOf('=');
      const QString name = DecodeComponent(pair.left(equals));
      const QString value = equals < 0 ? QString() : DecodeComponent(pair.mid(equals + 1));
      if (name == u"code" && code.isEmpty()) code = value;
      if (name == u"error" && error.isEmpty()) error = value;
      if (name == u"state" && !state) state = value;
    }
    QString expected;
    {
      std::lock_guard lock(mutex);
      expected = expected_state;
    }

    QString message;
    bool success = false;
    const bool ours = state && *state == expected;
    if (!ours) {
      message = QString::fromLatin1(kStateMismatch);
    } else if (code.isEmpty()) {
      message = error.isEmpty() ? QStringLiteral("Authorization failed: no code received.")
                                : QStringLiteral("Authorization failed: ") + error;
    } else {
      message = QString::fromLatin1(kCompleteMessage);
      success = true;
    }

    const QByteArray page = RenderPage(message);
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Length: " +
        QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n";
    if (!WriteAll(socket, head + page)) {
      // A stray request's sender that went away changes nothing either.
      if (!ours) return false;
      throw HttpRequestException(QStringLiteral("Failed to answer the browser: ") +
                                 socket.errorString());
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(1000);

    if (!ours) return false;
    if (success) {
      completion.TrySetResult(code);
    } else {
      Fail(message);
    }
    return true;
  }
};

QByteArray DesktopOAuthCallbackListener::RenderPage(const QString& message) {
  const QString page = QStringLiteral(
                           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quintavel</"
                           "title><style>") +
                       QString::fromLatin1(kStyle) + QStringLiteral("</style></head><body><p>") +
                       message.toHtmlEscaped() + QStringLiteral("</p></body></html>");
  return page.toUtf8();
}

DesktopOAuthCallbackListener::DesktopOAuthCallbackListener(QString relay_url)
    : relay_url_(std::move(relay_url)) {}

DesktopOAuthCallbackListener::~DesktopOAuthCallbackListener() { Dispose(); }

int DesktopOAuthCallbackListener::FindFreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
    throw HttpRequestException(QStringLiteral("Cannot open a loopback port for the sign-in: ") +
                               probe.errorString());
  }
  const int port = probe.serverPort();
  probe.close();
  return port;
}

QCoro::Task<QString> DesktopOAuthCallbackListener::StartAndGetRedirectUriAsync(CancellationToken) {
  std::shared_ptr<Session> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::move(session_);
  }
  if (previous) {
    previous->completion.TrySetCancelled();
    previous->Stop();
  }

  const int port = FindFreePort();
  auto session = std::make_shared<Session>();
  session->port = port;
  {
    std::lock_guard lock(mutex_);
    port_ = port;
    session_ = session;
  }
  std::promise<QString> bound;
  std::future<QString> outcome = bound.get_future();
  {
    std::lock_guard lock(session->mutex);
    // The thread holds the session only weakly: dropping the last owner ends it.
    session->worker = std::thread([raw = session.get(), promise = std::move(bound)]() mutable {
      raw->Run(std::move(promise));
    });
  }
  const QString error = outcome.get();
  if (!error.isEmpty()) {
    session->Stop();
    throw HttpRequestException(
        QStringLiteral("Cannot listen on 127.0.0.1:%1 for the sign-in: %2").arg(port).arg(error));
  }
  // A copy: the task takes its value by move.
  co_return QString(relay_url_);
}

QCoro::Task<QString> DesktopOAuthCallbackListener::WaitForCodeAsync(QString expected_state,
                                                                    CancellationToken cancel) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  if (!session || session->Stopped()) {
    throw InvalidOperationException(QStringLiteral("Call StartAndGetRedirectUriAsync first."));
  }
  QCoro::Task<QString> outcome = session->completion.Task();
  {
    std::lock_guard lock(session->mutex);
    session->expected_state = expected_state;
    session->armed = true;
  }
  session->changed.notify_all();
  std::weak_ptr<Session> weak = session;
  CancellationTokenRegistration registration = cancel.Register([weak] {
    if (const std::shared_ptr<Session> owner = weak.lock()) {
      owner->completion.TrySetCancelled();
      owner->Stop();
    }
  });
  {
    std::lock_guard lock(session->mutex);
    session->registration = std::move(registration);
  }
  return outcome;
}

void DesktopOAuthCallbackListener::StopListener() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  if (session) session->Stop();
}

void DesktopOAuthCallbackListener::Dispose() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  if (session) session->completion.TrySetCancelled();
  StopListener();
}

std::optional<int> DesktopOAuthCallbackListener::Port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

}  // namespace quintavel
