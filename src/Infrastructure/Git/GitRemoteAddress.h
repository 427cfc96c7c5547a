#pragma once

#include <QString>
#include <optional>

namespace quintavel::git {

// A remote address split into the address as it may be stored and the credential written into it.
struct AddressCredentials {
  QString Address;
  // The first credential found, percent-decoded.
  std::optional<QString> Token;
};

// Takes every credential form out of a remote address: the password of its user information
// ("https://me:TOKEN@host/x.git" leaves "https://me@host/x.git"), anything but a plain user name
// written as the user of an http(s) address ("https://ghp_...@host/x.git", "https://abc123@..."; a
// plain user name such as "alice" stays), and every parameter that carries a secret, in the
// query, the fragment or after ";" ("?private_token=", "&api_key=", "?password=",
// "?X-Amz-Signature=", "#token=", ";token=" and the like).
AddressCredentials SplitCredentials(const QString& address);

// The address with any user name and password taken out of its authority
// ("https://user:token@host/repo.git" gives "https://host/repo.git") and without the parameters
// SplitCredentials takes out; everything else unchanged.
QString WithoutCredentials(const QString& address);

// The host of an address with an authority ("scheme://host..."), without brackets, user
// information or port; the empty text when the address has none.
QString AddressHost(const QString& address);

// Whether a token may be sent to `address`: always, except over plain http to a host that is not
// this machine's loopback, where it would cross the network readable by anyone on the way.
bool MaySendToken(const QString& address);

}  // namespace quintavel::git
