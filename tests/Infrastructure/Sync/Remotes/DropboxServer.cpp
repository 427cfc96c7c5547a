/*
 * Plays the Dropbox web API for tests from in-memory maps. Tests prepare and inspect the state
 * through the small methods while the local server passes each request to Handle, so whatever
 * touches that state takes the same mutex. Handle works in a fixed order: token grant, queued
 * answers, bearer check, header check, then the endpoint chosen by path. Files and folders live in
 * separate maps under lower-case paths, and a listing merges the two.
 */
#include "Infrastructure/Sync/Remotes/DropboxServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace quintavel::testing {

namespace {

// The summary goes into the JSON unescaped, so it must hold no quote or backslash. The tag is the
// same for each conflict; only error_summary tells them apart.
CannedResponse Conflict(const char* summary) {
  return CannedResponse::Json(
      QByteArray(R"({"error_summary":")") + summary + R"(","error":{".tag":"other"}})", 409);
}

// Malformed JSON, or JSON that is not an object, gives an empty object, so members read from it
// come out as empty strings.
QJsonObject ReadObject(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

}  // namespace

DropboxServer::DropboxServer() {
  server_.SetHandler([this](const RecordedRequest& request) { return Handle(request); });
}

QString DropboxServer::ValidToken() const {
  std::lock_guard lock(mutex_);
  return token_;
}
void DropboxServer::SetValidToken(const QString& token) {
  std::lock_guard lock(mutex_);
  token_ = token;
  // Replaces the whole set, but the refresh counter runs on: after one refresh and this call, the
  // next grant is still "token-2".
  accepted_ = {token};
}
int DropboxServer::Refreshes() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}
void DropboxServer::SetPageSize(int size) {
  std::lock_guard lock(mutex_);
  page_size_ = size;
}
void DropboxServer::Push(CannedResponse response) {
  std::lock_guard lock(mutex_);
  pushed_.push_back(std::move(response));
}
void DropboxServer::FailContinuations(int status) {
  std::lock_guard lock(mutex_);
  fail_continuations_ = status;
}
void DropboxServer::PutFile(const QString& path, const QByteArray& bytes) {
  std::lock_guard lock(mutex_);
  // A second write in another case replaces the display path too: "/A.txt" and then "/a.TXT" leave
  // one file, listed as "/a.TXT".
  files_[path.toLower()] = {path, bytes};
}
std::optional<QByteArray> DropboxServer::File(const QString& path) const {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(path.toLower());
  if (it == files_.end()) return std::nullopt;
  return it->second;
}
QStringList DropboxServer::Files() const {
  std::lock_guard lock(mutex_);
  QStringList paths;
  for (const auto& [display, bytes] : files_) paths.append(display);
  // The map runs in lower-case key order, while this sort is by the display path with case: "/a"
  // and "/B" come out as "/B", "/a".
  paths.sort();
  return paths;
}

// Holds the lock for the whole request. The mutex is not recursive, so calling one of the public
// locking methods from here would deadlock.
CannedResponse DropboxServer::Handle(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  const QString path = request.Path();
  // Comes before the queue and the bearer check, so a refresh needs no valid access token and uses
  // up no pushed answer.
  if (path == u"/oauth2/token") {
    const QUrlQuery form(QString::fromUtf8(request.Body));
    if (form.queryItemValue(QStringLiteral("grant_type")) != u"refresh_token" ||
        form.queryItemValue(QStringLiteral("refresh_token")) !=
            QString::fromLatin1(kRefreshToken)) {
      return CannedResponse::Json(R"({"error":"invalid_grant"})", 400);
    }
    ++refreshes_;
    token_ = QStringLiteral("token-%1").arg(refreshes_);
    accepted_.insert(token_);
    return CannedResponse::Json(QByteArray(R"({"access_token":")") + token_.toUtf8() +
                                R"(","token_type":"bearer","expires_in":14400})");
  }
  // Each request takes one queued answer, whatever its path or token.
  if (!pushed_.empty()) {
    CannedResponse next = pushed_.front();
    pushed_.pop_front();
    return next;
  }
  const QByteArray authorization = request.Header("Authorization");
  if (!authorization.startsWith("Bearer ") ||
      !accepted_.contains(QString::fromUtf8(authorization.mid(7)))) {
    return CannedResponse::Json(
        R"({"error_summary":"expired_access_token/","error":{".tag":"expired_access_token"}})",
        401);
  }
  // The argument header must be plain ASCII JSON, as Dropbox requires.
  const QByteArray argument = request.Header("Dropbox-API-Arg");
  // Without the cast, a signed char such as 0xC3 would be negative and pass the comparison.
  for (const char c : argument) {
    if (static_cast<unsigned char>(c) > 0x7F) return CannedResponse::Text("non-ASCII header", 400);
  }

  if (path == u"/2/users/get_current_account") {
    return CannedResponse::Json(R"({"account_id":"dbid:1","email":"me@example.org"})");
  }
  if (path == u"/2/files/list_folder" || path == u"/2/files/list_folder/continue") {
    int offset = 0;
    QString folder;
    if (path.endsWith(u"/continue")) {
      // Zero means off. The first page is still served, so the listing breaks off midway.
      if (fail_continuations_ != 0) return CannedResponse::Text("busy", fail_continuations_);
      // A cursor is "offset|folder", such as "2|/apps". An empty one reads as offset 0 in the
      // root.
      const QStringList cursor =
          ReadObject(request.Body)[QStringLiteral("cursor")].toString().split(u'|');
      offset = cursor.value(0).toInt();
      folder = cursor.value(1);
    } else {
      folder = ReadObject(request.Body)[QStringLiteral("path")].toString().toLower();
      // A folder exists if it was created or if a file lies below it; the root needs neither.
      if (!folder.isEmpty() && !folders_.contains(folder)) {
        bool any = false;
        for (auto it = files_.begin(); it != files_.end(); ++it) {
          any = any || it.key().startsWith(folder + u'/');
        }
        if (!any) return Conflict("path/not_found/..");
      }
    }
    QJsonArray all;
    // The full list is rebuilt for each page, folders first, so a change between pages shifts what
    // an offset means. The added slash keeps "/app" from matching "/apple/x".
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
      if (folder.isEmpty() || it.key().startsWith(folder + u'/')) {
        all.append(QJsonObject{{QStringLiteral(".tag"), QStringLiteral("folder")},
                               {QStringLiteral("name"), it.value().section(u'/', -1)},
                               {QStringLiteral("path_display"), it.value()}});
      }
    }
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (folder.isEmpty() || it.key().startsWith(folder + u'/')) {
        all.append(
            QJsonObject{{QStringLiteral(".tag"), QStringLiteral("file")},
                        {QStringLiteral("name"), it.value().first.section(u'/', -1)},
                        {QStringLiteral("path_display"), it.value().first},
                        {QStringLiteral("size"), it.value().second.size()},
                        {QStringLiteral("server_modified"), QStringLiteral("2024-05-01T09:00:00Z")},
                        {QStringLiteral("content_hash"), QStringLiteral("h")}});
      }
    }
    QJsonArray page;
    // With a page size of 2 and 5 entries, offset 0 gives entries 0 and 1 and the cursor offset 2;
    // offset 4 gives the last entry, and 6 < 5 ends the listing.
    for (int i = offset; i < all.size() && i < offset + page_size_; ++i) page.append(all[i]);
    const bool more = offset + page_size_ < all.size();
    const QJsonObject answer{
        {QStringLiteral("entries"), page},
        {QStringLiteral("cursor"), QStringLiteral("%1|%2").arg(offset + page_size_).arg(folder)},
        {QStringLiteral("has_more"), more}};
    return CannedResponse::Json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
  }
  if (path == u"/2/files/download") {
    const QString file = ReadObject(argument)[QStringLiteral("path")].toString();
    const auto it = files_.find(file.toLower());
    if (it == files_.end()) return Conflict("path/not_found/...");
    CannedResponse answer;
    answer.Body = it->second;
    answer.Headers = {{"Content-Type", "application/octet-stream"}};
    return answer;
  }
  if (path == u"/2/files/upload") {
    const QJsonObject arg = ReadObject(argument);
    const QString file = arg[QStringLiteral("path")].toString();
    if (arg[QStringLiteral("mode")].toString() != u"overwrite" || !file.startsWith(u'/')) {
      return CannedResponse::Text("bad upload argument", 400);
    }
    // Parent folders are not recorded; listing them works through the prefix search over the
    // files.
    files_[file.toLower()] = {file, request.Body};
    return CannedResponse::Json(QByteArray(R"({"name":"x","size":)") +
                                QByteArray::number(request.Body.size()) + "}");
  }
  if (path == u"/2/files/delete_v2") {
    const QString file = ReadObject(request.Body)[QStringLiteral("path")].toString().toLower();
    // Looks among files only, so a folder's path gets the 409 as well.
    if (files_.remove(file) == 0) return Conflict("path_lookup/not_found/");
    return CannedResponse::Json(R"({"metadata":{}})");
  }
  if (path == u"/2/files/create_folder_v2") {
    const QString folder = ReadObject(request.Body)[QStringLiteral("path")].toString();
    if (folders_.contains(folder.toLower())) return Conflict("path/conflict/folder/");
    folders_[folder.toLower()] = folder;
    return CannedResponse::Json(R"({"metadata":{}})");
  }
  return CannedResponse::Text("unknown endpoint", 404);
}

}  // namespace quintavel::testing
