#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "Common/ImmortalText.h"

namespace quintavel {

// The path of a record's file, exactly as it was passed to the parser: one pointer to a text kept
// for as long as the program runs and shared by every record of the file (a program reads few
// files, and each record then pays 8 bytes for its file, not a string of its own). Reads as the
// QString it holds; equal paths are the same object.
class SourceFile {
 public:
  SourceFile() noexcept : text_(&Empty()) {}
  // NOLINTNEXTLINE(google-explicit-constructor): a file is its path.
  SourceFile(const QString& path) : text_(&ImmortalTextObject(path)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  SourceFile(const char* path) : SourceFile(QString::fromUtf8(path)) {}

  // NOLINTNEXTLINE(google-explicit-constructor)
  operator const QString&() const noexcept { return *text_; }
  const QString& Text() const noexcept { return *text_; }
  bool isEmpty() const noexcept { return text_->isEmpty(); }
  const QChar* constData() const noexcept { return text_->constData(); }

  friend bool operator==(SourceFile a, SourceFile b) noexcept { return a.text_ == b.text_; }
  friend bool operator==(SourceFile a, const QString& b) noexcept { return *a.text_ == b; }
  friend bool operator==(SourceFile a, const char* b) { return *a.text_ == QString::fromUtf8(b); }
  // By path, as the texts order.
  friend bool operator<(SourceFile a, SourceFile b) noexcept { return *a.text_ < *b.text_; }
  friend std::size_t qHash(SourceFile file, std::size_t seed = 0) noexcept {
    return ::qHash(*file.text_, seed);
  }

 private:
  static const QString& Empty() {
    static const QString& empty = ImmortalTextObject(QString());
    return empty;
  }

  const QString* text_;
};

// Where a record's text lies in its journal file. The in-place rewrite of one record finds the
// block by StartOffset, so offsets and lengths count UTF-8 bytes of the decoded text.
struct SourceLocation {
  // The file's path exactly as it was passed to the parser.
  SourceFile File{};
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
  QString ToString() const { return File.Text() + u':' + QString::number(StartLine); }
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
