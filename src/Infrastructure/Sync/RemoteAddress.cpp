/*
 * Strips credentials from a remote address, keeping only the address part of the split.
 */
#include "Infrastructure/Sync/RemoteAddress.h"

#include "Infrastructure/Git/GitRemoteAddress.h"

namespace quintavel {

QString RemoteAddressWithoutCredentials(const QString& address) {
  return git::SplitCredentials(address).Address;
}

}  // namespace quintavel
