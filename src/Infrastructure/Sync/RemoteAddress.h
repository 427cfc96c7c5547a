#pragma once

#include <QString>

namespace quintavel {

// The address without any credential written into it (a password, a token as the user of an
// http(s) address, token query parameters; see git::SplitCredentials); an address without one
// comes back unchanged. Secrets travel through git's credential callback, never inside an address
// that gets stored.
QString RemoteAddressWithoutCredentials(const QString& address);

}  // namespace quintavel
