#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace quintavel {

// Where a record's text lies in its journal file. The in-place rewrite of one record finds the
// block by StartOffset, so offsets and lengths count UTF-8 bytes of the decoded text.
struct SourceLocation {
  // The file's path exactly as it was passed to the parser.
  QString File{};
  // Byte offset of the header line.
  std::int64_t StartOffset = 0;
  // 1-based line number of the header line.
  int StartLine = 0;
  // Byte length of the record's text.
  int Length = 0;
  // The column the record's posting amounts are aligned to.
  int AmountColumn = kDefaultAmountColumn;
  // Whether a blank line ended the record.
  bool FollowedByBlankLine = false;
  // A hash of the record's Length bytes as read (0 when unknown): a write checks that the file
  // still holds them at StartOffset before it replaces them.
  std::uint64_t TextHash = 0;

  // The amount column when no posting gave one.
  static constexpr int kDefaultAmountColumn = 56;

  bool operator==(const SourceLocation&) const = default;
  // The hash TextHash holds for these bytes: whether a record's text is still what was read.
  // Eight bytes a step (a byte at a time was a noticeable share of reading a journal). Each step
  // is one-to-one in its word (a multiplication by an odd number, then the high half folded
  // down), so texts that differ in one word always hash apart.
  static std::uint64_t HashText(const char* data, std::size_t size) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = 14695981039346656037ull ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    if (i < size) {
      std::uint64_t word = 0;
      std::memcpy(&word, data + i, size - i);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    return hash == 0 ? 1 : hash;
  }

  // "<file>:<start line>".
  QString ToString() const { return File + u':' + QString::number(StartLine); }
};

inline std::size_t qHash(const SourceLocation& location, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, location.File, location.StartOffset, location.StartLine, location.Length,
                    location.AmountColumn, location.FollowedByBlankLine, location.TextHash);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::SourceLocation> {
  std::size_t operator()(const quintavel::SourceLocation& location) const noexcept {
    return quintavel::qHash(location);
  }
};
