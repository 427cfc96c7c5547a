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
// ("https://me:TOKEN@host/x.git" leaves "https://me@host/x.git"), a token written as the user of
// an http(s) address ("https://ghp_...@host/x.git"; a plain user name such as "alice" stays), and
// token query parameters ("?private_token=TOKEN", also access_token, oauth_token and token).
AddressCredentials SplitCredentials(const QString& address);

// The address with any user name and password taken out of its authority
// ("https://user:token@host/repo.git" gives "https://host/repo.git") and without token query
// parameters; everything else unchanged.
QString WithoutCredentials(const QString& address);

// The host of an address with an authority ("scheme://host..."), without brackets, user
// information or port; the empty text when the address has none.
QString AddressHost(const QString& address);

// Whether a token may be sent to `address`: always, except over plain http to a host that is not
// this machine's loopback, where it would cross the network readable by anyone on the way.
bool MaySendToken(const QString& address);

}  // namespace quintavel::git
