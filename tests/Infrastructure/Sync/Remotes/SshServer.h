#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace quintavel::testing {

// OpenSSH's sshd on 127.0.0.1 and a free port, with its own host key and configuration in a
// temporary folder, run as the current user from Start() until destruction. Password sign-in
// cannot be checked without privileges, so the remotes sign in with a key made for the test
// (ClientKeyFile); password attempts still reach the server and show in its log.
class SshServer {
 public:
  SshServer() = default;
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // The program the server needs when it is not installed (the test is then skipped), else empty.
  static QString MissingProgram();

  bool Start(QString* error);

  int Port() const { return port_; }
  QString User() const;
  QString ClientKeyFile() const;
  // The known-hosts line that trusts the server's host key.
  QByteArray KnownHostsLine() const;
  // A known-hosts line naming another key for this server, as after a key change.
  QByteArray OtherKeyKnownHostsLine() const;
  // The server's host key fingerprint as OpenSSH shows it ("SHA256:...").
  QString HostKeyFingerprint() const;
  // A folder of the test that the server's user can write to.
  QString Folder(const QString& name) const;

  // Everything the server logged so far.
  QString Log();
  // Closes every open connection from the server's side, as a network drop would.
  void DropConnections();

 private:
  // Starts sshd on a free port.
  bool Listen(QString* error);
  QByteArray PublicKeyLine(const QString& file) const;

  // In /tmp itself, whatever TMPDIR says: a test may point TMPDIR into its own folder, which
  // goes before the server does.
  QTemporaryDir dir_{QStringLiteral("/tmp/quintavel-sshd-XXXXXX")};
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString log_;
};

}  // namespace quintavel::testing
