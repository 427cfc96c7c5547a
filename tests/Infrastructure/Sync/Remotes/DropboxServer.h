#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "Support/LocalHttpServer.h"

namespace quintavel::testing {

// A fake of the Dropbox API v2 on 127.0.0.1, as Dropbox documents it: the token endpoint, the
// account call, listings with cursors, download and upload with "Dropbox-API-Arg", delete and
// folder creation. Paths are compared without regard to case and listed with the case they were
// written in. One server plays both the RPC and the content host.
class DropboxServer {
 public:
  static constexpr const char* kRefreshToken = "refresh-1";

  DropboxServer();

  QString BaseUrl() const { return server_.Url(QString()).toString(); }
  LocalHttpServer& Http() { return server_; }

  // The newest access token; a refresh grant hands out a new one. Like Dropbox, the server
  // accepts every token it issued since the last SetValidToken.
  QString ValidToken() const;
  // Revokes every other token.
  void SetValidToken(const QString& token);
  int Refreshes() const;
  // Entries per listing page.
  void SetPageSize(int size);
  // Answers the next requests with these, before anything else (a 429, a 500 ...).
  void Push(CannedResponse response);
  // Fails every further listing page ("/continue") with this status.
  void FailContinuations(int status);

  void PutFile(const QString& path, const QByteArray& bytes);
  std::optional<QByteArray> File(const QString& path) const;
  // Display paths of every file, sorted.
  QStringList Files() const;

 private:
  CannedResponse Handle(const RecordedRequest& request);

  LocalHttpServer server_;
  mutable std::mutex mutex_;
  QString token_ = QStringLiteral("token-0");
  QSet<QString> accepted_{QStringLiteral("token-0")};
  int refreshes_ = 0;
  int page_size_ = 1000;
  int fail_continuations_ = 0;
  std::deque<CannedResponse> pushed_;
  // Lower-case path -> (display path, bytes).
  QMap<QString, std::pair<QString, QByteArray>> files_;
  QMap<QString, QString> folders_;
};

}  // namespace quintavel::testing
