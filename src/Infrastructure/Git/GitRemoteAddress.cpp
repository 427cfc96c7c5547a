#include "Infrastructure/Git/GitRemoteAddress.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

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

// Whether a user name without a password is a token: tokens are long, or carry the prefix their
// host gives them; user names (as in Bitbucket's clone addresses) are short words.
bool LooksLikeToken(const QString& user) {
  static const char* const kPrefixes[] = {"ghp_",        "gho_",   "ghu_",   "ghs_",  "ghr_",
                                          "github_pat_", "glpat-", "gloas-", "glptt-"};
  for (const char* prefix : kPrefixes) {
    if (user.startsWith(QLatin1String(prefix))) return true;
  }
  return user.size() >= 20;
}

bool IsTokenParameter(QStringView name) {
  for (const char* token_name : {"private_token", "access_token", "oauth_token", "token"}) {
    if (name.compare(QLatin1String(token_name), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The query without its token parameters (the first token found goes to `token`).
QString WithoutTokenParameters(const QString& address, std::optional<QString>* token) {
  const qsizetype question = address.indexOf(u'?');
  if (question < 0) return address;
  qsizetype fragment = address.indexOf(u'#', question);
  if (fragment < 0) fragment = address.size();
  const QStringView query = QStringView(address).mid(question + 1, fragment - question - 1);
  QStringList kept;
  bool removed = false;
  for (QStringView parameter : query.split(u'&')) {
    const qsizetype equals = parameter.indexOf(u'=');
    const QStringView name = equals < 0 ? parameter : parameter.left(equals);
    if (!IsTokenParameter(Decoded(name))) {
      kept.append(parameter.toString());
      continue;
    }
    removed = true;
    if (token && !*token && equals >= 0 && equals + 1 < parameter.size()) {
      *token = Decoded(parameter.mid(equals + 1));
    }
  }
  if (!removed) return address;
  QString result = address.left(question);
  if (!kept.isEmpty()) result += u'?' + kept.join(u'&');
  return result + address.mid(fragment);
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
      } else if (IsHttp(address) && LooksLikeToken(Decoded(user_info))) {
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
