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

// An address in the one form that may be stored: scheme, host, port, path and a plain user name.
// A password, a user part that is not plainly a name, and the value of a credential parameter
// come out as `Secret` (the first found; the address is stored without them); an address that
// holds anything else that might be a secret (any other query or fragment parameter, a token as
// a path segment, a host that is no host name) is refused: `Refusal` says why, without repeating
// the doubtful text. Blanks around the address are dropped.
struct StorableAddress {
  QString Address;
  // The plain user name the address names, also left in `Address`.
  QString User;
  // The address without any user: for stores whose login lives in the secret store whole.
  QString AddressWithoutUser;
  // The user information's two parts, decoded, whatever they hold (empty when absent).
  QString LoginUser;
  QString LoginPassword;
  std::optional<QString> Secret;
  std::optional<QString> Refusal;
};
StorableAddress ToStorableAddress(const QString& address);

// Whether a path segment (or a user part) looks like a token: a known token prefix, or a long run
// of letters and digits mixed.
bool LooksLikeToken(QStringView text);

// Whether a user name without a password is a plain user name rather than a secret.
bool IsPlainUserName(const QString& user);

// Whether a query, fragment or path parameter of this name carries a secret.
bool IsCredentialParameter(const QString& name);

// The host of an address with an authority ("scheme://host..."), without brackets, user
// information or port; the empty text when the address has none.
QString AddressHost(const QString& address);

// Whether a token may be sent to `address`: always, except over plain http to a host that is not
// this machine's loopback, where it would cross the network readable by anyone on the way.
bool MaySendToken(const QString& address);

}  // namespace quintavel::git
