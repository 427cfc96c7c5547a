#pragma once

#include <QString>

struct git_cert;

namespace quintavel {

// The process-wide side of libgit2: its one-time initialisation and the server-certificate check
// that every transfer (fetch, push, the plain git remote) hands to it.
class NativeLibGit2Loader {
 public:
  // Initialises libgit2 once for the process; later calls do nothing.
  static void EnsureLoaded();

  // Accepts a server certificate exactly when the TLS layer found it valid, whatever the host.
  static bool CertificateCheck(const git_cert* certificate, bool valid, const QString& host);
  // CertificateCheck in the form of libgit2's git_transport_certificate_check_cb.
  static int CertificateCheckCallback(git_cert* certificate, int valid, const char* host,
                                      void* payload);
};

}  // namespace quintavel
