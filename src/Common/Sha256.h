#pragma once

#include <QByteArrayView>
#include <array>
#include <cstdint>

namespace quintavel {

// SHA-256 of short texts, many times over (a record's id is the digest of its content): with the
// processor's own SHA instructions where it has them, Qt's digest otherwise. Both give the same
// digest.
class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  static Digest Of(QByteArrayView bytes);

  // Whether this processor has the instructions (the fast path is taken).
  static bool HasShaInstructions();
  // The portable digest, for comparison.
  static Digest OfPortable(QByteArrayView bytes);
};

}  // namespace quintavel
