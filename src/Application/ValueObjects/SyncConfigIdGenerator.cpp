#include "Application/ValueObjects/SyncConfigIdGenerator.h"

#include <QCryptographicHash>
#include <QUuid>

namespace quintavel {

QString SyncConfigIdGenerator::Generate(QStringView prefix) {
  // QUuid::createUuid draws its random bits from the system's secure generator.
  const QByteArray digest =
      QCryptographicHash::hash(QUuid::createUuid().toRfc4122(), QCryptographicHash::Sha1);
  return prefix.toString() + u'_' + QString::fromLatin1(digest.toHex().left(6));
}

}  // namespace quintavel
