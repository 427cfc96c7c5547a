#include "Infrastructure/Git/NativeLibGit2Loader.h"

#include <git2.h>

#include "Infrastructure/Git/GitTransferStream.h"

namespace quintavel {

void NativeLibGit2Loader::EnsureLoaded() {
  // Never shut down: the library stays initialised for the life of the process.
  static const int initialised = [] {
    const int count = git_libgit2_init();
    // Transfers to a server that stops answering end, and can be cancelled.
    git::RegisterTimedSocketStream();
    return count;
  }();
  (void)initialised;
}

bool NativeLibGit2Loader::CertificateCheck(const git_cert* /*certificate*/, bool valid,
                                           const QString& /*host*/) {
  return valid;
}

int NativeLibGit2Loader::CertificateCheckCallback(git_cert* certificate, int valid,
                                                  const char* host, void* /*payload*/) {
  return CertificateCheck(certificate, valid != 0, QString::fromUtf8(host)) ? 0 : GIT_ECERTIFICATE;
}

}  // namespace quintavel
