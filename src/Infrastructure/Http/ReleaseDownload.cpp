#include "Infrastructure/Http/ReleaseDownload.h"

#include <qcoro/qcoronetworkreply.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <memory>

#include "Common/Exceptions.h"
#include "Common/HelperThreads.h"
#include "Common/LaterDeleted.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Tasks.h"
#include "Infrastructure/Http/NetworkThread.h"

namespace quintavel {

namespace {

constexpr qint64 kChunkSize = 8192;
// Without a byte for this long the transfer fails (the whole download may take longer).
constexpr int kStallTimeoutMs = 100'000;

// Where a waiter resumes when it has no context of its own, so that what it does next never
// holds the network thread.
QThreadPool& CompletionThreads() {
  static HelperPool threads(4);
  return threads.Pool();
}

QString StatusText(QNetworkReply* reply, int status) {
  const QString reason =
      reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
  return QStringLiteral("Response status code does not indicate success: %1%2.")
      .arg(status)
      .arg(reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')');
}

// Runs on the network thread and awaits the transfer there; throws on failure.
QCoro::Task<QByteArray> Download(QUrl url, QString file_path,
                                 std::function<void(qint64, std::optional<qint64>)> progress,
                                 CancellationToken cancel) {
  QFile file(file_path);
  QFile::remove(file_path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    throw Exception(QStringLiteral("Could not create %1: %2").arg(file_path, file.errorString()));
  }
  // Both released at the next turn: the wait ends inside the reply's own signal.
  LaterDeleted<QNetworkAccessManager> manager(new QNetworkAccessManager());
  QNetworkRequest request(url);
  request.setTransferTimeout(kStallTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  LaterDeleted<QNetworkReply> owned(manager->get(request));
  QNetworkReply* reply = owned.get();
  reply->setReadBufferSize(4 * kChunkSize);

  std::optional<QString> failure;
  std::atomic<bool> cancelled = false;
  qint64 written = 0;
  std::optional<qint64> total;
  bool status_checked = false;

  // Aborted from the event loop, not inside the reply's own signal: the wait ends with the abort
  // and the frame may go before the signal returns.
  auto fail = [&](QString message) {
    if (!failure) failure = std::move(message);
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  };
  auto check_status = [&]() -> bool {
    if (status_checked) return !failure;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return true;
    status_checked = true;
    const int code = status.toInt();
    if (code < 200 || code > 299) {
      // The answer's own error body is read to its end and dropped: aborting an answer that
      // fails already makes Qt report an error twice.
      if (!failure) failure = StatusText(reply, code);
      return false;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) total = length.toLongLong();
    return true;
  };
  // The handlers capture this frame: they go with `frame_handlers` before the frame does.
  QObject frame_handlers;
  QObject::connect(reply, &QNetworkReply::redirected, &frame_handlers, [&](const QUrl& target) {
    if (IsTrustedReleaseAddress(target)) {
      emit reply->redirectAllowed();
    } else {
      fail(QStringLiteral("The download was redirected to an address that is not https."));
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &frame_handlers, [&] {
    if (failure || !check_status()) {
      reply->readAll();
      return;
    }
    while (reply->bytesAvailable() > 0) {
      const QByteArray chunk = reply->read(kChunkSize);
      if (chunk.isEmpty()) break;
      if (file.write(chunk) != chunk.size()) {
        fail(QStringLiteral("Could not write %1: %2").arg(file_path, file.errorString()));
        return;
      }
      hash.addData(chunk);
      written += chunk.size();
      if (progress) progress(written, total);
    }
  });

  QPointer<QNetworkReply> guarded(reply);
  auto registration = cancel.Register([&cancelled, guarded] {
    cancelled = true;
    QMetaObject::invokeMethod(
        guarded,
        [guarded] {
          if (guarded) guarded->abort();
        },
        Qt::QueuedConnection);
  });
  co_await qCoro(reply).waitForFinished();
  registration.Dispose();

  if (!failure && !cancelled) {
    check_status();
    if (!failure && reply->error() == QNetworkReply::NoError) {
      // Whatever arrived with the end of the transfer.
      while (reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(kChunkSize);
        if (file.write(chunk) != chunk.size()) {
          failure = QStringLiteral("Could not write %1: %2").arg(file_path, file.errorString());
          break;
        }
        hash.addData(chunk);
        written += chunk.size();
        if (progress) progress(written, total);
      }
    } else if (!failure) {
      failure = reply->errorString();
    }
  }
  if (!failure && !cancelled && !file.flush()) {
    failure = QStringLiteral("Could not write %1: %2").arg(file_path, file.errorString());
  }
  file.close();
  if (cancelled || failure) {
    QFile::remove(file_path);
    if (cancelled) throw OperationCancelled();
    throw Exception(*failure);
  }
  co_return hash.result().toHex();
}

QCoro::Task<> DownloadOnNetworkThread(std::shared_ptr<detail::CompletionState<QByteArray>> state,
                                      QUrl url, QString file_path,
                                      std::function<void(qint64, std::optional<qint64>)> progress,
                                      CancellationToken cancel) {
  std::optional<QByteArray> digest;
  std::exception_ptr error;
  try {
    digest = co_await Download(std::move(url), std::move(file_path), std::move(progress),
                               std::move(cancel));
  } catch (...) {
    error = std::current_exception();
  }
  CompletionThreads().start([state = std::move(state), digest = std::move(digest), error] {
    if (error) {
      state->Complete(error);
    } else {
      state->Complete(*digest);
    }
  });
}

}  // namespace

bool IsTrustedReleaseAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("https")) return true;
  return scheme == QStringLiteral("http") && QHostAddress(url.host()).isLoopback();
}

QCoro::Task<QByteArray> DownloadReleaseFileAsync(
    QUrl url, QString file_path,
    std::function<void(qint64 written, std::optional<qint64> total)> progress,
    CancellationToken cancel) {
  cancel.ThrowIfCancellationRequested();
  if (!IsTrustedReleaseAddress(url)) {
    throw Exception(QStringLiteral("The release address must use https."));
  }
  auto state = std::make_shared<detail::CompletionState<QByteArray>>();
  QMetaObject::invokeMethod(
      NetworkThreadReceiver(),
      [state, url, file_path, progress, cancel] {
        FireAndForget(DownloadOnNetworkThread(state, url, file_path, progress, cancel));
      },
      Qt::QueuedConnection);
  co_return co_await detail::CompletionAwaiter<QByteArray>(state);
}

}  // namespace quintavel
