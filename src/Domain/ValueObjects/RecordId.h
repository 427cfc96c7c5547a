#pragma once

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quintavel {

// The identity of a record: a 16-byte GUID. A record read from the journal gets an id derived
// from its content, so reading the same text again gives the same id; a record built in memory
// and not yet written gets a fresh time-ordered one. Ids are never written to any file.
class RecordId {
 public:
  // The GUID's bytes in the order its text form writes them.
  using ByteArray = std::array<std::uint8_t, 16>;

  // The all-zero id, as Empty.
  constexpr RecordId() noexcept = default;
  constexpr explicit RecordId(const ByteArray& bytes) noexcept : bytes_(bytes) {}

  // The all-zero id a new record starts with.
  static const RecordId Empty;

  // The id of the record that is the `occurrence`-th (0 for the first) with `content_key` in one
  // file: the first 16 bytes of the SHA-256 of the key's UTF-8 bytes (with "|#" and the
  // occurrence appended when it is above 0), read as a GUID, whose first three fields are
  // little-endian numbers.
  static RecordId FromContent(const QString& content_key, int occurrence = 0);
  // The id FromContent gives for the SHA-256 `digest` of the key's bytes.
  static RecordId FromDigest(QByteArrayView digest);
  // A fresh time-ordered id (UUID version 7): the Unix time in milliseconds, then random bits.
  static RecordId NewV7();

  const ByteArray& Bytes() const noexcept { return bytes_; }

  // 32 lower-case hexadecimal digits, no separators.
  QString ToString() const;

  friend constexpr bool operator==(const RecordId&, const RecordId&) noexcept = default;
  // Byte-wise, so ids can key ordered containers; for version 7 ids this is creation order.
  friend constexpr auto operator<=>(const RecordId&, const RecordId&) noexcept = default;

 private:
  ByteArray bytes_{};
};

inline constexpr RecordId RecordId::Empty{};

inline std::size_t qHash(const RecordId& id, std::size_t seed = 0) noexcept {
  return qHashBits(id.Bytes().data(), id.Bytes().size(), seed);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::RecordId> {
  std::size_t operator()(const quintavel::RecordId& id) const noexcept {
    return quintavel::qHash(id);
  }
};
