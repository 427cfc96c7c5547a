#include "Infrastructure/Persistence/FileDigest.h"

#include <QHashFunctions>
#include <algorithm>
#include <cstring>

namespace quintavel {

namespace {

static_assert(sizeof(std::size_t) >= sizeof(std::uint64_t), "piece hashes need 64 bits");

// Seeded per process: two different pieces hashing alike stays a matter of chance, never of
// what a file holds.
std::size_t Seed() {
  static const std::size_t seed = QHashSeed::globalSeed() ^ std::size_t{0x9E3779B97F4A7C15ull};
  return seed;
}

std::uint64_t Hash(const void* data, qsizetype size) {
  return qHashBits(data, static_cast<std::size_t>(size), Seed());
}

bool StartsWith(const char* line, qsizetype size, const char* word) {
  const auto length = static_cast<qsizetype>(std::strlen(word));
  return size >= length && std::memcmp(line, word, static_cast<std::size_t>(length)) == 0;
}

bool StartsWithIgnoringAsciiCase(const char* line, qsizetype size, const char* word) {
  const auto length = static_cast<qsizetype>(std::strlen(word));
  if (size < length) return false;
  for (qsizetype i = 0; i < length; ++i) {
    if ((line[i] | 0x20) != word[i]) return false;
  }
  return true;
}

// Whether the byte may begin a character the parser takes for white space (anything beyond
// ASCII might be one).
bool MaySpace(unsigned char byte) {
  return byte == ' ' || (byte >= 0x09 && byte <= 0x0D) || byte >= 0x80;
}

// The first bytes of lines the cautious directive check looks for.
bool StartsLikeDirective(char first) {
  switch (first) {
    case 'i':
    case 'I':
    case 'a':
    case 'A':
    case 'P':
    case 'c':
    case 'C':
    case '~':
    case '=':
    case 'Y':
    case 'D':
    case 'y':
    case 'd':
      return true;
    default:
      return false;
  }
}

// How a line at the left margin (outside a comment block) reads, as far as its first bytes
// tell; every line the parser may report other than a record or a comment is a Directive.
enum class LineKind { Other, RecordStart, Directive, CommentBlock, MaybeCommentBlock };

LineKind KindOf(const char* line, qsizetype size) {
  if (size == 0) return LineKind::Other;
  const char first = line[0];
  if (first >= '0' && first <= '9') return LineKind::RecordStart;
  switch (first) {
    case '~':
    case '=':
    case 'i':
    case 'I':
    case 'a':
    case 'A':
    case 'P':
    case 'C':
      return LineKind::Directive;
    case 'Y':
    case 'D':
      return size > 1 && MaySpace(static_cast<unsigned char>(line[1])) ? LineKind::Directive
                                                                       : LineKind::Other;
    case 'y':
    case 'd':
      return StartsWithIgnoringAsciiCase(line, size, "year") ||
                     StartsWithIgnoringAsciiCase(line, size, "decimal-mark")
                 ? LineKind::Directive
                 : LineKind::Other;
    case 'c': {
      if (!StartsWith(line, size, "comment")) return LineKind::Directive;
      bool ascii_space = true;
      bool may_space = true;
      for (qsizetype i = 7; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        ascii_space = ascii_space && (byte == ' ' || byte == '\t' || byte == '\v' || byte == '\f');
        may_space = may_space && MaySpace(byte);
      }
      if (ascii_space) return LineKind::CommentBlock;
      // "comment" followed by what may be white space beyond ASCII: a block opener or not.
      return may_space ? LineKind::MaybeCommentBlock : LineKind::Directive;
    }
    default:
      return LineKind::Other;
  }
}

}  // namespace

std::optional<qsizetype> FileDigest::BodyStart(QByteArrayView bytes) {
  const auto starts = [&bytes](const char* prefix, qsizetype size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), prefix, size) == 0;
  };
  if (starts("\xEF\xBB\xBF", 3)) return 3;
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2) || starts("\x00\x00\xFE\xFF", 4)) {
    return std::nullopt;
  }
  return 0;
}

FileDigest FileDigest::Of(QByteArrayView bytes) {
  FileDigest digest;
  digest.size_ = bytes.size();
  digest.body_start_ = BodyStart(bytes);
  // Text in a wide encoding is only ever compared whole.
  const QByteArrayView body = bytes.sliced(digest.body_start_.value_or(0));
  const char* const data = body.data();
  const qsizetype size = body.size();
  const bool pieces = size < (qsizetype{1} << 32);
  if (pieces) {
    // Room for a piece per record of the fewest bytes a record takes, so the lists are not
    // moved (and held twice) while they grow: made while the file's records are read, they
    // would add to the load's peak of memory. Room never written to takes no memory.
    constexpr qsizetype kFewestBytesPerRecord = 96;
    const auto room = static_cast<std::size_t>(size / kFewestBytesPerRecord + 16);
    digest.piece_hashes_.reserve(room);
    digest.piece_sizes_.reserve(room);
  }
  qsizetype piece_start = 0;
  const auto end_piece = [&](qsizetype end) {
    if (!pieces || end == piece_start) return;
    digest.piece_hashes_.push_back(Hash(data + piece_start, end - piece_start));
    digest.piece_sizes_.push_back(static_cast<std::uint32_t>(end - piece_start));
    piece_start = end;
  };

  // Lines as the parser cuts them. Most texts end their lines with "\n" alone or "\r\n": lines
  // are then found by the fast search for "\n".
  const bool carriage_returns = std::memchr(data, '\r', static_cast<std::size_t>(size)) != nullptr;
  bool in_block = false;
  bool maybe_open_block = false;
  bool run_open = false;
  for (qsizetype at = 0; at < size;) {
    qsizetype end = at;
    if (carriage_returns) {
      while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    } else {
      const void* found = std::memchr(data + at, '\n', static_cast<std::size_t>(size - at));
      end = found ? static_cast<const char*>(found) - data : size;
    }
    const char* const line = data + at;
    const qsizetype length = end - at;
    if (length > 0 && StartsLikeDirective(line[0])) digest.has_directive_lines_ = true;

    if (length > 0 && line[0] == 'e' && StartsWith(line, length, "end comment")) {
      // Ends a block opened by this program's reading and one the parser may have seen too.
      in_block = false;
      maybe_open_block = false;
    } else if (!in_block) {
      switch (KindOf(line, length)) {
        case LineKind::RecordStart:
          run_open = false;
          end_piece(at);
          break;
        case LineKind::MaybeCommentBlock:
          maybe_open_block = true;
          [[fallthrough]];
        case LineKind::Directive:
          if (run_open) {
            digest.directive_runs_.back().second = at;
          } else {
            digest.directive_runs_.emplace_back(at, at);
            run_open = true;
          }
          break;
        case LineKind::CommentBlock:
          in_block = true;
          break;
        case LineKind::Other:
          break;
      }
    }

    if (end == size) break;
    ++digest.line_breaks_;
    at = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
  }
  end_piece(size);
  digest.directive_runs_.shrink_to_fit();
  digest.ends_in_comment_block_ = in_block || maybe_open_block;
  digest.hash_ =
      pieces ? Hash(digest.piece_hashes_.data(),
                    static_cast<qsizetype>(digest.piece_hashes_.size() * sizeof(std::uint64_t)))
             : Hash(data, size);
  return digest;
}

bool FileDigest::SameBytes(const FileDigest& other) const {
  return size_ == other.size_ && body_start_ == other.body_start_ && hash_ == other.hash_ &&
         piece_sizes_ == other.piece_sizes_;
}

bool FileDigest::OnlyRecordsBetween(qsizetype from, qsizetype to) const {
  if (from >= to) return true;
  if (ends_in_comment_block_ && to >= BodySize()) return false;
  // The first run that reaches `from`; the runs are in the text's order and do not overlap.
  const auto run = std::lower_bound(
      directive_runs_.cbegin(), directive_runs_.cend(), from,
      [](const std::pair<qsizetype, qsizetype>& run, qsizetype at) { return run.second < at; });
  return run == directive_runs_.cend() || run->first >= to;
}

std::pair<qsizetype, qsizetype> FileDigest::SharedEnds(const FileDigest& before,
                                                       const FileDigest& after) {
  const auto same = [&](std::size_t in_before, std::size_t in_after) {
    return before.piece_sizes_[in_before] == after.piece_sizes_[in_after] &&
           before.piece_hashes_[in_before] == after.piece_hashes_[in_after];
  };
  const std::size_t count_before = before.piece_sizes_.size();
  const std::size_t count_after = after.piece_sizes_.size();
  const std::size_t fewer = std::min(count_before, count_after);
  std::size_t k = 0;
  qsizetype prefix = 0;
  for (; k < fewer && same(k, k); ++k) prefix += before.piece_sizes_[k];
  // From the end, over the pieces the start left.
  qsizetype suffix = 0;
  for (std::size_t j = 1; j <= fewer - k && same(count_before - j, count_after - j); ++j) {
    suffix += before.piece_sizes_[count_before - j];
  }
  return {prefix, suffix};
}

}  // namespace quintavel
