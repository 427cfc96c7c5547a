#pragma once

#include <QString>

namespace quintavel::git {

// The address with any user name and password taken out of its authority
// ("https://user:token@host/repo.git" gives "https://host/repo.git"); everything else unchanged.
QString WithoutCredentials(const QString& address);

// The host of an address with an authority ("scheme://host..."), without brackets, user
// information or port; the empty text when the address has none.
QString AddressHost(const QString& address);

// Whether a token may be sent to `address`: always, except over plain http to a host that is not
// this machine's loopback, where it would cross the network readable by anyone on the way.
bool MaySendToken(const QString& address);

}  // namespace quintavel::git
