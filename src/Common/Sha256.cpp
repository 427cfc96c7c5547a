#include "Common/Sha256.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define QUINTAVEL_X86_INSTRUCTIONS 1
#endif

namespace quintavel {

namespace {

alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline std::uint32_t LoadBigEndian(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

inline std::uint32_t RotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// The compression function in plain code, for processors without the instructions below.
void CompressPortable(std::uint32_t (&state)[8], const std::uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(data + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 =
          RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 =
          RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) +
                               ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
      const std::uint32_t t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) +
                               ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

// How many blocks `size` bytes take once padded: the 0x80 byte and the 8-byte length follow them.
constexpr std::size_t PaddedBlocks(std::size_t size) { return (size + 9 + 63) / 64; }

// Writes the last one or two blocks of a text: its rest after the whole blocks, the 0x80 byte,
// zeros and the length in bits (big-endian). Returns how many blocks that took.
std::size_t WriteTail(std::uint8_t (&tail)[128], const std::uint8_t* data, std::size_t size) {
  std::memset(tail, 0, sizeof tail);
  const std::size_t rest = size % 64;
  if (rest > 0) std::memcpy(tail, data + (size - rest), rest);
  tail[rest] = 0x80;
  const std::size_t tail_blocks = rest + 9 <= 64 ? 1 : 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
  for (int i = 0; i < 8; ++i) {
    tail[tail_blocks * 64 - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  return tail_blocks;
}

Sha256::Digest DigestOf(const std::uint32_t (&state)[8]) {
  Sha256::Digest digest{};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

template <void (*Compress)(std::uint32_t (&)[8], const std::uint8_t*, std::size_t)>
Sha256::Digest DigestWith(QByteArrayView bytes) {
  std::uint32_t state[8];
  std::memcpy(state, kInitialState, sizeof state);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto size = static_cast<std::size_t>(bytes.size());
  if (size >= 64) Compress(state, data, size / 64);
  std::uint8_t tail[128];
  Compress(state, tail, WriteTail(tail, data, size));
  return DigestOf(state);
}

#if defined(QUINTAVEL_X86_INSTRUCTIONS)

bool DetectShaInstructions() {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = (c & bit_SSSE3) != 0;
  const bool sse41 = (c & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b & bit_SHA) != 0;
  return ssse3 && sse41 && sha;
}

// Runs `blocks` 64-byte blocks through the compression function. The state is kept as the
// instructions want it: one register with the words A, B, E and F, one with C, D, G and H.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithShaInstructions(
    std::uint32_t (&state)[8], const std::uint8_t* data, std::size_t blocks) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    // The last four groups of four schedule words, each group in the slot of its number mod 4.
    __m128i words[4];
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      __m128i& current = words[group & 3];
      if (group < 4) {
        current = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_swap);
      } else {
        // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four words at once; the slot
        // holds the group of four before last before it is overwritten.
        const __m128i previous = words[(group + 3) & 3];
        const __m128i seventh_back = _mm_alignr_epi8(previous, words[(group + 2) & 3], 4);
        current = _mm_sha256msg1_epu32(current, words[(group + 1) & 3]);
        current = _mm_sha256msg2_epu32(_mm_add_epi32(current, seventh_back), previous);
      }
      __m128i message = _mm_add_epi32(
          current, _mm_load_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

// Eight texts at once, one in each 32-bit lane of the AVX2 registers: for processors without
// the SHA instructions, where one text at a time leaves most of the core idle. `words` holds the
// padded texts' big-endian words interleaved, word i of lane l at [i * 8 + l]; lane l takes
// `blocks[l]` blocks, and its state stops changing after them.
template <int N>
__attribute__((target("avx2"))) inline __m256i RotateLanes(__m256i x) {
  return _mm256_or_si256(_mm256_srli_epi32(x, N), _mm256_slli_epi32(x, 32 - N));
}

__attribute__((target("avx2"))) void CompressEightWithAvx2(std::uint32_t (&states)[8][8],
                                                           const std::uint32_t* words,
                                                           const std::uint32_t (&blocks)[8],
                                                           std::size_t most_blocks) {
  __m256i state[8];
  for (int i = 0; i < 8; ++i) {
    state[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states[i]));
  }
  const __m256i block_counts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks));
  for (std::size_t block = 0; block < most_blocks; ++block, words += 16 * 8) {
    __m256i w[16];
    __m256i a = state[0], b = state[1], c = state[2], d = state[3];
    __m256i e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
    for (int t = 0; t < 64; ++t) {
      __m256i& word = w[t & 15];
      if (t < 16) {
        word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 8 * t));
      } else {
        const __m256i w15 = w[(t - 15) & 15];
        const __m256i w2 = w[(t - 2) & 15];
        const __m256i s0 = _mm256_xor_si256(
            _mm256_xor_si256(RotateLanes<7>(w15), RotateLanes<18>(w15)), _mm256_srli_epi32(w15, 3));
        const __m256i s1 = _mm256_xor_si256(
            _mm256_xor_si256(RotateLanes<17>(w2), RotateLanes<19>(w2)), _mm256_srli_epi32(w2, 10));
        word = _mm256_add_epi32(_mm256_add_epi32(word, s0), _mm256_add_epi32(w[(t - 7) & 15], s1));
      }
      const __m256i sum1 = _mm256_xor_si256(_mm256_xor_si256(RotateLanes<6>(e), RotateLanes<11>(e)),
                                            RotateLanes<25>(e));
      const __m256i choice = _mm256_xor_si256(_mm256_and_si256(e, f), _mm256_andnot_si256(e, g));
      const __m256i t1 = _mm256_add_epi32(
          _mm256_add_epi32(_mm256_add_epi32(h, sum1), choice),
          _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(kRoundConstants[t])), word));
      const __m256i sum0 = _mm256_xor_si256(_mm256_xor_si256(RotateLanes<2>(a), RotateLanes<13>(a)),
                                            RotateLanes<22>(a));
      const __m256i majority =
          _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, _mm256_or_si256(a, b)));
      const __m256i t2 = _mm256_add_epi32(sum0, majority);
      h = g;
      g = f;
      f = e;
      e = _mm256_add_epi32(d, t1);
      d = c;
      c = b;
      b = a;
      a = _mm256_add_epi32(t1, t2);
    }
    // Lanes whose text has ended keep their state.
    const __m256i live =
        _mm256_cmpgt_epi32(block_counts, _mm256_set1_epi32(static_cast<int>(block)));
    const __m256i rounds[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) {
      state[i] = _mm256_blendv_epi8(state[i], _mm256_add_epi32(state[i], rounds[i]), live);
    }
  }
  for (int i = 0; i < 8; ++i) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(states[i]), state[i]);
  }
}

// Texts longer than this are hashed one at a time: a lane waits for the longest text of its
// group, and a record's content rarely takes more than a few blocks.
constexpr std::size_t kMostLaneBlocks = 4;

void DigestEightWithAvx2(const QByteArrayView* texts, std::size_t count, Sha256::Digest* digests) {
  std::uint32_t blocks[8] = {};
  std::size_t most_blocks = 1;
  for (std::size_t lane = 0; lane < count; ++lane) {
    blocks[lane] =
        static_cast<std::uint32_t>(PaddedBlocks(static_cast<std::size_t>(texts[lane].size())));
    most_blocks = std::max<std::size_t>(most_blocks, blocks[lane]);
  }
  alignas(32) std::uint32_t words[kMostLaneBlocks * 16 * 8];
  std::memset(words, 0, most_blocks * 16 * 8 * sizeof(std::uint32_t));
  for (std::size_t lane = 0; lane < count; ++lane) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(texts[lane].data());
    const auto size = static_cast<std::size_t>(texts[lane].size());
    const std::size_t whole = size / 64;
    for (std::size_t i = 0; i < whole * 16; ++i) words[i * 8 + lane] = LoadBigEndian(data + 4 * i);
    std::uint8_t tail[128];
    const std::size_t tail_blocks = WriteTail(tail, data, size);
    for (std::size_t i = 0; i < tail_blocks * 16; ++i) {
      words[(whole * 16 + i) * 8 + lane] = LoadBigEndian(tail + 4 * i);
    }
  }
  std::uint32_t states[8][8];
  for (int i = 0; i < 8; ++i)
    std::fill(std::begin(states[i]), std::end(states[i]), kInitialState[i]);
  CompressEightWithAvx2(states, words, blocks, most_blocks);
  for (std::size_t lane = 0; lane < count; ++lane) {
    std::uint32_t state[8];
    for (int i = 0; i < 8; ++i) state[i] = states[i][lane];
    digests[lane] = DigestOf(state);
  }
}

bool DetectAvx2() { return __builtin_cpu_supports("avx2"); }

#endif

}  // namespace

bool Sha256::Supports(Method method) {
#if defined(QUINTAVEL_X86_INSTRUCTIONS)
  static const bool sha = DetectShaInstructions();
  static const bool avx2 = DetectAvx2();
  switch (method) {
    case Method::ShaInstructions:
      return sha;
    case Method::Lanes:
      return avx2;
    case Method::Portable:
      return true;
  }
  return false;
#else
  return method == Method::Portable;
#endif
}

Sha256::Method Sha256::Fastest() {
  static const Method fastest = Supports(Method::ShaInstructions) ? Method::ShaInstructions
                                : Supports(Method::Lanes)         ? Method::Lanes
                                                                  : Method::Portable;
  return fastest;
}

Sha256::Digest Sha256::Of(QByteArrayView bytes) {
#if defined(QUINTAVEL_X86_INSTRUCTIONS)
  if (Fastest() == Method::ShaInstructions) return DigestWith<CompressWithShaInstructions>(bytes);
#endif
  return DigestWith<CompressPortable>(bytes);
}

void Sha256::OfEach(const QByteArrayView* texts, std::size_t count, Digest* digests) {
  OfEachWith(Fastest(), texts, count, digests);
}

void Sha256::OfEachWith(Method method, const QByteArrayView* texts, std::size_t count,
                        Digest* digests) {
  switch (method) {
#if defined(QUINTAVEL_X86_INSTRUCTIONS)
    case Method::ShaInstructions:
      for (std::size_t i = 0; i < count; ++i) {
        digests[i] = DigestWith<CompressWithShaInstructions>(texts[i]);
      }
      return;
    case Method::Lanes: {
      // Up to eight short texts go into one pass; a long one is hashed alone, in its place.
      QByteArrayView group[8];
      std::size_t places[8];
      std::size_t grouped = 0;
      const auto flush = [&] {
        Digest group_digests[8];
        DigestEightWithAvx2(group, grouped, group_digests);
        for (std::size_t i = 0; i < grouped; ++i) digests[places[i]] = group_digests[i];
        grouped = 0;
      };
      for (std::size_t i = 0; i < count; ++i) {
        if (PaddedBlocks(static_cast<std::size_t>(texts[i].size())) > kMostLaneBlocks) {
          digests[i] = DigestWith<CompressPortable>(texts[i]);
          continue;
        }
        group[grouped] = texts[i];
        places[grouped] = i;
        if (++grouped == 8) flush();
      }
      if (grouped > 0) flush();
      return;
    }
#else
    case Method::ShaInstructions:
    case Method::Lanes:
#endif
    case Method::Portable:
      break;
  }
  for (std::size_t i = 0; i < count; ++i) digests[i] = DigestWith<CompressPortable>(texts[i]);
}

}  // namespace quintavel
