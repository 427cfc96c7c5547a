#include "Domain/ValueObjects/RecordId.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

#include "Common/Sha256.h"

namespace quintavel {

RecordId RecordId::FromContent(const QString& content_key, int occurrence) {
  QString hashed = content_key;
  if (occurrence > 0) hashed += QStringLiteral("|#") + QString::number(occurrence);
  const Sha256::Digest digest = Sha256::Of(hashed.toUtf8());
  return FromDigest(
      QByteArrayView(reinterpret_cast<const char*>(digest.data()), qsizetype{digest.size()}));
}

RecordId RecordId::FromDigest(QByteArrayView digest) {
  const auto b = [&digest](int i) { return static_cast<std::uint8_t>(digest[i]); };
  // A GUID's first three fields (4, 2 and 2 bytes) are read little-endian from the bytes, so
  // their text form shows those bytes reversed; the last eight bytes keep their order.
  return RecordId(ByteArray{b(3), b(2), b(1), b(0), b(5), b(4), b(7), b(6), b(8), b(9), b(10),
                            b(11), b(12), b(13), b(14), b(15)});
}

RecordId RecordId::NewV7() {
  ByteArray bytes{};
  std::array<quint32, 4> random{};
  QRandomGenerator::system()->fillRange(random.data(), random.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(random[i / 4] >> (8 * (i % 4)));
  }
  // 48 bits of Unix milliseconds, most significant first, so ids sort by creation time.
  const auto millis = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(millis >> (8 * (5 - i)));
  bytes[6] = static_cast<std::uint8_t>(0x70 | (bytes[6] & 0x0F));  // version 7
  bytes[8] = static_cast<std::uint8_t>(0x80 | (bytes[8] & 0x3F));  // variant 10
  return RecordId(bytes);
}

QString RecordId::ToString() const {
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()).toHex());
}

}  // namespace quintavel
