/*
 * Reads, writes, lists and deletes files below one root folder in Dropbox over its HTTP API.
 * InitializeAsync comes first: it loads the root folder and the tokens that the other calls rest
 * on. Each operation serialises a small record and hands SendWithRetryAsync a factory, which
 * builds a new request for every attempt. That loop renews a refused access token and waits out
 * rate limits. Replies come back as plain responses, which the operations turn into results or
 * error codes. Overlapping calls share the access token and its expiry, which one mutex guards.
 */
#include "Infrastructure/Sync/Remotes/DropboxRemote.h"

#include <QBuffer>
#include <QDateTime>
#include <QUrl>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Http/HttpStatusName.h"
#include "Infrastructure/Sync/Auth/DropboxOAuth.h"
#include "Infrastructure/Sync/Remotes/DropboxRecords.h"

namespace quintavel {

namespace {

// A token with 300 seconds or less left counts as expired, so that it does not run out during the
// calls that follow.
constexpr qint64 kRefreshMarginSeconds = 300;
// Upper limit on the rate-limit waits of one call; a token renewal that comes before them uses up
// one.
constexpr int kMaxRetries = 5;

QString StatusName(int status) { return HttpStatusName(status); }

// Builds the message for a failed transfer or delete. The verb "Upload" and the path "a.json"
// give: Upload 'a.json' failed (status name): detail, with the detail taken from ReadErrorDetail.
Error OperationFailure(ErrorCode code, const char* verb, const QString& relative_path,
                       const HttpResponse& response) {
  return Error{code, QString::fromLatin1(verb) + QStringLiteral(" '") + relative_path +
                         QStringLiteral("' failed (") + StatusName(response.StatusCode) +
                         QStringLiteral("): ") + DropboxRemote::ReadErrorDetail(response)};
}

// Moves a time by whole seconds and keeps its offset; 300 seconds add 300 times kTicksPerSecond to
// the clock ticks.
DateTimeOffset AddSeconds(const DateTimeOffset& value, qint64 seconds) {
  return DateTimeOffset::FromClockTicks(
      value.ClockTicks() + seconds * DateTimeOffset::kTicksPerSecond, value.Offset());
}

// The wait a 429 reply asks for, or nothing when it names none that can be used.
std::optional<std::chrono::milliseconds> RetryAfter(const HttpResponse& response,
                                                    const DateTimeOffset& now) {
  const QByteArray value = response.Header("Retry-After").trimmed();
  if (value.isEmpty()) return std::nullopt;
  bool numeric = false;
  // A value of "120" gives 120 seconds. A negative number gives nothing, and the caller then falls
  // back on its own backoff.
  const qlonglong seconds = value.toLongLong(&numeric);
  if (numeric) {
    if (seconds < 0) return std::nullopt;
    return std::chrono::seconds(seconds);
  }
  QString text = QString::fromLatin1(value);
  // An HTTP date names its zone "GMT".
  if (text.endsWith(QStringLiteral(" GMT"))) text = text.chopped(4) + QStringLiteral(" +0000");
  // The RFC 2822 format has a numeric zone, hence the swap above: "07:28:00 GMT" has become
  // "07:28:00 +0000".
  const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
  if (!date.isValid()) return std::nullopt;
  // A date 30 seconds ahead of the clock gives 30000 ms; one already past gives nothing, just like
  // unreadable text.
  const qint64 ms = now.ToQDateTime().msecsTo(date);
  if (ms < 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

}  // namespace

// Without a factory client_ stays null, and without a clock the system clock is used. The root
// folder and the tokens are not read here but in InitializeAsync.
DropboxRemote::DropboxRemote(std::shared_ptr<IHttpClientFactory> http,
                             std::shared_ptr<ICredentialStore> secrets, DropboxSettings settings,
                             std::shared_ptr<IClock> clock, oauth::DelayFunction delay)
    : secrets_(std::move(secrets)),
      client_(http ? http->CreateClient(IHttpClientFactory::kSyncRemote) : nullptr),
      settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : IClock::System()),
      delay_(std::move(delay)) {}

// Joins with exactly one slash: below the root "/Journal", both "a/b.json" and "//a/b.json" become
// "/Journal/a/b.json". With an empty root the result is "/a/b.json".
QString DropboxRemote::GetDropboxPath(const QString& relative_path) const {
  QString path = relative_path;
  while (path.startsWith(u'/')) path.remove(0, 1);
  // Dropbox names its top folder by the empty string, so an empty root_path_ must stay empty here
  // and not turn into "/".
  if (path.isEmpty()) return root_path_;
  return root_path_ + u'/' + path;
}

// Returns a copy taken under the lock, since a renewal in an overlapping call may replace the
// token at the same moment. Without a token the result is empty.
QString DropboxRemote::AccessToken() const {
  std::lock_guard lock(token_mutex_);
  return access_token_.value_or(QString());
}

// Searches the text instead of parsing it, so a body that is not JSON still yields a detail. From
// {"error_summary": "path/not_found/"} it takes what stands between the first two quotes after the
// colon: path/not_found/.
QString DropboxRemote::ReadErrorDetail(const HttpResponse& response) {
  const QString body = QString::fromUtf8(response.Body);
  const QString name = QStringLiteral("\"error_summary\"");
  const qsizetype at = body.indexOf(name);
  if (at >= 0) {
    const qsizetype colon = body.indexOf(u':', at + name.size());
    // A missing colon or quote is passed along as -1, so the later positions become -1 too and the
    // raw body is used instead.
    const qsizetype open = colon < 0 ? -1 : body.indexOf(u'"', colon + 1);
    const qsizetype close = open < 0 ? -1 : body.indexOf(u'"', open + 1);
    if (close >= 0) return body.mid(open + 1, close - open - 1);
  }
  return body.size() > 200 ? body.left(200) : body;
}

// Builds a call whose arguments travel as a JSON body. The token is read at this moment, so a
// request built after a renewal carries the new one.
HttpRequest DropboxRemote::RpcRequest(const QString& path, QByteArray json) const {
  HttpRequest request;
  request.Method = "POST";
  // The callers' paths begin with a slash, so slashes at the end of the configured address are
  // trimmed to avoid a double one.
  request.Url = QUrl(oauth::TrimEndSlashes(settings_.ApiUrl) + path);
  request.Headers = {{"Authorization", "Bearer " + AccessToken().toUtf8()},
                     {"Content-Type", "application/json; charset=utf-8"}};
  request.Body = std::move(json);
  return request;
}

// Builds a call to the content address. The body is taken up by the file's bytes, so the JSON
// argument has to travel in a header.
HttpRequest DropboxRemote::ContentRequest(const QString& path, const QByteArray& argument,
                                          QByteArray body, const QByteArray& content_type) const {
  HttpRequest request;
  request.Method = "POST";
  request.Url = QUrl(oauth::TrimEndSlashes(settings_.ContentUrl) + path);
  request.Headers = {{"Authorization", "Bearer " + AccessToken().toUtf8()},
                     {"Dropbox-API-Arg", argument},
                     {"Content-Type", content_type}};
  request.Body = std::move(body);
  return request;
}

// Sends until there is a reply worth handing back. If every reply is a 429 without Retry-After, it
// waits 1, 2, 4, 8 and 16 seconds, 31 in all, and returns the sixth reply as it is. Callers must
// therefore check the status themselves.
QCoro::Task<HttpResponse> DropboxRemote::SendWithRetryAsync(RequestFactory factory,
                                                            CancellationToken cancel) {
  std::chrono::milliseconds backoff = std::chrono::seconds(1);
  bool refreshed = false;
  int retries = 0;
  for (;;) {
    // Built anew for each attempt: sending consumes the request, and one kept from before a
    // renewal would still carry the refused token.
    HttpRequest request = factory();
    HttpResponse response = co_await SendOnceAsync(*client_, std::move(request), cancel);
    // Renewal needs a refresh token and is tried once per call; a second 401 falls through to the
    // return below.
    if (response.StatusCode == 401 && !refreshed && !refresh_token_.value_or(QString()).isEmpty()) {
      refreshed = true;
      const Result<> refresh = co_await RefreshAccessTokenInternalAsync(cancel);
      // The caller gets the original 401 reply, not the reason why the renewal failed.
      if (!refresh.IsOk()) co_return response;
      ++retries;
      continue;
    }
    if (response.StatusCode != 429 || retries >= kMaxRetries) co_return response;
    const std::chrono::milliseconds wait = RetryAfter(response, clock_->UtcNow()).value_or(backoff);
    co_await delay_(wait, cancel);
    // Doubles even when the server named the wait: a first 429 asking for 10 seconds and a second
    // asking for nothing lead to waits of 10 and then 2 seconds.
    backoff *= 2;
    ++retries;
  }
}

// Obtains a new access token, puts it in memory and then tries to keep it in the credential store.
// InitializeAsync uses it ahead of expiry, SendWithRetryAsync after a 401.
QCoro::Task<Result<>> DropboxRemote::RefreshAccessTokenInternalAsync(CancellationToken cancel) {
  const QString refresh_token = refresh_token_.value_or(QString());
  if (refresh_token.isEmpty()) {
    co_return Error{ErrorCode::Dropbox::NoRefreshToken,
                    QStringLiteral("No refresh token available")};
  }
  // Goes to the client directly and not through SendWithRetryAsync, so a 401 to the renewal itself
  // cannot start another renewal.
  const std::optional<DropboxTokenResponse> reply =
      co_await DropboxOAuth::RefreshAccessTokenAsync(client_, refresh_token, cancel, settings_);
  if (!reply) {
    co_return Error{ErrorCode::Dropbox::RefreshFailed,
                    QStringLiteral("Failed to refresh Dropbox access token")};
  }
  const QString token = reply->AccessToken.value_or(QString());
  // ExpiresIn is a span in seconds and is turned into a point in time: 3600 received at 12:00
  // gives 13:00.
  const DateTimeOffset expiry = AddSeconds(clock_->UtcNow().ToUtc(), reply->ExpiresIn);
  {
    // Both values change under one lock, so no reader pairs a new token with an old expiry. The
    // scope ends before the awaits below, because the mutex must not stay locked while the
    // coroutine is suspended.
    std::lock_guard lock(token_mutex_);
    access_token_ = token;
    expiry_ = expiry;
  }
  if (remote_id_) {
    try {
      const QString access_key = SyncCredentialKeys::DropboxAccessToken(*remote_id_);
      const QString expiry_key = SyncCredentialKeys::DropboxAccessTokenExpiry(*remote_id_);
      const QString expiry_text = expiry.ToRoundTripString();
      // The token is stored before its expiry. If the second write fails, a new token stands
      // beside an old expiry, which at worst causes an early renewal; the other order could leave
      // an old token that looks fresh.
      co_await secrets_->SetSecretAsync(access_key, token, cancel);
      co_await secrets_->SetSecretAsync(expiry_key, expiry_text, cancel);
    } catch (const OperationCancelled&) {
      // This handler has to stand before the general one, which would otherwise swallow a
      // cancellation along with keychain failures.
      throw;
    } catch (const std::exception&) {
      // The token serves this run from memory; one the keychain did not keep only costs a
      // refresh at the next run.
    }
  }
  co_return Result<>();
}

// Loads the root folder and the stored tokens, and renews the access token at once when it is
// missing or about to expire. A remote without a refresh token is refused even if an access token
// is stored.
QCoro::Task<Result<>> DropboxRemote::InitializeAsync(SyncConfig config, CancellationToken cancel) {
  if (const auto* dropbox = config.As<DropboxSyncConfig>()) {
    // "/Apps/Journal/" becomes "/Apps/Journal" and "/" becomes empty. GetDropboxPath relies on
    // this, as it adds the separating slash itself.
    QString root = dropbox->Path.Value;
    while (root.endsWith(u'/')) root.chop(1);
    root_path_ = root;
  }
  remote_id_ = config.Id().isEmpty() ? std::nullopt : std::optional<QString>(config.Id());
  refresh_token_.reset();
  if (remote_id_) {
    const QString refresh_key = SyncCredentialKeys::DropboxRefreshToken(*remote_id_);
    refresh_token_ = co_await secrets_->GetSecretAsync(refresh_key, cancel);
  }
  if (refresh_token_.value_or(QString()).isEmpty()) {
    co_return Error{
        ErrorCode::Dropbox::NoToken,
        QStringLiteral("Dropbox is not connected. Please authorize via OAuth in settings.")};
  }
  // remote_id_ is set here: the refresh token was reset above and is only loaded when there is an
  // id, so without one the method has already returned.
  const QString access_key = SyncCredentialKeys::DropboxAccessToken(*remote_id_);
  const QString expiry_key = SyncCredentialKeys::DropboxAccessTokenExpiry(*remote_id_);
  const std::optional<QString> access_token = co_await secrets_->GetSecretAsync(access_key, cancel);
  const std::optional<QString> expiry_text = co_await secrets_->GetSecretAsync(expiry_key, cancel);
  DateTimeOffset expiry;
  {
    // Taken only after the store has been read, so the lock is not held across an await.
    std::lock_guard lock(token_mutex_);
    access_token_ = access_token;
    if (expiry_text && !expiry_text->isEmpty()) {
      if (const std::optional<DateTimeOffset> parsed = DateTimeOffset::TryParse(*expiry_text)) {
        expiry_ = *parsed;
      }
    }
    expiry = expiry_;
  }
  const DateTimeOffset threshold = AddSeconds(clock_->UtcNow().ToUtc(), kRefreshMarginSeconds);
  // Compared as UTC ticks, so differing offsets do not matter. At 12:00 a token that expires at
  // 12:05 is renewed, one that expires at 12:06 is kept.
  if (access_token.value_or(QString()).isEmpty() || expiry.UtcTicks() <= threshold.UtcTicks()) {
    const Result<> refresh = co_await RefreshAccessTokenInternalAsync(cancel);
    if (!refresh.IsOk()) co_return refresh.Error();
  }
  co_return Result<>();
}

QCoro::Task<Result<>> DropboxRemote::TestConnectionAsync(CancellationToken cancel) {
  try {
    // Named: a lambda temporary inside the awaited call would be destroyed twice (GCC 12).
    RequestFactory factory = [this] {
      // This endpoint takes no arguments, which Dropbox expects as the JSON text null in the body.
      return RpcRequest(QStringLiteral("/2/users/get_current_account"), "null");
    };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(factory), cancel);
    if (!response.IsSuccess()) {
      co_return Error{ErrorCode::Dropbox::TestFailed,
                      QStringLiteral("Connection test failed: ") + StatusName(response.StatusCode)};
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::Dropbox::TestFailed);
  }
}

// Collects the whole tree below the folder, page by page, and returns paths relative to the root
// folder. A failure on a later page discards what was gathered so far.
QCoro::Task<Result<std::vector<SyncFileInfo>>> DropboxRemote::ListFilesAsync(
    QString folder, CancellationToken cancel) {
  try {
    const QByteArray first = DropboxJsonContext::Write(DropboxListFolderRequest{
        .Path = GetDropboxPath(folder), .Recursive = true, .IncludeDeleted = false});
    // Named: a lambda temporary inside the awaited call would be destroyed twice (GCC 12).
    RequestFactory factory = [this, first] {
      return RpcRequest(QStringLiteral("/2/files/list_folder"), first);
    };
    HttpResponse response = co_await SendWithRetryAsync(std::move(factory), cancel);
    if (!response.IsSuccess()) {
      // A folder that does not exist yet is an empty one.
      if (response.StatusCode == 409 || response.Body.contains("path/not_found")) {
        co_return std::vector<SyncFileInfo>();
      }
      co_return Error{ErrorCode::Dropbox::ListFiles,
                      QStringLiteral("Failed: ") + StatusName(response.StatusCode)};
    }

    std::vector<SyncFileInfo> files;
    auto add_entries = [this, &files](const DropboxListFolderResponse& page) {
      for (const DropboxEntry& entry : page.Entries.value_or(std::vector<DropboxEntry>())) {
        // An entry without a tag is unequal to "file" as well and is skipped with the folders.
        if (entry.Tag != QStringLiteral("file")) continue;
        QString path = entry.PathDisplay ? *entry.PathDisplay : entry.Name.value_or(QString());
        // Dropbox ignores case in paths, so the displayed path may spell the root differently.
        // With the root "/Journal", "/journal/a.json" becomes "/a.json" here and "a.json" after
        // the slashes are removed.
        if (!root_path_.isEmpty() && path.startsWith(root_path_, Qt::CaseInsensitive)) {
          path.remove(0, root_path_.size());
        }
        while (path.startsWith(u'/')) path.remove(0, 1);
        // A missing or unreadable modification time becomes a default DateTimeOffset; the file is
        // still listed.
        files.push_back(SyncFileInfo{path, entry.Size,
                                     entry.ServerModifiedTime().value_or(DateTimeOffset()),
                                     entry.ContentHash});
      }
    };

    std::optional<DropboxListFolderResponse> page =
        DropboxJsonContext::ReadListFolderResponse(response.Body);
    if (!page) co_return files;
    add_entries(*page);
    while (page->HasMore && !page->Cursor.value_or(QString()).isEmpty()) {
      // The cursor is written into its own byte array here, so the factory does not depend on
      // page, which is replaced further down.
      const QByteArray next =
          DropboxJsonContext::Write(DropboxListFolderContinueRequest{.Cursor = *page->Cursor});
      // Named: a lambda temporary inside the awaited call would be destroyed twice (GCC 12).
      RequestFactory next_page = [this, next] {
        return RpcRequest(QStringLiteral("/2/files/list_folder/continue"), next);
      };
      response = co_await SendWithRetryAsync(std::move(next_page), cancel);
      // A listing cut short must not pass for the whole store: the sync would take the missing
      // files for deleted ones.
      if (!response.IsSuccess()) {
        co_return Error{ErrorCode::Dropbox::ListFiles,
                        QStringLiteral("Failed: ") + StatusName(response.StatusCode)};
      }
      page = DropboxJsonContext::ReadListFolderResponse(response.Body);
      if (!page) {
        co_return Error{ErrorCode::Dropbox::ListFiles,
                        QStringLiteral("Dropbox answered a further listing page with nothing")};
      }
      add_entries(*page);
    }
    co_return files;
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::Dropbox::ListFiles);
  }
}

// Holds the whole file in memory and returns it as an open, read-only device positioned at the
// start.
QCoro::Task<Result<std::shared_ptr<QIODevice>>> DropboxRemote::DownloadAsync(
    QString relative_path, CancellationToken cancel) {
  try {
    const QByteArray argument =
        DropboxJsonContext::Write(DropboxPathArg{.Path = GetDropboxPath(relative_path)});
    // Named: a lambda temporary inside the awaited call would be destroyed twice (GCC 12).
    RequestFactory factory = [this, argument] {
      return ContentRequest(QStringLiteral("/2/files/download"), argument, QByteArray(),
                            "application/octet-stream; charset=utf-8");
    };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(factory), cancel);
    if (!response.IsSuccess()) {
      co_return OperationFailure(ErrorCode::Dropbox::Download, "Download", relative_path, response);
    }
    auto buffer = std::make_shared<QBuffer>();
    // The data must be set before the buffer is opened; QBuffer ignores setData on an open device.
    buffer->setData(response.Body);
    buffer->open(QIODevice::ReadOnly);
    co_return std::shared_ptr<QIODevice>(std::move(buffer));
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::Dropbox::Download);
  }
}

// Sends the content as one request. A null device uploads an empty file.
QCoro::Task<Result<>> DropboxRemote::UploadAsync(QString relative_path,
                                                 std::shared_ptr<QIODevice> content,
                                                 CancellationToken cancel) {
  try {
    // Taken once, so that every retry sends the same bytes.
    const QByteArray bytes = content ? content->readAll() : QByteArray();
    // Overwrite mode replaces an existing file, so the same call serves for new and changed files.
    const QByteArray argument = DropboxJsonContext::Write(DropboxUploadArg{
        .Path = GetDropboxPath(relative_path), .Mode = QStringLiteral("overwrite")});
    // Named: a lambda temporary inside the awaited call would be destroyed twice (GCC 12).
    RequestFactory factory = [this, argument, bytes] {
      return ContentRequest(QStringLiteral("/2/files/upload"), argument, bytes,
                            "application/octet-stream");
    };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(factory), cancel);
    if (!response.IsSuccess()) {
      co_return OperationFailure(ErrorCode::Dropbox::Upload, "Upload", relative_path, response);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::Dropbox::Upload);
  }
}

QCoro::Task<Result<>> DropboxRemote::DeleteAsync(QString relative_path, CancellationToken cancel) {
  try {
    const QByteArray body =
        DropboxJsonContext::Write(DropboxPathArg{.Path = GetDropboxPath(relative_path)});
    // Named: a lambda temporary inside the awaited call would be destroyed twice (GCC 12).
    RequestFactory factory = [this, body] {
      return RpcRequest(QStringLiteral("/2/files/delete_v2"), body);
    };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(factory), cancel);
    // 409: the file is gone already.
    if (!response.IsSuccess() && response.StatusCode != 409) {
      co_return OperationFailure(ErrorCode::Dropbox::Delete, "Delete", relative_path, response);
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::Dropbox::Delete);
  }
}

QCoro::Task<Result<>> DropboxRemote::EnsureRemoteExistsAsync(CancellationToken cancel) {
  // An empty root means the top folder of the Dropbox, which exists already and cannot be created.
  if (root_path_.isEmpty()) co_return Result<>();
  try {
    // Autorename must stay off: with it Dropbox would answer a name conflict by creating a second
    // folder under another name, and the 409 expected below would not come.
    const QByteArray body =
        DropboxJsonContext::Write(DropboxCreateFolderArg{.Path = root_path_, .Autorename = false});
    // Named: a lambda temporary inside the awaited call would be destroyed twice (GCC 12).
    RequestFactory factory = [this, body] {
      return RpcRequest(QStringLiteral("/2/files/create_folder_v2"), body);
    };
    const HttpResponse response = co_await SendWithRetryAsync(std::move(factory), cancel);
    // 409: the folder exists already.
    if (!response.IsSuccess() && response.StatusCode != 409) {
      // A refused request is reported as CreateFolder, while an exception on the way ends as
      // EnsureRemote.
      co_return Error{
          ErrorCode::Dropbox::CreateFolder,
          QStringLiteral("Failed to create folder: ") + StatusName(response.StatusCode)};
    }
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, ErrorCode::Dropbox::EnsureRemote);
  }
}

}  // namespace quintavel
