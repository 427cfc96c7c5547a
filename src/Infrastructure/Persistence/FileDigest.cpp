#include "Infrastructure/Persistence/FileDigest.h"

#include <QHashFunctions>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "Common/SideBySide.h"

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

// A body of this many bytes or more is only ever compared whole.
constexpr qsizetype kPiecesBelow = qsizetype{1} << 32;

// From this many bytes on, the pieces of a text are hashed by several threads at once. Below it,
// handing the work out and back costs more than it saves (a 15 MB text: 1.6 ms on one thread,
// 2 ms shared out).
constexpr qsizetype kHashSideBySideFrom = qsizetype{32} << 20;

// The stretches of [begin, end) each thread of the pool looks at: at least 4,096 pieces each.
std::vector<ByteStretch> RunsOf(std::size_t begin, std::size_t end) {
  constexpr std::int64_t kFewestPerRun = 4096;
  std::vector<ByteStretch> runs =
      StretchesOf(static_cast<std::int64_t>(end - begin), kFewestPerRun, /*align=*/1);
  for (ByteStretch& run : runs) {
    run.From += static_cast<std::int64_t>(begin);
    run.To += static_cast<std::int64_t>(begin);
  }
  return runs;
}

// The first index in [begin, end) for which `holds` is true, else `end`: each run of indices is
// looked at by a thread of its own, from its start up to its first such index.
template <class Holds>
std::size_t FirstWhere(std::size_t begin, std::size_t end, const Holds& holds) {
  const std::vector<ByteStretch> runs = RunsOf(begin, end);
  std::vector<std::size_t> found(runs.size());
  RunOverStretches(runs, [&](std::size_t k, const ByteStretch& run) {
    auto i = static_cast<std::size_t>(run.From);
    while (i < static_cast<std::size_t>(run.To) && !holds(i)) ++i;
    found[k] = i;
  });
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (found[k] < static_cast<std::size_t>(runs[k].To)) return found[k];
  }
  return end;
}

// The last index in [begin, end) for which `holds` is true, if any: each run of indices is
// looked at by a thread of its own, from its end down to its last such index.
template <class Holds>
std::optional<std::size_t> LastWhere(std::size_t begin, std::size_t end, const Holds& holds) {
  const std::vector<ByteStretch> runs = RunsOf(begin, end);
  std::vector<std::optional<std::size_t>> found(runs.size());
  RunOverStretches(runs, [&](std::size_t k, const ByteStretch& run) {
    for (auto i = static_cast<std::size_t>(run.To); i > static_cast<std::size_t>(run.From); --i) {
      if (holds(i - 1)) {
        found[k] = i - 1;
        return;
      }
    }
  });
  for (std::size_t k = runs.size(); k > 0; --k) {
    if (found[k - 1]) return found[k - 1];
  }
  return std::nullopt;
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
  const qsizetype size = body.size();
  const bool pieces = size < kPiecesBelow;
  if (pieces) {
    // Room for a piece per record of the fewest bytes a record takes, so the lists are not
    // moved (and held twice) while they grow: made while the file's records are read, they
    // would add to the load's peak of memory. Room never written to takes no memory.
    constexpr qsizetype kFewestBytesPerRecord = 96;
    const auto room = static_cast<std::size_t>(size / kFewestBytesPerRecord + 16);
    digest.piece_hashes_.reserve(room);
    digest.piece_sizes_.reserve(room);
  } else {
    digest.read_whole_only_ = true;
  }
  digest.ReadLines(body, 0, size);
  digest.directive_runs_.shrink_to_fit();
  digest.ends_in_comment_block_ = digest.in_block_ || digest.maybe_open_block_;
  digest.hash_ =
      pieces ? Hash(digest.piece_hashes_.data(),
                    static_cast<qsizetype>(digest.piece_hashes_.size() * sizeof(std::uint64_t)))
             : Hash(body.data(), size);
  return digest;
}

void FileDigest::ReadLines(QByteArrayView body, qsizetype from, qsizetype to) {
  const char* const data = body.data();
  const bool pieces = body.size() < kPiecesBelow;
  qsizetype piece_start = from;
  const auto end_piece = [&](qsizetype end) {
    if (!pieces || end == piece_start) return;
    piece_hashes_.push_back(Hash(data + piece_start, end - piece_start));
    piece_sizes_.push_back(static_cast<std::uint32_t>(end - piece_start));
    piece_start = end;
  };

  // Lines as the parser cuts them. Most texts end their lines with "\n" alone or "\r\n": lines
  // are then found by the fast search for "\n".
  const bool carriage_returns =
      std::memchr(data + from, '\r', static_cast<std::size_t>(to - from)) != nullptr;
  bool run_open = false;
  for (qsizetype at = from; at < to;) {
    qsizetype end = at;
    if (carriage_returns) {
      while (end < to && data[end] != '\n' && data[end] != '\r') ++end;
    } else {
      const void* found = std::memchr(data + at, '\n', static_cast<std::size_t>(to - at));
      end = found ? static_cast<const char*>(found) - data : to;
    }
    const char* const line = data + at;
    const qsizetype length = end - at;
    if (length > 0 && StartsLikeDirective(line[0])) ++directive_like_lines_;

    if (length > 0 && line[0] == 'e' && StartsWith(line, length, "end comment")) {
      // Ends a block opened by this program's reading and one the parser may have seen too.
      in_block_ = false;
      maybe_open_block_ = false;
      read_whole_only_ = true;
    } else if (!in_block_) {
      switch (KindOf(line, length)) {
        case LineKind::RecordStart:
          run_open = false;
          end_piece(at);
          break;
        case LineKind::MaybeCommentBlock:
          maybe_open_block_ = true;
          read_whole_only_ = true;
          [[fallthrough]];
        case LineKind::Directive:
          if (run_open) {
            directive_runs_.back().second = at;
          } else {
            directive_runs_.emplace_back(at, at);
            run_open = true;
          }
          break;
        case LineKind::CommentBlock:
          in_block_ = true;
          read_whole_only_ = true;
          break;
        case LineKind::Other:
          break;
      }
    }

    if (end == to) break;
    ++line_breaks_;
    at = end + (data[end] == '\r' && end + 1 < to && data[end + 1] == '\n' ? 2 : 1);
  }
  end_piece(to);
}

FileDigest FileDigest::Spliced(const FileDigest& before, QByteArrayView before_bytes,
                               QByteArrayView after) {
  const std::optional<qsizetype> start = BodyStart(after);
  if (before.read_whole_only_ || before.ends_in_comment_block_ || !start ||
      before.body_start_ != start || before_bytes.size() != before.size_ ||
      BodyStart(before_bytes) != start || after.size() - *start >= kPiecesBelow) {
    return Of(after);
  }
  const QByteArrayView old_body = before_bytes.sliced(*start);
  const QByteArrayView new_body = after.sliced(*start);
  const char* const data = new_body.data();
  const qsizetype size = new_body.size();
  const std::vector<std::uint32_t>& sizes = before.piece_sizes_;
  const std::vector<std::uint64_t>& hashes = before.piece_hashes_;
  const std::size_t count = sizes.size();

  // The pieces the new text holds as they were at its start, then at its end (not reaching into
  // those), as far as their hashes tell: what SameBytes and SharedEnds go by too.
  std::size_t head = 0;
  qsizetype head_end = 0;
  std::size_t tail = count;
  qsizetype tail_size = 0;
  if (size >= kHashSideBySideFrom) {
    // Where each piece started: the hashing of a large text is shared out among threads.
    std::vector<qsizetype> starts(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) starts[i + 1] = starts[i] + sizes[i];
    head = FirstWhere(0, count, [&](std::size_t i) {
      return starts[i + 1] > size || Hash(data + starts[i], sizes[i]) != hashes[i];
    });
    head_end = starts[head];
    if (head == count && head_end == size) return before;
    // A piece kept at the end lies as far before the text's end as it did before the old end.
    const qsizetype total = starts[count];
    const auto fits = std::lower_bound(starts.begin() + static_cast<std::ptrdiff_t>(head),
                                       starts.begin() + static_cast<std::ptrdiff_t>(count),
                                       total - (size - head_end));
    const auto fit = static_cast<std::size_t>(fits - starts.begin());
    const std::optional<std::size_t> last_moved = LastWhere(fit, count, [&](std::size_t i) {
      return Hash(data + size - (total - starts[i]), sizes[i]) != hashes[i];
    });
    tail = last_moved ? *last_moved + 1 : fit;
    tail_size = total - starts[tail];
  } else {
    while (head < count && head_end + sizes[head] <= size &&
           Hash(data + head_end, sizes[head]) == hashes[head]) {
      head_end += sizes[head++];
    }
    if (head == count && head_end == size) return before;
    while (tail > head && tail_size + sizes[tail - 1] <= size - head_end &&
           Hash(data + size - tail_size - sizes[tail - 1], sizes[tail - 1]) == hashes[tail - 1]) {
      tail_size += sizes[--tail];
    }
  }

  // The part read again starts with the last piece kept at the start: its first line lies
  // before anything that changed, so it starts a record (or the file) in both texts and the
  // pieces before it are the same in both. It ends after the first piece kept at the end, after
  // a line break both texts share, where a record starts in both.
  const std::size_t first = head > 0 ? head - 1 : 0;
  const qsizetype from = head > 0 ? head_end - sizes[head - 1] : 0;
  std::size_t after_last = tail;
  qsizetype kept_size = tail_size;
  if (tail < count) kept_size -= sizes[after_last++];
  const qsizetype to_before = old_body.size() - kept_size;
  const qsizetype to_after = size - kept_size;
  // The old text of that part must be what the digest was made of.
  qsizetype at = from;
  for (std::size_t i = first; i < after_last; ++i) {
    if (at + sizes[i] > to_before || Hash(old_body.data() + at, sizes[i]) != hashes[i]) {
      return Of(after);
    }
    at += sizes[i];
  }
  if (at != to_before) return Of(after);
  const qsizetype shift = size - old_body.size();

  FileDigest old_part;
  old_part.ReadLines(old_body, from, to_before);
  FileDigest new_part;
  new_part.ReadLines(new_body, from, to_after);
  if (old_part.read_whole_only_ || new_part.read_whole_only_ || new_part.in_block_ ||
      new_part.maybe_open_block_) {
    return Of(after);
  }

  FileDigest digest;
  digest.size_ = after.size();
  digest.body_start_ = start;
  digest.line_breaks_ = before.line_breaks_ - old_part.line_breaks_ + new_part.line_breaks_;
  digest.directive_like_lines_ = before.directive_like_lines_ - old_part.directive_like_lines_ +
                                 new_part.directive_like_lines_;
  const auto kept_after = static_cast<std::ptrdiff_t>(after_last);
  const auto kept_before = static_cast<std::ptrdiff_t>(first);
  digest.piece_hashes_.reserve(count - after_last + first + new_part.piece_hashes_.size());
  digest.piece_hashes_.assign(before.piece_hashes_.begin(),
                              before.piece_hashes_.begin() + kept_before);
  digest.piece_hashes_.insert(digest.piece_hashes_.end(), new_part.piece_hashes_.begin(),
                              new_part.piece_hashes_.end());
  digest.piece_hashes_.insert(digest.piece_hashes_.end(), before.piece_hashes_.begin() + kept_after,
                              before.piece_hashes_.end());
  digest.piece_sizes_.reserve(digest.piece_hashes_.size());
  digest.piece_sizes_.assign(sizes.begin(), sizes.begin() + kept_before);
  digest.piece_sizes_.insert(digest.piece_sizes_.end(), new_part.piece_sizes_.begin(),
                             new_part.piece_sizes_.end());
  digest.piece_sizes_.insert(digest.piece_sizes_.end(), sizes.begin() + kept_after, sizes.end());
  // Runs of directive lines end before the next record starts, so each lies wholly before the
  // part read again, in it or after it.
  for (const auto& run : before.directive_runs_) {
    if (run.second < from) digest.directive_runs_.push_back(run);
  }
  digest.directive_runs_.insert(digest.directive_runs_.end(), new_part.directive_runs_.begin(),
                                new_part.directive_runs_.end());
  for (const auto& run : before.directive_runs_) {
    if (run.first >= to_before)
      digest.directive_runs_.emplace_back(run.first + shift, run.second + shift);
  }
  digest.hash_ = Hash(digest.piece_hashes_.data(),
                      static_cast<qsizetype>(digest.piece_hashes_.size() * sizeof(std::uint64_t)));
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
