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

// Whether a user name without a password is a plain user name rather than a secret. A plain
// user name is one or more words of letters joined by ".", "_" or "-", each word in one letter
// case or capitalised, perhaps ending in up to four digits: "alice", "bob.smith", "oauth2",
// "x-access-token", "Alice2024". Anything else (a known token prefix, digits inside, mixed case,
// a long run of capitals, more than 32 characters) is taken for a token: when unsure, the text
// goes to the secret store rather than into a stored address.
bool IsPlainUserName(const QString& user) {
  static const char* const kPrefixes[] = {
      "ghp_",   "gho_",  "ghu_",  "ghs_",  "ghr_", "github_pat_", "glpat-", "gloas-",
      "glptt-", "glrt-", "gldt-", "glft-", "ATBB", "ATCTT",       "xoxb-",  "xoxp-"};
  for (const char* prefix : kPrefixes) {
    if (user.startsWith(QLatin1String(prefix))) return false;
  }
  if (user.isEmpty() || user.size() > 32) return false;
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
    if (word.isEmpty()) return false;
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
  for (const char* part :
       {"token", "passw", "secret", "apikey", "signature", "credential", "auth", "session"}) {
    if (plain.contains(QLatin1String(part))) return true;
  }
  if (plain.endsWith(QLatin1String("key"))) return true;
  for (const char* exact : {"pwd", "pass", "sig", "code"}) {
    if (plain == QLatin1String(exact)) return true;
  }
  return false;
}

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

AddressCredentials SplitCredentials(const QString& address) {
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
  const QString plain = WithoutTokenParameters(address, nullptr);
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

}  // namespace quintavel::git
