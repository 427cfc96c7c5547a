#include "Infrastructure/Sync/Auth/DesktopOAuthCallbackListener.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/Http/HttpError.h"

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
// The page reaches the browser in this time or the connection is dropped.
constexpr int kWriteMs = 5'000;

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

}  // namespace

// One sign-in: the server, the connections it is reading, its one-shot outcome and what the
// waiting flow expects. Lives on the thread that started it; only the cancellation's callback
// comes from elsewhere, and it posts its stop there.
struct DesktopOAuthCallbackListener::Session {
  int port = 0;
  TaskCompletionSource<QString> completion;
  QString expected_state;
  bool armed = false;
  bool stopped = false;
  // The server and every connection are its children: closing it ends them all.
  std::unique_ptr<QTcpServer> server = std::make_unique<QTcpServer>();
  // On the session's thread for as long as the session: where a cancellation posts the stop.
  std::unique_ptr<QObject> home = std::make_unique<QObject>();
  CancellationTokenRegistration registration;

  ~Session() {
    registration.Dispose();
    Stop();
  }

  void Stop() {
    stopped = true;
    if (!server) return;
    server->close();
    // Later: a connection's own signal may be what stops the session.
    server.release()->deleteLater();
  }

  void Fail(const QString& message) {
    completion.TrySetException(std::make_exception_ptr(InvalidStateError(message)));
  }

  // Serves the connections waiting since the start and every later one, until one request under
  // "/callback/" carries the expected state.
  void Arm(const std::weak_ptr<Session>& weak) {
    armed = true;
    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [weak] {
      if (const std::shared_ptr<Session> session = weak.lock()) {
        session->AcceptPending(weak);
      }
    });
    AcceptPending(weak);
  }

  void AcceptPending(const std::weak_ptr<Session>& weak) {
    while (server && !stopped) {
      QTcpSocket* socket = server->nextPendingConnection();
      if (!socket) return;
      Read(weak, socket);
    }
  }

  // Reads one connection's request head; a connection that sends none in time, sends too much or
  // goes away is dropped.
  void Read(const std::weak_ptr<Session>& weak, QTcpSocket* socket) {
    auto head = std::make_shared<QByteArray>();
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start(kIdleMs);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [weak, socket, head, idle] {
      *head += socket->readAll();
      const qsizetype end = head->indexOf("\r\n\r\n");
      if (end < 0) {
        if (head->size() > kMaxHead) socket->abort();
        return;
      }
      // One request a connection: whatever follows the head is not read.
      QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
      idle->stop();
      if (const std::shared_ptr<Session> session = weak.lock()) {
        session->Handle(weak, socket, head->left(end));
      } else {
        socket->abort();
      }
    });
  }

  void Handle(const std::weak_ptr<Session>& weak, QTcpSocket* socket, const QByteArray& head) {
    const std::optional<ParsedRequest> request = ParseHead(head);
    if (!request) {
      Reply(socket, PlainAnswer("400 Bad Request"), {});
      return;
    }
    // Only what a browser sends to this exact address: guards against pages that reach the
    // port under another host name.
    // A second Host header could name another host to a reader that takes the other one.
    const QByteArray own_host = "127.0.0.1:" + QByteArray::number(port);
    if (request->HostHeaders != 1 || request->Host.compare(own_host, Qt::CaseInsensitive) != 0) {
      Reply(socket, PlainAnswer("400 Bad Request"), {});
      return;
    }
    const qsizetype question = request->Target.indexOf('?');
    const QString path =
        QUrl::fromPercentEncoding(question < 0 ? request->Target : request->Target.left(question));
    if (!path.startsWith(QStringLiteral("/callback/"), Qt::CaseInsensitive)) {
      Reply(socket, PlainAnswer("404 Not Found"), {});
      return;
    }
    // An answer that does not carry this sign-in's state is shown its error page and the wait
    // goes on: any local program can send one, and it must not end the sign-in.
    Answer(weak, socket, question < 0 ? QByteArray() : request->Target.mid(question + 1));
  }

  // Answers a request under "/callback/"; the one with the expected state ends the sign-in once
  // the browser has its page.
  void Answer(const std::weak_ptr<Session>& weak, QTcpSocket* socket, const QByteArray& query) {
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

    QString message;
    bool success = false;
    const bool ours = state && *state == expected_state;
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
    const QByteArray answer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Length: " +
        QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
    // A stray request's sender that went away changes nothing either.
    if (!ours) {
      Reply(socket, answer, {});
      return;
    }
    // No further request is served while this one's page is on its way.
    server->pauseAccepting();
    Reply(socket, answer, [weak, code, message, success](std::optional<QString> failure) {
      const std::shared_ptr<Session> session = weak.lock();
      if (!session) return;
      if (failure) {
        session->completion.TrySetException(std::make_exception_ptr(
            HttpError(QStringLiteral("Failed to answer the browser: ") + *failure)));
      } else if (success) {
        session->completion.TrySetResult(code);
      } else {
        session->Fail(message);
      }
      session->Stop();
    });
  }

  // Writes `bytes` and closes the connection; `done` learns whether they all went out in time
  // (the socket's error otherwise).
  static void Reply(QTcpSocket* socket, const QByteArray& bytes,
                    std::function<void(std::optional<QString>)> done) {
    auto finished = std::make_shared<bool>(false);
    auto end = [socket, finished, done = std::move(done)](std::optional<QString> failure) {
      if (*finished) return;
      *finished = true;
      if (done) done(std::move(failure));
      if (failure) {
        socket->abort();
      } else {
        socket->disconnectFromHost();
      }
    };
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, socket,
                     [end] { end(QStringLiteral("Timed out writing the page")); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, end] {
      if (socket->bytesToWrite() == 0) end(std::nullopt);
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [socket, end] { end(socket->errorString()); });
    if (socket->write(bytes) != bytes.size()) {
      end(socket->errorString());
      return;
    }
    deadline->start(kWriteMs);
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
    throw HttpError(QStringLiteral("Cannot open a loopback port for the sign-in: ") +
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
  // Connections that come before the flow waits stay queued in the server until it does.
  if (!session->server->listen(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port))) {
    const QString error = session->server->errorString().isEmpty() ? QStringLiteral("cannot listen")
                                                                   : session->server->errorString();
    session->Stop();
    throw HttpError(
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
  if (!session || session->stopped) {
    throw InvalidStateError(QStringLiteral("Call StartAndGetRedirectUriAsync first."));
  }
  QCoro::Task<QString> outcome = session->completion.Task();
  session->expected_state = expected_state;
  std::weak_ptr<Session> weak = session;
  if (!session->armed) session->Arm(weak);
  QObject* home = session->home.get();
  session->registration = cancel.Register([weak, home] {
    const std::shared_ptr<Session> owner = weak.lock();
    if (!owner) return;
    owner->completion.TrySetCancelled();
    if (QThread::currentThread() == home->thread()) {
      owner->Stop();
      return;
    }
    // The server belongs to its thread: the stop goes there.
    QMetaObject::invokeMethod(
        home,
        [weak] {
          if (const std::shared_ptr<Session> still = weak.lock()) still->Stop();
        },
        Qt::QueuedConnection);
  });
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
