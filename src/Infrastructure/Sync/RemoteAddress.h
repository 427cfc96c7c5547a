#pragma once

#include <QString>

namespace quintavel {

// The address without a password in its authority ("https://pat:secret@host/x.git" gives
// "https://pat@host/x.git"); an address without one comes back unchanged. Secrets travel through
// git's credential callback, never inside an address that gets stored.
QString RemoteAddressWithoutPassword(const QString& address);

}  // namespace quintavel
