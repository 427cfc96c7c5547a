#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace quintavel::testing {

// A real WebDAV server on 127.0.0.1 and a free port, with HTTP Basic authentication, run from
// Start() until destruction:
// - Apache with mod_dav, its own configuration in a temporary folder. Two addresses serve the one
//   folder: "/dav" refuses PROPFIND with "Depth: infinity" (Apache's default, 403), "/dav-all"
//   accepts it.
// - rclone's WebDAV server ("rclone serve webdav"), which serves the folder at "/".
class WebDavServer {
 public:
  enum class Kind { Apache, Rclone };
  static constexpr const char* kUser = "alex";
  static constexpr const char* kPassword = "dav-Pa55-w0rd";

  explicit WebDavServer(Kind kind);
  ~WebDavServer();
  WebDavServer(const WebDavServer&) = delete;
  WebDavServer& operator=(const WebDavServer&) = delete;

  // The program the server needs when it is not installed (the test is then skipped), else empty.
  static QString MissingProgram(Kind kind);

  // Starts and waits until it listens; on failure answers false with the reason in `error`.
  bool Start(QString* error);

  // "http://127.0.0.1:<port>" followed by `path`.
  QString Url(const QString& path = QString()) const;
  // The server address of the main share: "/dav" on Apache, the root on rclone.
  QString ShareUrl() const;
  // Apache only: the requests served since the last call, as "METHOD /decoded/path STATUS".
  QStringList TakeRequests();
  // The folder the share serves.
  QString DataFolder() const;
  Kind ServerKind() const { return kind_; }

 private:
  bool StartApache(QString* error);
  bool StartRclone(QString* error);
  bool WaitUntilListening(QString* error);

  Kind kind_;
  // In /tmp itself, whatever TMPDIR says: a test may point TMPDIR into its own folder, which
  // goes before the server does, and Apache's children must be able to reach it.
  QTemporaryDir dir_{QStringLiteral("/tmp/quintavel-webdav-XXXXXX")};
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  qsizetype requests_seen_ = 0;
};

// A free TCP port on 127.0.0.1 (free when asked; nothing holds it).
int FreeLoopbackPort();

// Makes the process that `process` starts end with the test program, also when the test program
// crashes or is killed, so that no server outlives its tests.
void EndWithThisProcess(QProcess& process);

}  // namespace quintavel::testing
