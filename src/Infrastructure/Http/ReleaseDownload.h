#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Common/CancellationToken.h"

namespace quintavel {

// Whether a release address may be used: https, or plain http to this machine's loopback
// address only (a local release folder).
bool IsTrustedReleaseAddress(const QUrl& url);

// Streams one file of the release folder to `file_path` (created owner-only, replaced when
// present) in chunks of at most 8192 bytes, never holding it whole, and answers the SHA-256 of
// what was written, in lower-case hexadecimal. `progress` gets the bytes written so far and the
// announced length (none when the answer gives none) after every chunk, on the network thread
// (NetworkThreadReceiver), so it must not block. Redirects are followed only to trusted addresses.
// Throws on a status outside the success range, a transport or write failure, and
// OperationCancelled; the file is removed on every failure.
QCoro::Task<QByteArray> DownloadReleaseFileAsync(
    QUrl url, QString file_path,
    std::function<void(qint64 written, std::optional<qint64> total)> progress,
    CancellationToken cancel = {});

}  // namespace quintavel
