#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// The pieces of a price service's request address. Every value is percent-encoded: codes,
// symbols and keys come from the user or the journal.
namespace quintavel::price_query {

inline QByteArray Encoded(const QString& value) { return QUrl::toPercentEncoding(value); }

// The values encoded one by one and joined with ",".
inline QByteArray EncodedList(const QStringList& values) {
  QByteArray joined;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) joined += ',';
    joined += Encoded(values[i]);
  }
  return joined;
}

// The service's base address, ending in "/" so a path can follow.
inline QByteArray BaseText(const QUrl& base_address) {
  QByteArray text = base_address.toEncoded();
  if (!text.endsWith('/')) text += '/';
  return text;
}

}  // namespace quintavel::price_query
