#include "Infrastructure/Git/GitRemoteAddress.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace quintavel::git {

namespace {

struct Authority {
  qsizetype Start = -1;  // index after "://"; -1 when the address has no authority
  qsizetype End = -1;    // index of the first "/", "?" or "#" after it, or the length
};

Authority FindAuthority(const QString& address) {
  const qsizetype separator = address.indexOf(QStringLiteral("://"));
  if (separator <= 0) return {};
  Authority authority;
  authority.Start = separator + 3;
  authority.End = address.size();
  for (qsizetype i = authority.Start; i < address.size(); ++i) {
    const QChar c = address[i];
    if (c == '/' || c == '?' || c == '#') {
      authority.End = i;
      break;
    }
  }
  return authority;
}

QString Decoded(QStringView text) { return QUrl::fromPercentEncoding(text.toString().toUtf8()); }

bool IsHttp(const QString& address) {
  return address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
         address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
}

}  // namespace

bool LooksLikeToken(QStringView text) {
  static const char* const kPrefixes[] = {
      "ghp_",   "gho_",  "ghu_",  "ghs_",  "ghr_", "github_pat_", "glpat-", "gloas-",
      "glptt-", "glrt-", "gldt-", "glft-", "ATBB", "ATCTT",       "xoxb-",  "xoxp-"};
  for (const char* prefix : kPrefixes) {
    if (text.startsWith(QLatin1String(prefix))) return true;
  }
  // A run of 20 or more letters and digits with both in it: no word or name is written so.
  qsizetype run = 0;
  bool letters = false;
  bool digits = false;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const char16_t c = i < text.size() ? text[i].unicode() : u'.';
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    if (letter || digit) {
      ++run;
      letters = letters || letter;
      digits = digits || digit;
      continue;
    }
    if (run >= 20 && letters && digits) return true;
    run = 0;
    letters = digits = false;
  }
  return false;
}

// Whether a user name without a password is a plain user name rather than a secret. A plain
// user name is one or more words of letters joined by ".", "_" or "-", each word in one letter
// case or capitalised, perhaps ending in up to four digits: "alice", "bob.smith", "oauth2",
// "x-access-token", "Alice2024". Anything else (a known token prefix, digits inside, mixed case,
// a long run of capitals, a word of more than 16 letters, more than 32 characters) is taken for
// a token: when unsure, the text
// goes to the secret store rather than into a stored address.
bool IsPlainUserName(const QString& user) {
  if (user.isEmpty() || user.size() > 32) return false;
  if (LooksLikeToken(user)) return false;
  qsizetype digits_from = user.size();
  while (digits_from > 0 && user[digits_from - 1].isDigit() &&
         user[digits_from - 1].unicode() < 0x80) {
    --digits_from;
  }
  if (user.size() - digits_from > 4 || digits_from == 0) return false;
  const QStringView words = QStringView(user).left(digits_from);
  qsizetype word_start = 0;
  for (qsizetype i = 0; i <= words.size(); ++i) {
    const bool end = i == words.size();
    if (!end && (words[i] == u'.' || words[i] == u'_' || words[i] == u'-')) {
      if (i == word_start) return false;
    } else if (!end) {
      const char16_t c = words[i].unicode();
      if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
      continue;
    }
    const QStringView word = words.mid(word_start, i - word_start);
    // A long word is more likely a token of letters than anyone's name.
    if (word.isEmpty() || word.size() > 16) return false;
    const QString lower = word.toString().toLower();
    const bool all_lower = word == lower;
    const bool all_upper = word == word.toString().toUpper();
    const bool capitalised = word[0].isUpper() && word.mid(1) == QStringView(lower).mid(1);
    if (!all_lower && !(all_upper && word.size() <= 4) && !capitalised) return false;
    word_start = i + 1;
  }
  return true;
}

// Whether a query, fragment or path parameter of this name carries a secret.
bool IsCredentialParameter(const QString& name) {
  QString plain;
  for (const QChar c : name) {
    if (c != u'_' && c != u'-' && c != u'.') plain += c.toLower();
  }
  for (const char* part : {"token", "passw", "secret", "apikey", "signature", "credential", "auth",
                           "session", "bearer", "access", "jwt"}) {
    if (plain.contains(QLatin1String(part))) return true;
  }
  if (plain.endsWith(QLatin1String("key"))) return true;
  for (const char* exact : {"pwd", "pass", "pw", "pat", "sig", "code"}) {
    if (plain == QLatin1String(exact)) return true;
  }
  return false;
}

namespace {

// One parameter of an address's path (after ";"), query (after "?", "&" or ";") or fragment
// (after "#", "&" or ";"); the text before the first one has no separator.
struct AddressPiece {
  QChar Separator;
  int Section = 0;  // 0 path, 1 query, 2 fragment
  QString Text;
};

// The address without its credential parameters (the first value found goes to `token`),
// wherever they stand: "?api_key=...", "&password=...", ";token=...", "#access_token=...".
QString WithoutTokenParameters(const QString& address, std::optional<QString>* token) {
  const Authority authority = FindAuthority(address);
  const qsizetype start = authority.Start >= 0 ? authority.End : 0;
  const QStringView tail = QStringView(address).mid(start);
  std::vector<AddressPiece> pieces;
  int section = 0;
  QChar separator;
  qsizetype from = 0;
  for (qsizetype i = 0; i <= tail.size(); ++i) {
    int next = section;
    if (i < tail.size()) {
      const QChar c = tail[i];
      if (c == u'#' && section < 2) {
        next = 2;
      } else if (c == u'?' && section == 0) {
        next = 1;
      } else if (!((c == u'&' && section > 0) || c == u';')) {
        continue;
      }
    }
    pieces.push_back(AddressPiece{separator, section, tail.mid(from, i - from).toString()});
    if (i < tail.size()) separator = tail[i];
    section = next;
    from = i + 1;
  }

  bool removed = false;
  QString result = address.left(start);
  int opened = 0;
  for (const AddressPiece& piece : pieces) {
    if (!piece.Separator.isNull()) {
      const qsizetype equals = piece.Text.indexOf(u'=');
      const QString name =
          Decoded(equals < 0 ? QStringView(piece.Text) : QStringView(piece.Text).left(equals));
      if (IsCredentialParameter(name)) {
        removed = true;
        if (token && !*token && equals >= 0 && equals + 1 < piece.Text.size()) {
          *token = Decoded(QStringView(piece.Text).mid(equals + 1));
        }
        continue;
      }
      // A section whose opening parameter went keeps its opening mark.
      if (piece.Section > opened) {
        result += piece.Section == 1 ? u'?' : u'#';
        opened = piece.Section;
      } else {
        result += piece.Separator;
      }
    }
    result += piece.Text;
  }
  return removed ? result : address;
}

}  // namespace

AddressCredentials SplitCredentials(const QString& typed) {
  // Blanks around an address are no part of it (" https://TOKEN@host" is still a token).
  const QString address = typed.trimmed();
  AddressCredentials split{address, std::nullopt};
  const Authority authority = FindAuthority(address);
  if (authority.Start >= 0) {
    const qsizetype at = address.lastIndexOf(u'@', authority.End - 1);
    if (at >= authority.Start) {
      const QStringView user_info = QStringView(address).mid(authority.Start, at - authority.Start);
      const qsizetype colon = user_info.indexOf(u':');
      if (colon >= 0) {
        if (colon + 1 < user_info.size()) split.Token = Decoded(user_info.mid(colon + 1));
        split.Address =
            address.left(authority.Start) + user_info.left(colon).toString() + address.mid(at);
      } else if (IsHttp(address) && !IsPlainUserName(Decoded(user_info))) {
        split.Token = Decoded(user_info);
        split.Address = address.left(authority.Start) + address.mid(at + 1);
      }
    }
  }
  split.Address = WithoutTokenParameters(split.Address, &split.Token);
  return split;
}

QString WithoutCredentials(const QString& address) {
  const QString plain = WithoutTokenParameters(address.trimmed(), nullptr);
  const Authority authority = FindAuthority(plain);
  if (authority.Start < 0) return plain;
  const qsizetype at = plain.lastIndexOf('@', authority.End - 1);
  if (at < authority.Start) return plain;
  return plain.left(authority.Start) + plain.mid(at + 1);
}

QString AddressHost(const QString& address) {
  const QString plain = WithoutCredentials(address);
  const Authority authority = FindAuthority(plain);
  if (authority.Start < 0) return {};
  const QString host_and_port = plain.mid(authority.Start, authority.End - authority.Start);
  if (host_and_port.startsWith('[')) {
    const qsizetype close = host_and_port.indexOf(']');
    return close < 0 ? host_and_port.mid(1) : host_and_port.mid(1, close - 1);
  }
  const qsizetype colon = host_and_port.lastIndexOf(':');
  return colon < 0 ? host_and_port : host_and_port.left(colon);
}

bool MaySendToken(const QString& address) {
  const qsizetype separator = address.indexOf(QStringLiteral("://"));
  if (separator <= 0) return true;
  if (address.left(separator).compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) {
    return true;
  }
  const QString host = AddressHost(address);
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress host_address(host);
  return !host_address.isNull() && host_address.isLoopback();
}

namespace {

bool IsHostCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         u == u'.' || u == u'-' || u == u'_';
}

// Whether `text` is a host name, an IPv4 address or a bracketed IPv6 address, perhaps followed
// by ":" and a port.
bool IsHostAndPort(QStringView text) {
  qsizetype host_end = 0;
  if (text.startsWith(u'[')) {
    host_end = text.indexOf(u']');
    if (host_end < 0) return false;
    for (const QChar c : text.mid(1, host_end - 1)) {
      if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u':' && c != u'.') return false;
    }
    ++host_end;
  } else {
    while (host_end < text.size() && IsHostCharacter(text[host_end])) ++host_end;
    if (host_end == 0) return false;
  }
  if (host_end == text.size()) return true;
  if (text[host_end] != u':' || host_end + 1 == text.size()) return false;
  for (const QChar c : text.mid(host_end + 1)) {
    if (c.unicode() < u'0' || c.unicode() > u'9') return false;
  }
  return true;
}

QString Refused(const char* why) { return QString::fromLatin1(why); }

// Takes the user information of an authority apart: a plain user name stays in the address, a
// password or a user part that is not plainly a name becomes the secret.
void TakeUserInfo(QStringView user_info, bool keep_user, StorableAddress* storable) {
  const qsizetype colon = user_info.indexOf(u':');
  const QString user = Decoded(colon < 0 ? user_info : user_info.left(colon));
  const QString password = colon < 0 ? QString() : Decoded(user_info.mid(colon + 1));
  const bool plain = IsPlainUserName(user);
  storable->LoginUser = user;
  storable->LoginPassword = password;
  if (!password.isEmpty()) {
    storable->Secret = password;
  } else if (!user.isEmpty() && !plain) {
    storable->Secret = user;
  }
  if (plain && keep_user) storable->User = user;
}

// Checks a path (no query or fragment) segment by segment; ";" parameters are handled as the
// query's are.
std::optional<QString> CheckPath(QStringView path) {
  for (const QStringView segment : path.split(u'/')) {
    if (LooksLikeToken(Decoded(segment))) {
      return Refused("holds what looks like a token in its path");
    }
  }
  return std::nullopt;
}

// The parameters of a query or fragment: each with a credential name gives its value as the
// secret (the first one found); any other parameter may hold a secret under a name of its own
// and the address is refused.
std::optional<QString> TakeParameters(QStringView tail, StorableAddress* storable) {
  for (const QStringView piece : tail.split(u'&')) {
    for (const QStringView parameter : piece.split(u';')) {
      if (parameter.isEmpty()) continue;
      const qsizetype equals = parameter.indexOf(u'=');
      const QString name = Decoded(equals < 0 ? parameter : parameter.left(equals));
      if (equals < 0 || !IsCredentialParameter(name)) {
        return Refused("has a query or fragment, which is not kept in the settings");
      }
      const QString value = Decoded(parameter.mid(equals + 1));
      if (!storable->Secret && !value.isEmpty()) storable->Secret = value;
    }
  }
  return std::nullopt;
}

// The path with its ";" parameters, query and fragment taken out and checked; the path comes
// back in `kept`.
std::optional<QString> TakePathAndTail(QStringView rest, StorableAddress* storable, QString* kept) {
  qsizetype tail = rest.size();
  for (qsizetype i = 0; i < rest.size(); ++i) {
    if (rest[i] == u'?' || rest[i] == u'#' || rest[i] == u';') {
      tail = i;
      break;
    }
  }
  const QStringView path = rest.left(tail);
  if (std::optional<QString> refused = CheckPath(path)) return refused;
  *kept = path.toString();
  if (tail == rest.size()) return std::nullopt;
  // "?", "#" and ";" all open parameters here: a second "?" inside a value is no new query but
  // would be read as one by some servers, so every mark splits.
  QString parameters = rest.mid(tail + 1).toString();
  parameters.replace(u'?', u'&').replace(u'#', u'&');
  return TakeParameters(parameters, storable);
}

}  // namespace

StorableAddress ToStorableAddress(const QString& address) {
  StorableAddress storable;
  const QString text = address.trimmed();
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
      storable.Refusal = Refused("holds a control character");
      return storable;
    }
  }
  if (text.isEmpty()) return storable;
  const qsizetype separator = text.indexOf(QStringLiteral("://"));
  if (separator > 0) {
    const QStringView scheme = QStringView(text).left(separator);
    for (const QChar c : scheme) {
      if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'+' && c != u'-' && c != u'.') {
        storable.Refusal = Refused("does not start with a scheme such as https://");
        return storable;
      }
    }
    const Authority authority = FindAuthority(text);
    const QStringView whole =
        QStringView(text).mid(authority.Start, authority.End - authority.Start);
    const qsizetype at = whole.lastIndexOf(u'@');
    const bool file = scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
    if (at >= 0) TakeUserInfo(whole.left(at), !file, &storable);
    const QStringView host = whole.mid(at + 1);
    if (!(host.isEmpty() && file) && !IsHostAndPort(host)) {
      storable.Refusal = Refused("does not name a host the way an address does");
      return storable;
    }
    QString path;
    if (std::optional<QString> refused =
            TakePathAndTail(QStringView(text).mid(authority.End), &storable, &path)) {
      storable.Refusal = std::move(refused);
      return storable;
    }
    const QString start = scheme.toString().toLower() + QStringLiteral("://");
    storable.AddressWithoutUser = start + host.toString() + path;
    storable.Address = start + (storable.User.isEmpty() ? QString() : storable.User + u'@') +
                       host.toString() + path;
    return storable;
  }
  // The scp-like form "user@host:path": a colon before the first slash, and more than a drive
  // letter before it.
  const qsizetype slash = text.indexOf(u'/');
  const qsizetype at = text.lastIndexOf(u'@', slash < 0 ? -1 : slash);
  const qsizetype colon = text.indexOf(u':', at + 1);
  if (colon > at + 2 && (slash < 0 || colon < slash)) {
    if (at >= 0) TakeUserInfo(QStringView(text).left(at), true, &storable);
    const QStringView host = QStringView(text).mid(at + 1, colon - at - 1);
    if (!IsHostAndPort(host)) {
      storable.Refusal = Refused("does not name a host the way an address does");
      return storable;
    }
    QString path;
    if (std::optional<QString> refused =
            TakePathAndTail(QStringView(text).mid(colon + 1), &storable, &path)) {
      storable.Refusal = std::move(refused);
      return storable;
    }
    storable.AddressWithoutUser = host.toString() + u':' + path;
    storable.Address =
        (storable.User.isEmpty() ? QString() : storable.User + u'@') + storable.AddressWithoutUser;
    return storable;
  }
  // A folder on this machine.
  if (text.contains(u'@')) {
    storable.Refusal = Refused("holds a user part the settings do not keep");
    return storable;
  }
  QString path;
  if (std::optional<QString> refused = TakePathAndTail(text, &storable, &path)) {
    storable.Refusal = std::move(refused);
    return storable;
  }
  storable.Address = storable.AddressWithoutUser = path;
  return storable;
}

}  // namespace quintavel::git
