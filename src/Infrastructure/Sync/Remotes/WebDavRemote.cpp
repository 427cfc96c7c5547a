/*
 * Keeps files in one folder of a WebDAV server, using PROPFIND to list, MKCOL to make folders, and
 * GET, PUT and DELETE for the files. InitializeAsync must run first: it stores the address and
 * base path that URLs are built from and gives the client its Authorization header. Relative paths
 * become escaped URLs through GetFullUrl and ToUrl, and the hrefs of a listing come back through
 * ExtractRelativePath. Requests go through SendWithRetryAsync, which repeats transport failures
 * but returns an answer with any status, so each operation judges the status itself.
 */
#include "Infrastructure/Sync/Remotes/WebDavRemote.h"

#include <QBuffer>
#include <QDateTime>
#include <QHostAddress>
#include <QSet>
#include <QUuid>
#include <QXmlStreamReader>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Http/HttpStatusName.h"
#include "Infrastructure/Sync/Remotes/TransientError.h"

namespace quintavel {

namespace {

// Elements are matched by this namespace and not by prefix, since each server picks its own
// prefix.
constexpr QLatin1String kDav("DAV:");

QString TrimStart(QString text) {
  while (text.startsWith(u'/')) text.remove(0, 1);
  return text;
}
QString TrimEnd(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}
// "/a/b/" gives "a/b"; slashes inside the text stay.
QString Trim(const QString& text) { return TrimEnd(TrimStart(text)); }

// 207 is WebDAV's Multi-Status answer to PROPFIND; a plain 200 is accepted as well, and for
// listings the parser then decides whether the body is usable.
bool IsMultiStatus(int status) { return status == 200 || status == 207; }
bool IsSuccess(int status) { return status >= 200 && status <= 299; }

Error StatusError(ErrorCode code, const char* action, int status) {
  return Error{code, QString::fromLatin1(action) + HttpStatusName(status)};
}

// A failed step of the connection test with the server's answer: its status and, when it sent
// one, the start of its text.
Error ProbeError(const char* action, const QString& where, const HttpResponse& response) {
  QString message = QString::fromLatin1(action) + u'\'' + where + QStringLiteral("': ") +
                    HttpStatusName(response.StatusCode);
  // Cut to 400 bytes before decoding, so a large error page is not converted whole. simplified()
  // then folds line breaks and runs of spaces into single spaces, and the next line limits the
  // message to 200 characters.
  QString answer = QString::fromUtf8(response.Body.left(400)).simplified();
  if (answer.size() > 200) answer = answer.left(200) + QStringLiteral("...");
  if (!answer.isEmpty()) message += QStringLiteral(" (") + answer + u')';
  return Error{ErrorCode::WebDav::TestFailed, message};
}

// The path part of an href or address that may be a full URL ("scheme://host[:port]/path"),
// without its query. Works on decoded text, where "?" and "%" may be parts of names, so only the
// scheme and authority are cut off.
QString PathPart(const QString& text) {
  const qsizetype separator = text.indexOf(QStringLiteral("://"));
  if (separator <= 0) return text;
  for (qsizetype i = 0; i < separator; ++i) {
    const QChar c = text[i];
    const bool scheme_char = c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
    if (!scheme_char || c.unicode() > 127) return text;
  }
  // The search starts behind the three characters of "://", so the first slash found ends the
  // authority.
  const qsizetype path = text.indexOf(u'/', separator + 3);
  return path < 0 ? QString() : text.mid(path);
}

// Must be applied once per href: "a%2520b" stands for the name "a%20b", and a second pass would
// turn that into "a b".
QString Decode(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// A date that cannot be parsed gives a default DateTimeOffset, the same as an entry without a
// date.
DateTimeOffset ParseHttpDate(const QString& text) {
  QString value = text.trimmed();
  // HTTP dates name their zone, while the RFC 2822 form writes it as a number: "08:49:37 GMT"
  // becomes "08:49:37 +0000". Both suffixes are four characters long with their space.
  if (value.endsWith(QStringLiteral(" GMT")) || value.endsWith(QStringLiteral(" UTC"))) {
    value = value.chopped(4) + QStringLiteral(" +0000");
  }
  const QDateTime parsed = QDateTime::fromString(value, Qt::RFC2822Date);
  if (!parsed.isValid()) return DateTimeOffset();
  return DateTimeOffset::FromQDateTime(parsed);
}

// Only https keeps the password from being read on the way; plain http is allowed to this
// machine alone.
bool MaySendPassword(const QUrl& server) {
  const QString scheme = server.scheme().toLower();
  if (scheme == QStringLiteral("https")) return true;
  // This also refuses an address typed without a scheme, as its scheme is empty.
  if (scheme != QStringLiteral("http")) return false;
  const QString host = server.host();
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

// The client is wrapped so that InitializeAsync can set the Authorization header once for the
// requests that follow, which do not set it themselves.
WebDavRemote::WebDavRemote(std::shared_ptr<IHttpClientFactory> http,
                           std::shared_ptr<ICredentialStore> secrets, Retry::DelayFunction delay)
    : secrets_(std::move(secrets)),
      client_(std::make_shared<DefaultHeadersHttpClient>(
          http ? http->CreateClient(IHttpClientFactory::kSyncRemote) : nullptr)),
      delay_(std::move(delay)) {}

QCoro::Task<Result<>> WebDavRemote::InitializeAsync(SyncConfig config, CancellationToken cancel) {
  if (const auto* webdav = config.As<WebDavSyncConfig>()) {
    // Trailing slashes go because GetFullUrl puts in its own. ToUrl also relies on this exact text
    // being the start of every full URL.
    server_address_ = TrimEnd(webdav->Server.Value);
    base_path_ = TrimEnd(webdav->Path.Value);
  }
  const QString id = config.Id();
  // The captures live in the lambda object, not in the coroutine it starts, so `read` must stay a
  // local that outlives both awaits below. The two keys are taken by value and are copied into the
  // coroutine's frame.
  auto read = [this, id, cancel](QString per_remote, QString shared) -> QCoro::Task<QString> {
    std::optional<QString> value;
    if (!id.isEmpty()) value = co_await secrets_->GetSecretAsync(per_remote, cancel);
    // Only a missing per-remote entry falls back to the shared one.
    if (!value) value = co_await secrets_->GetSecretAsync(shared, cancel);
    // A value found under neither key reads as empty. That is an error for the password below, but
    // not for the user name.
    co_return value.value_or(QString());
  };
  const QString user_name =
      co_await read(SyncCredentialKeys::WebDavUsername(id), QStringLiteral("sync_webdav_username"));
  const QString password =
      co_await read(SyncCredentialKeys::WebDavPassword(id), QStringLiteral("sync_webdav_password"));
  if (password.isEmpty()) {
    co_return Error{ErrorCode::WebDav::NoCredentials,
                    QStringLiteral("WebDAV password is required")};
  }
  const QUrl server(server_address_);
  // Checked before the header is set, so an address refused here does not get these credentials.
  if (!MaySendPassword(server)) {
    co_return Error{WebDavRemote::InsecureAddressCode(),
                    QStringLiteral("Refusing to send the WebDAV password over unencrypted http to "
                                   "%1. Use an https address.")
                        .arg(server.host().isEmpty() ? server_address_ : server.host())};
  }
  // Basic authentication: the Base64 of "user:password", encoded as UTF-8 so that names and
  // passwords outside ASCII survive.
  client_->Set("Authorization", "Basic " + (user_name + u':' + password).toUtf8().toBase64());
  co_return Result<>();
}

// Names the properties that ParseMultiStatusEntries reads; a property added there must be
// requested here too.
QByteArray WebDavRemote::PropfindBody() {
  return QByteArrayLiteral(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<D:propfind xmlns:D=\"DAV:\">\n"
      "    <D:prop>\n"
      "        <D:resourcetype/>\n"
      "        <D:getcontentlength/>\n"
      "        <D:getlastmodified/>\n"
      "        <D:getetag/>\n"
      "    </D:prop>\n"
      "</D:propfind>");
}

// Depth "0" asks about the resource alone, "1" adds its direct members and "infinity" the whole
// tree below it.
HttpRequest WebDavRemote::BuildPropfindRequest(const QUrl& url, const QByteArray& depth) {
  HttpRequest request;
  request.Method = "PROPFIND";
  request.Url = url;
  request.Headers = {{"Depth", depth}, {"Content-Type", "application/xml; charset=utf-8"}};
  request.Body = PropfindBody();
  return request;
}

QString WebDavRemote::GetFullUrl(const QString& relative_path) const {
  const QString relative = TrimStart(relative_path);
  const QString base = TrimStart(base_path_);
  if (relative.isEmpty()) {
    return base.isEmpty() ? server_address_ + u'/' : server_address_ + u'/' + base + u'/';
  }
  return base.isEmpty() ? server_address_ + u'/' + relative
                        : server_address_ + u'/' + base + u'/' + relative;
}

// `full_text` must start with server_address_, as GetFullUrl's result does: that part is cut off
// by length, without a comparison.
QUrl WebDavRemote::ToUrl(const QString& full_text) const {
  QUrl url(server_address_, QUrl::TolerantMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
    throw BadArgumentError(QStringLiteral("The WebDAV server address is not an absolute URL: ") +
                           server_address_);
  }
  // The server's part as the user wrote it; everything after it is literal text that QUrl
  // escapes segment by segment.
  const QString suffix = full_text.mid(server_address_.size());
  // Both halves are decoded text and are escaped together. In decoded mode "%", "?" and "#" are
  // ordinary characters of a name, so "100%.txt" is sent as "100%25.txt" and a "#" does not start
  // a fragment.
  url.setPath(url.path(QUrl::FullyDecoded) + suffix, QUrl::DecodedMode);
  return url;
}

QUrl WebDavRemote::RequestUrl(const QString& relative_path) const {
  return ToUrl(GetFullUrl(relative_path));
}

QString WebDavRemote::ExtractRelativePath(const QString& decoded_href) const {
  const QString path = Trim(PathPart(decoded_href));
  const QString own = Trim(PathPart(GetFullUrl(QStringLiteral("/"))));
  if (!own.isEmpty() && path.startsWith(own, Qt::CaseInsensitive)) {
    return TrimStart(path.mid(own.size()));
  }
  // Covers hrefs that leave out the path of the server address: in the same setup "/sync/a.txt"
  // gives "a.txt". Anything else keeps its whole path without the outer slashes.
  const QString base = Trim(base_path_);
  if (!base.isEmpty() && path.startsWith(base, Qt::CaseInsensitive)) {
    const QString rest = TrimStart(path.mid(base.size()));
    return rest.isEmpty() ? path : rest;
  }
  return path;
}

// Reads the answer in one pass. The outer loop looks for response elements; the inner one consumes
// a response up to its end tag and collects the href and properties, after which the entry is
// sorted into files or collections.
WebDavRemote::MultiStatus WebDavRemote::ParseMultiStatusEntries(const QString& xml,
                                                                const QUrl& request_url) const {
  MultiStatus result;
  QXmlStreamReader reader(xml);
  // Decoded and without a trailing slash, the same form in which each href is compared with it
  // below.
  const QString requested = TrimEnd(request_url.path(QUrl::FullyDecoded));
  bool seen_root = false;
  while (!reader.atEnd()) {
    reader.readNext();
    if (!reader.isStartElement()) continue;
    const bool dav = reader.namespaceUri() == kDav;
    // The first element decides: a document of another kind, such as an HTML page, ends the parse
    // before Readable is set.
    if (!seen_root) {
      seen_root = true;
      if (!dav || reader.name() != u"multistatus") return result;
      continue;
    }
    if (!dav || reader.name() != u"response") continue;

    std::optional<QString> href;
    std::optional<QString> length;
    std::optional<QString> modified;
    std::optional<QString> etag;
    bool collection = false;
    int propstats = 0;
    // The names of the open elements below the response: DAV: names, "" for any other namespace.
    QStringList open;
    // Becomes true only at the response's own end tag, so an entry cut off in the middle is
    // dropped instead of being reported with missing values.
    bool whole = false;
    while (!reader.atEnd()) {
      reader.readNext();
      if (reader.isEndElement()) {
        // Elements opened inside the response are popped at their end tags, so an end tag with
        // nothing open is that of the response.
        if (open.isEmpty()) {
          whole = true;
          break;
        }
        open.removeLast();
        continue;
      }
      if (!reader.isStartElement()) continue;
      // Elements of other namespaces still have to be pushed to keep the nesting right, but under
      // a name that matches nothing.
      const QString name = reader.namespaceUri() == kDav ? reader.name().toString() : QString();
      if (open.isEmpty() && name == u"href" && !href) {
        // readElementText moves past the element's end tag, so the name must not be pushed to
        // `open`. Further href elements do not replace the first.
        href = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        continue;
      }
      if (open.isEmpty() && name == u"propstat") ++propstats;
      // Values are taken from the first propstat only. Servers commonly add a second one for the
      // properties they do not have, and its empty elements must not count as values.
      const bool in_first_prop =
          propstats == 1 && open.size() >= 2 && open[0] == u"propstat" && open[1] == u"prop";
      if (in_first_prop && open.size() == 2) {
        std::optional<QString>* field = nullptr;
        if (name == u"getcontentlength") field = &length;
        if (name == u"getlastmodified") field = &modified;
        if (name == u"getetag") field = &etag;
        // The text is read even when the value is already set, to move past the element; the first
        // value wins.
        if (field) {
          const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
          if (!*field) *field = text;
          continue;
        }
      }
      // The resource is a folder when the path propstat, prop, resourcetype, collection matches
      // exactly. The element is still pushed below, since its end tag will pop it.
      if (in_first_prop && open.size() == 3 && open[2] == u"resourcetype" &&
          name == u"collection") {
        collection = true;
      }
      open.append(name);
    }
    // Entries read so far stay in the result, but Readable turns false when the document is
    // broken.
    if (!whole || reader.hasError()) break;

    const QString href_text = href.value_or(QString());
    const QString decoded = Decode(href_text);
    if (TrimEnd(Decode(PathPart(href_text))).compare(requested, Qt::CaseInsensitive) == 0) {
      continue;  // the requested collection itself
    }
    const QString relative = ExtractRelativePath(decoded);
    // Kept apart from the files: the walk level by level needs the collections, while a whole-tree
    // listing uses just the files.
    if (collection) {
      result.Collections.append(relative);
      continue;
    }
    bool size_ok = false;
    // A missing or unreadable length counts as size 0.
    const qint64 size = length ? length->trimmed().toLongLong(&size_ok) : 0;
    std::optional<QString> checksum;
    if (etag) {
      // The checksum is the ETag without its surrounding quotes. It is an opaque value chosen by
      // the server, so it can be compared with an earlier ETag of the same file but need not be a
      // hash of the content.
      QString tag = *etag;
      if (tag.startsWith(u'"') || tag.endsWith(u'"')) {
        while (tag.startsWith(u'"')) tag.remove(0, 1);
        while (tag.endsWith(u'"')) tag.chop(1);
      }
      checksum = tag;
    }
    result.Files.push_back(SyncFileInfo{relative, size_ok ? size : 0,
                                        modified ? ParseHttpDate(*modified) : DateTimeOffset(),
                                        checksum});
  }
  // True only when the document was read to its end without an error. Callers must check it before
  // they use the lists.
  result.Readable = seen_root && reader.atEnd() && !reader.hasError();
  return result;
}

// Takes a factory and not a request, because sending moves the request away and each attempt needs
// a new one. Statuses such as 500 are returned, not repeated; if the attempts fail, the exception
// reaches the caller.
QCoro::Task<HttpResponse> WebDavRemote::SendWithRetryAsync(RequestFactory factory,
                                                           CancellationToken cancel) {
  std::function<QCoro::Task<HttpResponse>(CancellationToken)> attempt =
      [this, factory](CancellationToken token) -> QCoro::Task<HttpResponse> {
    HttpRequest request = factory();
    HttpResponse response = co_await SendOnceAsync(*client_, std::move(request), token);
    co_return response;
  };
  std::function<bool(std::exception_ptr)> transient = &TransientError::IsTransientHttp;
  HttpResponse response = co_await Retry::ExecuteAsync<HttpResponse>(
      std::move(attempt), std::move(transient), policy_, cancel, delay_);
  co_return response;
}

// Asks before creating, so an existing collection costs one request. Two callers may both find it
// missing and both send MKCOL, which is harmless because the second answer is ignored.
QCoro::Task<> WebDavRemote::EnsureCollectionByUrlAsync(QUrl url, CancellationToken cancel) {
  RequestFactory exists = [url] { return BuildPropfindRequest(url, "0"); };
  const HttpResponse found = co_await SendWithRetryAsync(std::move(exists), cancel);
  if (IsMultiStatus(found.StatusCode)) co_return;
  RequestFactory create = [url] {
    HttpRequest request;
    request.Method = "MKCOL";
    request.Url = url;
    return request;
  };
  // Not judged: a collection that could not be made shows itself in the next request.
  co_await SendWithRetryAsync(std::move(create), cancel);
}

QCoro::Task<> WebDavRemote::EnsureRemotePathAsync(CancellationToken cancel) {
  QString level = server_address_;
  for (const QString& segment : base_path_.split(u'/', Qt::SkipEmptyParts)) {
    level += u'/' + segment;
    // Collections are addressed with their trailing "/", which servers expect for them.
    const QUrl url = ToUrl(level + u'/');
    co_await EnsureCollectionByUrlAsync(url, cancel);
  }
}

QCoro::Task<Result<>> WebDavRemote::TestConnectionAsync(CancellationToken cancel) {
  try {
    // Probes the server address and not the base path, which may not exist before
    // EnsureRemotePathAsync has run.
    const QUrl url = ToUrl(server_address_ + u'/');
    RequestFactory probe = [url] { return BuildPropfindRequest(url, "0"); };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(probe), cancel);
    if (!IsMultiStatus(response.StatusCode)) {
      co_return StatusError(ErrorCode::WebDav::TestFailed,
                            "Connection test failed: ", response.StatusCode);
    }
    co_await EnsureRemotePathAsync(cancel);
    // An account that may read but not create folders passes the steps above; the first sync
    // would then fail. The test makes a folder of its own in the root collection and removes it.
    const QString probe_name = QStringLiteral("quintavel-connection-test-") +
                               QUuid::createUuid().toString(QUuid::Id128).left(8) + u'/';
    // Eight random hex digits in the name keep tests that run at the same time apart.
    const QUrl probe_url = RequestUrl(probe_name);
    RequestFactory create = [probe_url] {
      HttpRequest request;
      request.Method = "MKCOL";
      request.Url = probe_url;
      return request;
    };
    const HttpResponse created = co_await SendWithRetryAsync(std::move(create), cancel);
    // This status is judged, unlike that of the MKCOL in EnsureCollectionByUrlAsync; it also
    // exposes a base path that could not be made.
    if (!IsSuccess(created.StatusCode)) {
      const QString root = GetFullUrl(QString());
      co_return ProbeError("Connection test failed: cannot create a folder in ", root, created);
    }
    RequestFactory remove = [probe_url] {
      HttpRequest request;
      request.Method = "DELETE";
      request.Url = probe_url;
      return request;
    };
    const HttpResponse removed = co_await SendWithRetryAsync(std::move(remove), cancel);
    // The test folder stays on the server in this case, so the message gives its full address.
    if (!IsSuccess(removed.StatusCode)) {
      co_return ProbeError("Connection test failed: cannot remove the test folder ",
                           GetFullUrl(probe_name), removed);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::WebDav::TestFailed);
  }
}

// Fails only on an exception. A server that refuses to create a level still gives success here,
// and the next operation shows the problem.
QCoro::Task<Result<>> WebDavRemote::EnsureRemoteExistsAsync(CancellationToken cancel) {
  try {
    co_await EnsureRemotePathAsync(cancel);
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::WebDav::EnsureRemote);
  }
}

namespace {

Error UnreadableListing() {
  return Error{ErrorCode::WebDav::ListFiles,
               QStringLiteral("The server answered the listing with an unreadable document")};
}

// A collection's relative path as it is requested: with a trailing "/" below the root.
QString CollectionPath(const QString& relative_path) {
  // "/docs" gives "docs/". The root stays empty, and GetFullUrl then adds the slash itself.
  const QString path = Trim(relative_path);
  return path.isEmpty() ? path : path + u'/';
}

}  // namespace

QCoro::Task<Result<std::vector<SyncFileInfo>>> WebDavRemote::ListFilesAsync(
    QString folder, CancellationToken cancel) {
  try {
    const QUrl url = RequestUrl(CollectionPath(folder));
    // One request for the whole tree is tried first; the walk below needs one for every
    // collection.
    RequestFactory whole_tree = [url] { return BuildPropfindRequest(url, "infinity"); };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(whole_tree), cancel);
    if (IsMultiStatus(response.StatusCode)) {
      MultiStatus listing = ParseMultiStatusEntries(QString::fromUtf8(response.Body), url);
      // Fails instead of returning the entries read so far, which a caller could not tell from a
      // complete list.
      if (!listing.Readable) co_return UnreadableListing();
      co_return std::move(listing.Files);
    }
    // A folder that does not exist holds no files, so this is not an error.
    if (response.StatusCode == 404) co_return std::vector<SyncFileInfo>();
    // Servers commonly refuse a whole-tree listing (403): one collection at a time instead.
    std::vector<SyncFileInfo> files;
    // Any other status leads here too, and the walk reports its own status if it is refused as
    // well. Both containers live in this frame until the walk has ended, which keeps the pointers
    // passed to it valid.
    QSet<QString> visited;
    const Result<Unit> walked = co_await ListFilesRecursiveAsync(folder, &files, &visited, cancel);
    if (!walked.IsOk()) co_return walked.Error();
    co_return files;
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::WebDav::ListFiles);
  }
}

// Lists one collection, then calls itself for each one found in it, with all calls adding to the
// same list and set. Paths are relative to the base at every level, so a collection from the
// listing can be passed on as it is.
QCoro::Task<Result<Unit>> WebDavRemote::ListFilesRecursiveAsync(QString relative_path,
                                                                std::vector<SyncFileInfo>* files,
                                                                QSet<QString>* visited,
                                                                CancellationToken cancel) {
  // A server that lists a collection below itself again must not walk for ever.
  if (visited->contains(Trim(relative_path).toLower())) co_return Unit();
  // Added before the request, so that the calls below already see it. The path is trimmed because
  // "docs/" and "docs" are the same collection.
  visited->insert(Trim(relative_path).toLower());
  const QUrl url = RequestUrl(CollectionPath(relative_path));
  RequestFactory one_level = [url] { return BuildPropfindRequest(url, "1"); };
  const HttpResponse response = co_await SendWithRetryAsync(std::move(one_level), cancel);
  // A collection may vanish between its parent's listing and this request; that ends the branch,
  // not the walk.
  if (response.StatusCode == 404) co_return Unit();
  if (!IsMultiStatus(response.StatusCode)) {
    co_return StatusError(ErrorCode::WebDav::ListFiles, "Failed: ", response.StatusCode);
  }
  MultiStatus listing = ParseMultiStatusEntries(QString::fromUtf8(response.Body), url);
  if (!listing.Readable) co_return UnreadableListing();
  for (SyncFileInfo& file : listing.Files) files->push_back(std::move(file));
  for (const QString& collection : listing.Collections) {
    const Result<Unit> walked =
        co_await ListFilesRecursiveAsync(collection, files, visited, cancel);
    // One failed collection ends the whole walk, and ListFilesAsync then returns the error without
    // the files found so far.
    if (!walked.IsOk()) co_return walked;
  }
  co_return Unit();
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> WebDavRemote::DownloadAsync(
    QString relative_path, CancellationToken cancel) {
  try {
    const QUrl url = RequestUrl(relative_path);
    RequestFactory get = [url] {
      HttpRequest request;
      request.Url = url;
      return request;
    };
    HttpResponse response = co_await SendWithRetryAsync(std::move(get), cancel);
    // The body of a refused download is an error page, so the status must be checked before the
    // body is passed on as file content.
    if (!IsSuccess(response.StatusCode)) {
      co_return StatusError(ErrorCode::WebDav::Download, "Failed: ", response.StatusCode);
    }
    auto buffer = std::make_shared<QBuffer>();
    // The bytes are moved, not copied. The file is held in memory, and the returned device starts
    // at position 0.
    buffer->setData(std::move(response.Body));
    buffer->open(QIODevice::ReadOnly);
    co_return std::shared_ptr<QIODevice>(std::move(buffer));
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::WebDav::Download);
  }
}

QCoro::Task<Result<>> WebDavRemote::UploadAsync(QString relative_path,
                                                std::shared_ptr<QIODevice> content,
                                                CancellationToken cancel) {
  try {
    // All parts but the last are folders: "a/b/c.txt" gives "a", "b" and "c.txt".
    const QStringList parts = TrimStart(relative_path).split(u'/');
    // Whole in memory, so that every attempt sends the same bytes.
    const QByteArray bytes = content ? content->readAll() : QByteArray();
    const QUrl url = RequestUrl(relative_path);
    // Captured by value, which is cheap: QByteArray shares its data, so the requests do not each
    // copy the content.
    RequestFactory put = [url, bytes] {
      HttpRequest request;
      request.Method = "PUT";
      request.Url = url;
      request.Headers = {{"Content-Type", "application/octet-stream"}};
      request.Body = bytes;
      return request;
    };
    // Uploads run side by side: when two make the same new collection, a server may answer the
    // second MKCOL "exists" before the collection can take a file, and the PUT then finds no
    // parent (404, or 409 as the standard has it). The parents are made again and the PUT sent
    // once more, a few times at most.
    constexpr int kAttempts = 3;
    HttpResponse response;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      // For "a/b/c.txt" this makes "a/" and then "a/b/". The folders of the base path are not made
      // here; EnsureRemoteExistsAsync does that.
      for (qsizetype count = 1; count < parts.size(); ++count) {
        const QUrl parent = RequestUrl(parts.first(count).join(u'/') + u'/');
        co_await EnsureCollectionByUrlAsync(parent, cancel);
      }
      // Passed as a copy, since the next round needs the factory again.
      response = co_await SendWithRetryAsync(put, cancel);
      const bool no_parent = response.StatusCode == 404 || response.StatusCode == 409;
      // Success and unrelated errors end the loop, and so does a file directly in the base folder,
      // which has no parents to make again. After the third round the last answer is judged below.
      if (!no_parent || parts.size() < 2) break;
    }
    if (!IsSuccess(response.StatusCode)) {
      co_return StatusError(ErrorCode::WebDav::Upload, "Failed: ", response.StatusCode);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::WebDav::Upload);
  }
}

QCoro::Task<Result<>> WebDavRemote::DeleteAsync(QString relative_path, CancellationToken cancel) {
  try {
    const QUrl url = RequestUrl(relative_path);
    RequestFactory remove = [url] {
      HttpRequest request;
      request.Method = "DELETE";
      request.Url = url;
      return request;
    };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(remove), cancel);
    // Any status outside 200 to 299 is a failure, including 404 for a file that is already gone.
    if (!IsSuccess(response.StatusCode)) {
      co_return StatusError(ErrorCode::WebDav::Delete, "Failed: ", response.StatusCode);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::WebDav::Delete);
  }
}

}  // namespace quintavel
