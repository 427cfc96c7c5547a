#include "Infrastructure/Sync/Remotes/S3Remote.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QXmlStreamReader>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpStatusName.h"

namespace quintavel {

namespace {

constexpr char kAlgorithm[] = "AWS4-HMAC-SHA256";
constexpr char kSignedHeaders[] = "host;x-amz-content-sha256;x-amz-date";

QString TrimSlashes(QString text, bool leading, bool trailing) {
  while (leading && text.startsWith(u'/')) text.remove(0, 1);
  while (trailing && text.endsWith(u'/')) text.chop(1);
  return text;
}

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

QString Sha256Hex(const QByteArray& bytes) {
  return Hex(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

// "/a b/c" -> "/a%20b/c": each segment encoded, the separators kept.
QString EncodePath(const QString& path) {
  QStringList segments = path.split(u'/');
  for (QString& segment : segments) segment = S3Remote::UriEncode(segment);
  return segments.join(u'/');
}

Error StatusError(ErrorCode code, const char* action, int status) {
  return Error{code, QString::fromLatin1(action) + HttpStatusName(status)};
}

// Any exception of an operation becomes its failure.
template <class T>
Result<T> Failure(ErrorCode code, const std::exception& exception) {
  return Error::FromException(exception, code);
}

}  // namespace

S3Remote::S3Remote(std::shared_ptr<IHttpClientFactory> http,
                   std::shared_ptr<ICredentialStore> secrets, std::shared_ptr<IClock> clock)
    : secrets_(std::move(secrets)),
      client_(http ? http->CreateClient(IHttpClientFactory::kSyncRemote) : nullptr),
      clock_(clock ? std::move(clock) : IClock::System()) {}

QCoro::Task<Result<>> S3Remote::InitializeAsync(SyncConfig config, CancellationToken cancel) {
  if (const auto* s3 = config.As<S3SyncConfig>()) {
    endpoint_ = TrimSlashes(s3->Endpoint.Value, false, true);
    bucket_ = s3->Bucket.Value;
    region_ = s3->Region.Value;
    prefix_ = TrimSlashes(s3->Prefix.Value, true, true);
  }
  const QString id = config.Id();
  const QString shared_access = QStringLiteral("sync_s3_access_key");
  const QString shared_secret = QStringLiteral("sync_s3_secret_key");
  auto read = [this, id, cancel](QString per_remote, QString shared) -> QCoro::Task<QString> {
    std::optional<QString> value;
    if (!id.isEmpty()) value = co_await secrets_->GetSecretAsync(per_remote, cancel);
    // Only a missing per-remote entry falls back to the shared one.
    if (!value) value = co_await secrets_->GetSecretAsync(shared, cancel);
    co_return value.value_or(QString());
  };
  access_key_ = co_await read(SyncCredentialKeys::S3AccessKey(id), shared_access);
  secret_key_ = co_await read(SyncCredentialKeys::S3SecretKey(id), shared_secret);
  if (access_key_.isEmpty() || secret_key_.isEmpty()) {
    co_return Error{ErrorCode::S3::NoCredentials,
                    QStringLiteral("S3 access key and secret key are required")};
  }
  co_return Result<>();
}

QString S3Remote::GetObjectKey(const QString& relative_path) const {
  const QString path = TrimSlashes(relative_path, true, false);
  return prefix_.isEmpty() ? path : prefix_ + u'/' + path;
}

QString S3Remote::UriEncode(const QString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QString encoded;
  for (const char c : text.toUtf8()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      encoded += QChar(byte);
    } else {
      encoded += u'%';
      encoded += QChar(kHex[byte >> 4]);
      encoded += QChar(kHex[byte & 0x0F]);
    }
  }
  return encoded;
}

QByteArray S3Remote::HmacSha256(const QByteArray& key, const QString& text) {
  return QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256);
}

QByteArray S3Remote::GetSignatureKey(const QString& secret_key, const QString& date_stamp,
                                     const QString& region, const QString& service) {
  const QByteArray date_key =
      HmacSha256(QByteArrayLiteral("AWS4") + secret_key.toUtf8(), date_stamp);
  const QByteArray region_key = HmacSha256(date_key, region);
  const QByteArray service_key = HmacSha256(region_key, service);
  return HmacSha256(service_key, QStringLiteral("aws4_request"));
}

HttpRequest S3Remote::CreateSignedRequest(const QByteArray& method, const QString& path,
                                          const QString& query,
                                          const std::optional<QByteArray>& body) const {
  const QUrl endpoint(endpoint_, QUrl::StrictMode);
  if (!endpoint.isValid() || endpoint.isRelative() || endpoint.host().isEmpty()) {
    throw BadArgumentError(QStringLiteral("The S3 endpoint is not an absolute URL: ") + endpoint_);
  }
  QString host = endpoint.host();
  const int port = endpoint.port();
  if (port >= 0 && port != 80 && port != 443) host += u':' + QString::number(port);

  // One reading of the clock for the date stamp and the request time.
  const QDateTime now = clock_->UtcNow().ToUtc().ToQDateTime().toUTC();
  const QDate date = now.date();
  const QTime time = now.time();
  const QString date_stamp =
      QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
  const QString request_time =
      date_stamp + QString::asprintf("T%02d%02d%02dZ", time.hour(), time.minute(), time.second());

  const QString payload_hash = Sha256Hex(body.value_or(QByteArray()));
  const QString encoded_path = EncodePath(path);
  const QString canonical_headers = QStringLiteral("host:") + host + u'\n' +
                                    QStringLiteral("x-amz-content-sha256:") + payload_hash + u'\n' +
                                    QStringLiteral("x-amz-date:") + request_time + u'\n';
  const QString signed_headers = QString::fromLatin1(kSignedHeaders);
  const QString canonical_request = QString::fromLatin1(method) + u'\n' + encoded_path + u'\n' +
                                    query + u'\n' + canonical_headers + u'\n' + signed_headers +
                                    u'\n' + payload_hash;
  const QString scope = date_stamp + u'/' + region_ + QStringLiteral("/s3/aws4_request");
  const QString string_to_sign = QString::fromLatin1(kAlgorithm) + u'\n' + request_time + u'\n' +
                                 scope + u'\n' + Sha256Hex(canonical_request.toUtf8());
  const QByteArray signing_key =
      GetSignatureKey(secret_key_, date_stamp, region_, QStringLiteral("s3"));
  const QString signature = Hex(HmacSha256(signing_key, string_to_sign));
  const QString authorization = QString::fromLatin1(kAlgorithm) + QStringLiteral(" Credential=") +
                                access_key_ + u'/' + scope + QStringLiteral(", SignedHeaders=") +
                                signed_headers + QStringLiteral(", Signature=") + signature;

  QString address = endpoint_ + encoded_path;
  if (!query.isEmpty()) address += u'?' + query;

  HttpRequest request;
  request.Method = method;
  // The encoded text as it is: the path that was signed is the path that is sent.
  request.Url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
  request.Headers = {{"Host", host.toUtf8()},
                     {"x-amz-date", request_time.toUtf8()},
                     {"x-amz-content-sha256", payload_hash.toUtf8()},
                     {"Authorization", authorization.toUtf8()}};
  return request;
}

S3Remote::ListPage S3Remote::ParseListPage(const QString& xml) const {
  ListPage page;
  QXmlStreamReader reader(xml);
  QString root_namespace;
  bool in_root = false;
  bool is_listing = false;
  const QString cut = prefix_ + u'/';
  while (!reader.atEnd()) {
    reader.readNext();
    if (!reader.isStartElement()) continue;
    if (!in_root) {
      in_root = true;
      // Names are those of the root's own (default) namespace, or of none.
      root_namespace = reader.namespaceUri().toString();
      is_listing = reader.name() == u"ListBucketResult";
      if (!is_listing) break;
      continue;
    }
    if (reader.namespaceUri() != root_namespace) continue;
    if (reader.name() == u"IsTruncated") {
      page.IsTruncated = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed() ==
                         QStringLiteral("true");
      continue;
    }
    if (reader.name() == u"NextContinuationToken") {
      page.NextContinuationToken =
          reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
      continue;
    }
    if (reader.name() != u"Contents") continue;

    std::optional<QString> key;
    std::optional<QString> size;
    std::optional<QString> modified;
    std::optional<QString> etag;
    bool whole = false;
    while (!reader.atEnd()) {
      reader.readNext();
      if (reader.isEndElement()) {
        whole = true;  // the end of Contents: its children are read whole below
        break;
      }
      if (!reader.isStartElement()) continue;
      const bool ours = reader.namespaceUri() == root_namespace;
      std::optional<QString>* field = nullptr;
      if (ours && reader.name() == u"Key") field = &key;
      if (ours && reader.name() == u"Size") field = &size;
      if (ours && reader.name() == u"LastModified") field = &modified;
      if (ours && reader.name() == u"ETag") field = &etag;
      const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
      if (field && !*field) *field = text;
    }
    if (!whole || reader.hasError()) break;

    QString relative = key.value_or(QString());
    if (!prefix_.isEmpty() && relative.startsWith(cut)) relative.remove(0, cut.size());
    bool size_ok = false;
    const qint64 bytes = size ? size->trimmed().toLongLong(&size_ok) : 0;
    DateTimeOffset last_modified;
    if (modified) {
      if (const std::optional<DateTimeOffset> parsed = DateTimeOffset::TryParse(*modified)) {
        last_modified = *parsed;
      }
    }
    std::optional<QString> checksum;
    if (etag) {
      QString tag = *etag;
      if (tag.startsWith(u'"') || tag.endsWith(u'"')) {
        while (tag.startsWith(u'"')) tag.remove(0, 1);
        while (tag.endsWith(u'"')) tag.chop(1);
      }
      checksum = tag;
    }
    page.Entries.push_back(SyncFileInfo{relative, size_ok ? bytes : 0, last_modified, checksum});
  }
  page.Readable = is_listing && reader.atEnd() && !reader.hasError();
  return page;
}

std::vector<SyncFileInfo> S3Remote::ParseListBucketResult(const QString& xml) const {
  return ParseListPage(xml).Entries;
}

QCoro::Task<Result<HttpResponse>> S3Remote::SendAsync(QByteArray method, QString path,
                                                      QString query, std::optional<QByteArray> body,
                                                      CancellationToken cancel) {
  HttpRequest request = CreateSignedRequest(method, path, query, body);
  if (body) {
    request.Body = *body;
    // Set after signing, and not signed.
    request.Headers.push_back({"Content-Type", "application/octet-stream"});
  }
  Result<HttpResponse> response = co_await client_->SendAsync(std::move(request), cancel);
  co_return response;
}

QCoro::Task<Result<>> S3Remote::TestConnectionAsync(CancellationToken cancel) {
  try {
    Result<HttpResponse> response =
        co_await SendAsync("HEAD", BucketPath(), QString(), std::nullopt, cancel);
    if (!response.IsOk()) co_return Error(ErrorCode::S3::TestFailed, response.Error().Message);
    if (!response.Value().IsSuccess()) {
      co_return StatusError(ErrorCode::S3::TestFailed,
                            "Connection test failed: ", response.Value().StatusCode);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Failure<Unit>(ErrorCode::S3::TestFailed, exception);
  }
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> S3Remote::ListFilesAsync(QString folder,
                                                                        CancellationToken cancel) {
  try {
    const QString path = TrimSlashes(folder, true, true);
    QString listed = prefix_;
    if (!path.isEmpty()) listed = prefix_.isEmpty() ? path : prefix_ + u'/' + path;
    const QString listing_prefix = listed.isEmpty() ? QString() : listed + u'/';

    std::vector<SyncFileInfo> entries;
    QString token;
    for (;;) {
      // The canonical query: parameters ordered by name, values encoded.
      QString query;
      if (!token.isEmpty())
        query += QStringLiteral("continuation-token=") + UriEncode(token) + u'&';
      query += QStringLiteral("list-type=2");
      if (!listing_prefix.isEmpty())
        query += QStringLiteral("&prefix=") + UriEncode(listing_prefix);

      Result<HttpResponse> response =
          co_await SendAsync("GET", BucketPath(), query, std::nullopt, cancel);
      if (!response.IsOk()) co_return Error(ErrorCode::S3::ListFiles, response.Error().Message);
      if (!response.Value().IsSuccess()) {
        co_return StatusError(ErrorCode::S3::ListFiles, "Failed: ", response.Value().StatusCode);
      }
      ListPage page = ParseListPage(QString::fromUtf8(response.Value().Body));
      // A listing that cannot be read whole must not pass for a store without those files: the
      // sync would then overwrite the store's history and delete its journal files.
      if (!page.Readable) {
        co_return Error{
            ErrorCode::S3::ListFiles,
            QStringLiteral("The store answered the listing with an unreadable document")};
      }
      for (SyncFileInfo& entry : page.Entries) entries.push_back(std::move(entry));
      if (!page.IsTruncated) break;
      if (page.NextContinuationToken.isEmpty() || page.NextContinuationToken == token) {
        co_return Error{ErrorCode::S3::ListFiles,
                        QStringLiteral("The store's listing is incomplete: no continuation token")};
      }
      token = page.NextContinuationToken;
    }
    co_return entries;
  } catch (const std::exception& exception) {
    co_return Failure<std::vector<SyncFileInfo>>(ErrorCode::S3::ListFiles, exception);
  }
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> S3Remote::DownloadAsync(QString relative_path,
                                                                        CancellationToken cancel) {
  try {
    Result<HttpResponse> response =
        co_await SendAsync("GET", ObjectPath(relative_path), QString(), std::nullopt, cancel);
    if (!response.IsOk()) co_return Error(ErrorCode::S3::Download, response.Error().Message);
    if (!response.Value().IsSuccess()) {
      co_return StatusError(ErrorCode::S3::Download, "Failed: ", response.Value().StatusCode);
    }
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(response.Value().Body);
    buffer->open(QIODevice::ReadOnly);
    co_return std::shared_ptr<QIODevice>(std::move(buffer));
  } catch (const std::exception& exception) {
    co_return Failure<std::shared_ptr<QIODevice>>(ErrorCode::S3::Download, exception);
  }
}

QCoro::Task<Result<>> S3Remote::UploadAsync(QString relative_path,
                                            std::shared_ptr<QIODevice> content,
                                            CancellationToken cancel) {
  try {
    // Whole in memory: the payload's hash is part of the signature.
    const QByteArray bytes = content ? content->readAll() : QByteArray();
    Result<HttpResponse> response =
        co_await SendAsync("PUT", ObjectPath(relative_path), QString(), bytes, cancel);
    if (!response.IsOk()) co_return Error(ErrorCode::S3::Upload, response.Error().Message);
    if (!response.Value().IsSuccess()) {
      co_return StatusError(ErrorCode::S3::Upload, "Failed: ", response.Value().StatusCode);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Failure<Unit>(ErrorCode::S3::Upload, exception);
  }
}

QCoro::Task<Result<>> S3Remote::DeleteAsync(QString relative_path, CancellationToken cancel) {
  try {
    Result<HttpResponse> response =
        co_await SendAsync("DELETE", ObjectPath(relative_path), QString(), std::nullopt, cancel);
    if (!response.IsOk()) co_return Error(ErrorCode::S3::Delete, response.Error().Message);
    if (!response.Value().IsSuccess()) {
      co_return StatusError(ErrorCode::S3::Delete, "Failed: ", response.Value().StatusCode);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Failure<Unit>(ErrorCode::S3::Delete, exception);
  }
}

QCoro::Task<Result<>> S3Remote::EnsureRemoteExistsAsync(CancellationToken cancel) {
  try {
    Result<HttpResponse> head =
        co_await SendAsync("HEAD", BucketPath(), QString(), std::nullopt, cancel);
    if (!head.IsOk()) co_return Error(ErrorCode::S3::EnsureRemote, head.Error().Message);
    if (head.Value().IsSuccess()) co_return Result<>();
    Result<HttpResponse> created =
        co_await SendAsync("PUT", BucketPath(), QString(), std::nullopt, cancel);
    if (!created.IsOk()) co_return Error(ErrorCode::S3::EnsureRemote, created.Error().Message);
    if (!created.Value().IsSuccess()) {
      co_return StatusError(ErrorCode::S3::CreateBucket,
                            "Failed to create bucket: ", created.Value().StatusCode);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Failure<Unit>(ErrorCode::S3::EnsureRemote, exception);
  }
}

}  // namespace quintavel
