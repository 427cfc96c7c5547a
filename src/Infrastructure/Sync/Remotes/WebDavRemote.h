#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Common/Retry.h"
#include "Infrastructure/Http/DefaultHeadersHttpClient.h"
#include "Infrastructure/Sync/Remotes/HttpSend.h"

namespace quintavel {

// A file store on a WebDAV server (RFC 4918): the remote's files are the members of one root
// collection, listed with PROPFIND, written with MKCOL and PUT, read with GET, removed with
// DELETE, all with HTTP Basic authentication. No lock: the sync engine's concurrent transfers
// share the one client. Every request goes through SendWithRetryAsync, which repeats an exchange
// that failed in transport (500 ms, 1 s, 2 s apart) but never one the server answered.
//
// The password is only ever sent over https, or plain http to this machine.
class WebDavRemote final : public ISyncRemote {
 public:
  using RequestFactory = HttpRequestFactory;

  // What ParseMultiStatusEntries read from one multistatus document.
  struct MultiStatus {
    std::vector<SyncFileInfo> Files;
    // Relative paths of the member collections, without a trailing "/".
    QStringList Collections;
    // The text was a whole multistatus document. A listing never passes an unreadable one off as
    // an empty folder: the sync would then take the store's files for deleted.
    bool Readable = false;
  };

  // `delay` waits between attempts (replaceable so that tests need not wait).
  WebDavRemote(std::shared_ptr<IHttpClientFactory> http, std::shared_ptr<ICredentialStore> secrets,
               Retry::DelayFunction delay = &Delay);

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(
      QString folder, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(
      QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> UploadAsync(QString relative_path, std::shared_ptr<QIODevice> content,
                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> DeleteAsync(QString relative_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken cancel = {}) override;

  // Sends the request that `factory` builds, building a new one for each attempt; the answer of
  // the first attempt that gets one, whatever its status. Throws the last transport failure
  // (HttpError) or OperationCancelled.
  QCoro::Task<HttpResponse> SendWithRetryAsync(RequestFactory factory, CancellationToken cancel);

  // "WebDav.InsecureAddress": a password that would travel over plain http to another machine.
  static ErrorCode InsecureAddressCode() {
    return ErrorCode::WebDav::Code(QStringLiteral("InsecureAddress"));
  }

  // A PROPFIND request for `url` asking for the four properties the listings read.
  static HttpRequest BuildPropfindRequest(const QUrl& url, const QByteArray& depth);
  // The request body of every PROPFIND, byte for byte.
  static QByteArray PropfindBody();
  // The address of a path relative to the root collection, as text, not yet escaped.
  QString GetFullUrl(const QString& relative_path) const;
  // The same address as the URL a request goes to: each path segment percent-encoded as URL
  // syntax needs (a space as %20), so that decoding a listed href gives the path back.
  QUrl RequestUrl(const QString& relative_path) const;
  MultiStatus ParseMultiStatusEntries(const QString& xml, const QUrl& request_url) const;
  // The path relative to the root collection of a listed (percent-decoded) href.
  QString ExtractRelativePath(const QString& decoded_href) const;

  const QString& ServerAddress() const { return server_address_; }
  const QString& BasePath() const { return base_path_; }

 private:
  // PROPFIND Depth 0 on `url`, then MKCOL when the answer is not 200 or 207.
  QCoro::Task<> EnsureCollectionByUrlAsync(QUrl url, CancellationToken cancel);
  QCoro::Task<> EnsureRemotePathAsync(CancellationToken cancel);
  // Lists one collection and, depth first, every collection below it. Nothing when not found.
  QCoro::Task<Result<Unit>> ListFilesRecursiveAsync(QString relative_path,
                                                    std::vector<SyncFileInfo>* files,
                                                    QSet<QString>* visited,
                                                    CancellationToken cancel);
  QUrl ToUrl(const QString& full_text) const;

  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<DefaultHeadersHttpClient> client_;
  RetryPolicy policy_{4, std::chrono::milliseconds(500), std::chrono::seconds(10)};
  Retry::DelayFunction delay_;
  QString server_address_;
  QString base_path_;
};

}  // namespace quintavel
