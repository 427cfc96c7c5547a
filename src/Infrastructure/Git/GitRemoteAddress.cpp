#include "Infrastructure/Git/GitRemoteAddress.h"

#include <QHostAddress>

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

}  // namespace

QString WithoutCredentials(const QString& address) {
  const Authority authority = FindAuthority(address);
  if (authority.Start < 0) return address;
  const qsizetype at = address.lastIndexOf('@', authority.End - 1);
  if (at < authority.Start) return address;
  return address.left(authority.Start) + address.mid(at + 1);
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
