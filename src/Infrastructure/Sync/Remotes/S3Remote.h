#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Common/Clock.h"

namespace quintavel {

// A file store in S3-compatible object storage: path-style requests ("/" + bucket + "/" + key) on
// one endpoint, signed with AWS Signature Version 4 (service "s3", signed headers host,
// x-amz-content-sha256 and x-amz-date). The remote's files are the objects below an optional key
// prefix. No lock: the sync engine's concurrent transfers share the one HTTP client, each signing
// its own request.
class S3Remote final : public ISyncRemote {
 public:
  // One page of a bucket listing.
  struct ListPage {
    std::vector<SyncFileInfo> Entries;
    // The text was a complete ListBucketResult document.
    bool Readable = false;
    bool IsTruncated = false;
    QString NextContinuationToken;
  };

  // `clock` gives the signing time; the system clock without one.
  S3Remote(std::shared_ptr<IHttpClientFactory> http, std::shared_ptr<ICredentialStore> secrets,
           std::shared_ptr<IClock> clock = nullptr);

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

  // The object key of a path relative to the remote's root.
  QString GetObjectKey(const QString& relative_path) const;
  // A request for `path` (absolute, not yet encoded) with `query` (already encoded and ordered
  // by name), signed for `body` (which the caller attaches itself). Throws BadArgumentError for
  // an endpoint that is not an absolute URL.
  HttpRequest CreateSignedRequest(const QByteArray& method, const QString& path,
                                  const QString& query,
                                  const std::optional<QByteArray>& body) const;
  static QByteArray HmacSha256(const QByteArray& key, const QString& text);
  static QByteArray GetSignatureKey(const QString& secret_key, const QString& date_stamp,
                                    const QString& region, const QString& service);
  // The entries of one listing text, in document order; the entries read before a fault when the
  // text is not well-formed.
  std::vector<SyncFileInfo> ParseListBucketResult(const QString& xml) const;
  ListPage ParseListPage(const QString& xml) const;
  // Percent-encoding of one path segment or query value: every byte of its UTF-8 form except
  // A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%" and two upper-case hexadecimal digits.
  static QString UriEncode(const QString& text);

  const QString& Endpoint() const { return endpoint_; }
  const QString& Bucket() const { return bucket_; }
  const QString& Region() const { return region_; }
  const QString& Prefix() const { return prefix_; }

 private:
  QCoro::Task<Result<HttpResponse>> SendAsync(QByteArray method, QString path, QString query,
                                              std::optional<QByteArray> body,
                                              CancellationToken cancel);
  QString BucketPath() const { return u'/' + bucket_; }
  QString ObjectPath(const QString& relative_path) const {
    return BucketPath() + u'/' + GetObjectKey(relative_path);
  }

  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<IHttpClient> client_;
  std::shared_ptr<IClock> clock_;
  QString endpoint_;
  QString bucket_;
  QString region_;
  QString prefix_;
  QString access_key_;
  QString secret_key_;
};

}  // namespace quintavel
