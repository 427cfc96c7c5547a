#include "Infrastructure/Sync/RemoteAddress.h"

namespace quintavel {

QString RemoteAddressWithoutPassword(const QString& address) {
  const qsizetype separator = address.indexOf(QStringLiteral("://"));
  if (separator <= 0) return address;
  const qsizetype start = separator + 3;
  qsizetype end = address.size();
  for (qsizetype i = start; i < address.size(); ++i) {
    const QChar c = address[i];
    if (c == u'/' || c == u'?' || c == u'#') {
      end = i;
      break;
    }
  }
  const qsizetype at = address.lastIndexOf(u'@', end - 1);
  if (at < start) return address;
  const qsizetype colon = address.indexOf(u':', start);
  if (colon < 0 || colon > at) return address;
  return address.left(colon) + address.mid(at);
}

}  // namespace quintavel
