#pragma once

#include <QProcess>
#include <QString>
#include <memory>

namespace quintavel::testing {

// An S3-compatible server on 127.0.0.1 for the tests: s3rver (installed by scripts/bootstrap)
// behind a small proxy that checks every request's AWS Signature Version 4 with botocore and
// refuses a wrong one with 403, as a real store does (s3rver itself checks only the form of a
// version 4 signature). Both run from Start() until Stop() or destruction, on free ports.
class S3Server {
 public:
  static constexpr const char* kAccessKey = "S3RVER";
  static constexpr const char* kSecretKey = "S3RVER";
  static constexpr const char* kRegion = "us-east-1";

  S3Server() = default;
  ~S3Server();
  S3Server(const S3Server&) = delete;
  S3Server& operator=(const S3Server&) = delete;

  // Starts both with the store's files in `data_folder` and waits until they listen. On failure
  // answers false with the reason in `error`.
  bool Start(const QString& data_folder, QString* error);
  void Stop();

  // The endpoint the remotes use ("http://127.0.0.1:<port>").
  QString Endpoint() const;
  // What the proxy refused since the last call, one reason per request.
  QString TakeRefusals();

 private:
  std::unique_ptr<QProcess> store_;
  std::unique_ptr<QProcess> proxy_;
  int port_ = 0;
};

// The path of the botocore reference script beside the S3 tests.
QString S3ReferenceScript();

}  // namespace quintavel::testing
