#include "Infrastructure/Harrowmint/ReleaseDownload.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"

namespace quintavel {

namespace {

constexpr qint64 kChunkSize = 8192;
// Without a byte for this long the transfer fails (the whole download may take longer).
constexpr int kStallTimeoutMs = 100'000;

QThreadPool& DownloadThreads() {
  static QThreadPool* pool = [] {
    auto* threads = new QThreadPool();
    threads->setMaxThreadCount(4);
    return threads;
  }();
  return *pool;
}

QString StatusText(QNetworkReply* reply, int status) {
  const QString reason =
      reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
  return QStringLiteral("Response status code does not indicate success: %1%2.")
      .arg(status)
      .arg(reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')');
}

// Runs on a download thread with its own event loop; throws on failure.
QByteArray Download(const QUrl& url, const QString& file_path,
                    const std::function<void(qint64, std::optional<qint64>)>& progress,
                    const CancellationToken& cancel) {
  QFile file(file_path);
  QFile::remove(file_path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    throw Exception(QStringLiteral("Could not create %1: %2").arg(file_path, file.errorString()));
  }
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setTransferTimeout(kStallTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QNetworkReply* reply = manager.get(request);
  reply->setReadBufferSize(4 * kChunkSize);

  QEventLoop loop;
  std::optional<QString> failure;
  std::atomic<bool> cancelled = false;
  qint64 written = 0;
  std::optional<qint64> total;
  bool status_checked = false;

  auto fail = [&](QString message) {
    if (!failure) failure = std::move(message);
    reply->abort();
  };
  auto check_status = [&]() -> bool {
    if (status_checked) return !failure;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return true;
    status_checked = true;
    const int code = status.toInt();
    if (code < 200 || code > 299) {
      fail(StatusText(reply, code));
      return false;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) total = length.toLongLong();
    return true;
  };
  QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
    if (IsTrustedReleaseAddress(target)) {
      emit reply->redirectAllowed();
    } else {
      fail(QStringLiteral("The download was redirected to an address that is not https."));
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    if (failure || !check_status()) return;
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
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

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
  if (!reply->isFinished()) loop.exec();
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
  delete reply;
  if (!failure && !cancelled && !file.flush()) {
    failure = QStringLiteral("Could not write %1: %2").arg(file_path, file.errorString());
  }
  file.close();
  if (cancelled || failure) {
    QFile::remove(file_path);
    if (cancelled) throw OperationCancelledException();
    throw Exception(*failure);
  }
  return hash.result().toHex();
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
  DownloadThreads().start([state, url, file_path, progress, cancel] {
    try {
      state->Complete(Download(url, file_path, progress, cancel));
    } catch (...) {
      state->Complete(std::current_exception());
    }
  });
  co_return co_await detail::CompletionAwaiter<QByteArray>(state);
}

}  // namespace quintavel
