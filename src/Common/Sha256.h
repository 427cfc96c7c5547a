#pragma once

#include <QByteArrayView>
#include <array>
#include <cstddef>
#include <cstdint>

namespace quintavel {

// SHA-256 of short texts, many times over (a record's id is the digest of its content): with the
// processor's own SHA instructions where it has them, else eight texts at once in the lanes of
// its vector registers, else in plain code. Every way gives the same digest.
class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  enum class Method { ShaInstructions, Lanes, Portable };

  static Digest Of(QByteArrayView bytes);
  // The digests of `count` texts into `digests`: faster than one at a time where the texts can
  // be hashed side by side.
  static void OfEach(const QByteArrayView* texts, std::size_t count, Digest* digests);

  // Whether this processor can hash by `method`, and the fastest it can; for comparisons.
  static bool Supports(Method method);
  static Method Fastest();
  // OfEach by `method`, which this processor must support.
  static void OfEachWith(Method method, const QByteArrayView* texts, std::size_t count,
                         Digest* digests);
};

}  // namespace quintavel
