#pragma once

#include <QProcess>
#include <QString>
#include <memory>
#include <optional>

namespace quintavel::testing {

// A key and a self-signed certificate for 127.0.0.1, as PEM files.
struct TlsCertificate {
  QString CertificatePath;
  QString KeyPath;
};

// Makes a fresh key and self-signed certificate for 127.0.0.1 with openssl in `folder`, named
// `name`.pem and `name`-key.pem. Fails the current test (and answers empty paths) when openssl
// fails.
TlsCertificate MakeSelfSignedCertificate(const QString& folder, const QString& name);

// A git smart-HTTP server on 127.0.0.1: lighttpd running `git http-backend` as CGI over the bare
// repositories of one folder, with Basic authentication for one user, over TLS when given a
// certificate and plain HTTP otherwise. It listens on a free port from Start() until Stop() or
// destruction.
class HttpsGitServer {
 public:
  struct Options {
    QString RepositoriesRoot;  // the bare repositories are served from here
    QString WorkFolder;        // configuration, password file and log
    QString User;
    QString Password;
    std::optional<TlsCertificate> Certificate;  // none: plain HTTP
    // When set, requests under "/git/api/" go, without authentication, to a web API fake on this
    // port of 127.0.0.1 (a forge's API and its git served under one base address).
    std::optional<int> ApiPort;
  };

  explicit HttpsGitServer(Options options);
  ~HttpsGitServer();
  HttpsGitServer(const HttpsGitServer&) = delete;
  HttpsGitServer& operator=(const HttpsGitServer&) = delete;

  // Starts the server and waits until it accepts connections. On failure answers false with the
  // reason (and the server's log) in `error`.
  bool Start(QString* error);
  void Stop();

  // The address of the repository `name` (a folder under the repositories root).
  QString Url(const QString& name) const;
  int Port() const { return port_; }
  // The server's error log so far (refused passwords are logged there).
  QString ReadLog() const;

 private:
  bool StartOnPort(int port, QString* error);

  Options options_;
  int port_ = 0;
  std::unique_ptr<QProcess> process_;
};

}  // namespace quintavel::testing
