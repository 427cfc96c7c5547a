#include "Infrastructure/Http/QtNetworkHandler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/HelperThreads.h"
#include "Common/SynchronizationContext.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/Http/NetworkThread.h"

namespace quintavel {

namespace {

// The process's network thread. It runs until the application object goes away; then it is
// drained and stopped, so no network work is still running (and warning) while the process exits.
HelperThread& Network() {
  static HelperThread network(QStringLiteral("quintavel-network"));
  return network;
}

void PostToNetworkThread(std::function<void()> work) {
  QMetaObject::invokeMethod(NetworkThreadReceiver(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

QObject* NetworkThreadReceiver() { return Network().Receiver(); }

namespace {

// Where a caller without a synchronisation context resumes: a queued call to its own thread.
SynchronizationContext* ResumeContextOfThisThread() {
  if (SynchronizationContext* current = SynchronizationContext::Current()) return current;
  thread_local QtSynchronizationContext fallback;
  return &fallback;
}

// Installs a context for the calling thread until the end of the scope.
class ScopedContext {
 public:
  explicit ScopedContext(SynchronizationContext* context)
      : previous_(SynchronizationContext::SetCurrent(context)) {}
  ~ScopedContext() { SynchronizationContext::SetCurrent(previous_); }
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;

 private:
  SynchronizationContext* previous_;
};

Error CancelledError() {
  return Error(ErrorCode::Cancelled, QStringLiteral("The operation was canceled."));
}

QString SecondsText(std::chrono::milliseconds timeout) {
  if (timeout.count() % 1000 == 0) return QString::number(timeout.count() / 1000);
  return QString::number(static_cast<double>(timeout.count()) / 1000.0, 'g', 6);
}

bool SendsWithoutBody(const QByteArray& method) {
  return method == "GET" || method == "HEAD" || method == "DELETE" || method == "OPTIONS";
}

constexpr int kMaxRedirects = 20;

bool SameOrigin(const QUrl& a, const QUrl& b) {
  const QString scheme = a.scheme().toLower();
  const int default_port = scheme == QStringLiteral("https") ? 443 : 80;
  return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(default_port) == b.port(default_port);
}

bool IsHeader(const QByteArray& name, const char* wanted) {
  return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// The request that follows a redirect answer, or nothing when it is not to be followed (no
// target, or a step down from https to http, which would send the request in the clear).
std::optional<HttpRequest> FollowRedirect(const HttpRequest& request, int status,
                                          const QUrl& location) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
    return std::nullopt;
  }
  if (!location.isValid() || location.isEmpty()) return std::nullopt;
  const QUrl target = request.Url.resolved(location);
  const QString scheme = target.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return std::nullopt;
  if (request.Url.scheme().toLower() == QStringLiteral("https") &&
      scheme == QStringLiteral("http")) {
    return std::nullopt;
  }
  HttpRequest next = request;
  next.Url = target;
  const QByteArray method = request.Method.toUpper();
  // As browsers do: a 303 turns anything but HEAD into GET, a 301 or 302 turns POST into GET.
  const bool to_get =
      (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
  if (to_get) {
    next.Method = "GET";
    next.Body.clear();
  }
  // Credentials belong to the origin they were given for; another origin never sees them.
  const bool other_origin = !SameOrigin(request.Url, target);
  next.Headers.clear();
  for (const auto& [name, value] : request.Headers) {
    if (other_origin && (IsHeader(name, "Authorization") || IsHeader(name, "Cookie") ||
                         IsHeader(name, "Proxy-Authorization"))) {
      continue;
    }
    if (to_get && (IsHeader(name, "Content-Type") || IsHeader(name, "Content-Length"))) continue;
    next.Headers.push_back({name, value});
  }
  return next;
}

}  // namespace

struct QtNetworkHandler::Exchange {
  TaskCompletionSource<Result<HttpResponse>> done;
  std::atomic<bool> timed_out{false};
  // Network thread only.
  QPointer<QNetworkReply> reply;
  bool started = false;
  QDeadlineTimer deadline;  // over the whole transfer, redirects included
  int redirects_left = kMaxRedirects;
};

struct QtNetworkHandler::State {
  // Network thread only; made on first use.
  QNetworkAccessManager* manager = nullptr;

  std::mutex mutex;
  std::vector<std::shared_ptr<Exchange>> live;
  bool closed = false;
  // A request was ever handed to the network thread (only then can a manager exist).
  bool used = false;

  bool Add(const std::shared_ptr<Exchange>& exchange) {
    std::lock_guard lock(mutex);
    if (closed) return false;
    used = true;
    live.push_back(exchange);
    return true;
  }
  void Remove(const std::shared_ptr<Exchange>& exchange) {
    std::lock_guard lock(mutex);
    std::erase(live, exchange);
  }
};

QtNetworkHandler::QtNetworkHandler() : state_(std::make_shared<State>()) {}

QtNetworkHandler::~QtNetworkHandler() {
  std::vector<std::shared_ptr<Exchange>> pending;
  bool used = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    used = state_->used;
    pending.swap(state_->live);
  }
  for (const auto& exchange : pending) {
    exchange->done.TrySetResult(
        Error(ErrorCode::Cancelled, QStringLiteral("The HTTP client was shut down.")));
  }
  // A handler that never sent anything must not start the network thread on its way out.
  if (!used) return;
  PostToNetworkThread([state = state_] {
    delete state->manager;  // its replies go with it
    state->manager = nullptr;
  });
}

QString QtNetworkHandler::AddressForMessages(const QUrl& url) {
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString(QUrl::FullyEncoded);
}

QCoro::Task<Result<HttpResponse>> QtNetworkHandler::SendAsync(HttpRequest request,
                                                              CancellationToken cancel) {
  const QUrl url = request.Url;
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
      url.host().isEmpty()) {
    co_return Error(ErrorCode::Exception,
                    QStringLiteral("The request address is not a valid http or https address."));
  }
  if (cancel.IsCancellationRequested()) co_return CancelledError();

  // The frame keeps the handler (and so its manager) alive until the answer is in.
  std::shared_ptr<QtNetworkHandler> self = shared_from_this();
  auto exchange = std::make_shared<Exchange>();
  if (!state_->Add(exchange)) {
    co_return Error(ErrorCode::Cancelled, QStringLiteral("The HTTP client was shut down."));
  }
  std::shared_ptr<State> state = state_;
  PostToNetworkThread([state, exchange, request = std::move(request)]() mutable {
    Start(std::move(state), std::move(exchange), std::move(request));
  });
  auto registration = cancel.Register([exchange] {
    exchange->done.TrySetResult(CancelledError());
    PostToNetworkThread([exchange] {
      if (exchange->reply) exchange->reply->abort();
    });
  });

  // Register the wait with this thread's context before anything else can resume it, so the
  // continuation always runs here.
  QCoro::Task<Result<HttpResponse>> waiting;
  {
    ScopedContext context(ResumeContextOfThisThread());
    waiting = exchange->done.Task();
  }
  Result<HttpResponse> result = co_await std::move(waiting);
  co_return result;
}

void QtNetworkHandler::Start(std::shared_ptr<State> state, std::shared_ptr<Exchange> exchange,
                             HttpRequest request) {
  if (exchange->done.IsCompleted()) {
    state->Remove(exchange);
    return;
  }
  {
    std::lock_guard lock(state->mutex);
    if (state->closed) return;
  }
  if (!state->manager) state->manager = new QNetworkAccessManager();

  if (!exchange->started) {
    exchange->started = true;
    exchange->deadline = request.Timeout.count() > 0 ? QDeadlineTimer(request.Timeout)
                                                     : QDeadlineTimer(QDeadlineTimer::Forever);
  }

  QNetworkRequest network_request(request.Url);
  // Redirects are followed here, so that credentials never travel to another origin.
  network_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
  // Qt keeps one line per header name: a repeated header is folded into one line.
  QList<QByteArray> names;
  QList<QByteArray> values;
  for (const auto& [name, value] : request.Headers) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
      if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
        index = i;
        break;
      }
    }
    if (index < 0) {
      names.push_back(name);
      values.push_back(value);
    } else {
      values[index] += ", " + value;
    }
  }
  bool has_content_type = false;
  for (qsizetype i = 0; i < names.size(); ++i) {
    network_request.setRawHeader(names[i], values[i]);
    if (names[i].compare("Content-Type", Qt::CaseInsensitive) == 0) has_content_type = true;
  }
  // Qt warns and guesses a form type for a body without a content type; say what it is instead.
  if (!request.Body.isEmpty() && !has_content_type) {
    network_request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/octet-stream"));
  }

  QNetworkAccessManager* manager = state->manager;
  QNetworkReply* reply = nullptr;
  const QByteArray method = request.Method.toUpper();
  if (request.Body.isEmpty() && method == "GET") {
    reply = manager->get(network_request);
  } else if (request.Body.isEmpty() && method == "HEAD") {
    reply = manager->head(network_request);
  } else if (request.Body.isEmpty() && SendsWithoutBody(method)) {
    reply = manager->sendCustomRequest(network_request, request.Method);
  } else {
    reply = manager->sendCustomRequest(network_request, request.Method, request.Body);
  }
  exchange->reply = reply;

  const std::chrono::milliseconds timeout = request.Timeout;
  if (!exchange->deadline.isForever()) {
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [exchange, reply] {
      exchange->timed_out = true;
      reply->abort();
    });
    timer->start(std::max<qint64>(0, exchange->deadline.remainingTime()));
  }

  QObject::connect(
      reply, &QNetworkReply::finished, reply, [state, exchange, reply, request, timeout] {
        const QUrl& url = request.Url;
        Result<HttpResponse> result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!exchange->timed_out && status.isValid() && exchange->redirects_left > 0 &&
            !exchange->done.IsCompleted()) {
          const QUrl location =
              reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
          if (std::optional<HttpRequest> next = FollowRedirect(request, status.toInt(), location)) {
            --exchange->redirects_left;
            reply->deleteLater();
            Start(state, exchange, std::move(*next));
            return;
          }
        }
        if (exchange->timed_out) {
          result = Error(ErrorCode::Exception,
                         QStringLiteral("The request to ") + AddressForMessages(url) +
                             QStringLiteral(" timed out after ") + SecondsText(timeout) +
                             QStringLiteral(" seconds."));
        } else if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError) {
          HttpResponse response;
          response.StatusCode = status.toInt();
          response.Headers = reply->rawHeaderPairs();
          response.Body = reply->readAll();
          result = std::move(response);
        } else {
          QString reason = reply->errorString();
          // Qt's texts may quote the address; never let its query (an API key) through.
          const QString safe = AddressForMessages(url);
          for (const QString& form :
               {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
            if (!form.isEmpty()) reason.replace(form, safe);
          }
          result = Error(ErrorCode::Exception, QStringLiteral("The request to ") + safe +
                                                   QStringLiteral(" failed: ") + reason);
        }
        exchange->done.TrySetResult(std::move(result));
        state->Remove(exchange);
        reply->deleteLater();
      });
}

}  // namespace quintavel
