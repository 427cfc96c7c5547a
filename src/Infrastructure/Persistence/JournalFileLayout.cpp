#include "Infrastructure/Persistence/JournalFileLayout.h"

#include <algorithm>
#include <variant>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUINTAVEL_WIDE_SCAN 1
#endif

#include "Common/SideBySide.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool HasWideMark(QByteArrayView raw) {
  return raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF") ||
         raw.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4));
}

// Each line of `body` as the parser breaks them ("\r\n", "\r" or "\n"): where it starts, where
// its text ends and where the next line starts.
template <typename Visit>
void ForEachLine(QByteArrayView body, qsizetype end, Visit&& visit) {
  qsizetype pos = 0;
  while (pos < end) {
    qsizetype text_end = pos;
    while (text_end < end && body[text_end] != '\n' && body[text_end] != '\r') ++text_end;
    qsizetype next = text_end;
    if (next < end) {
      next += (body[next] == '\r' && next + 1 < end && body[next + 1] == '\n') ? 2 : 1;
    }
    if (!visit(body.sliced(pos, text_end - pos), pos, next)) return;
    pos = next;
  }
}

// Whether a line that starts with this byte may declare a decimal mark or open or close a
// comment block ("c" or "C", "e").
bool MayMatterForMarks(char c) { return (c | 0x20) == 'c' || c == 'e'; }

#ifdef QUINTAVEL_WIDE_SCAN
// NextLineForMarks' search 32 bytes at a time, for processors with AVX2: from `at` (at least 1)
// up to the first match, or to where fewer than 32 bytes are left. The caller goes on from the
// position returned, which it reads again.
__attribute__((target("avx2"))) qsizetype SkipToLineForMarksWide(const char* data, qsizetype at,
                                                                 qsizetype end) {
  const __m256i lower = _mm256_set1_epi8(0x20);
  const __m256i c = _mm256_set1_epi8('c');
  const __m256i e = _mm256_set1_epi8('e');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  for (; at + 32 <= end; at += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at - 1));
    const __m256i first = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(bytes, lower), c),
                                          _mm256_cmpeq_epi8(bytes, e));
    const __m256i starts =
        _mm256_or_si256(_mm256_cmpeq_epi8(before, lf), _mm256_cmpeq_epi8(before, cr));
    const int mask = _mm256_movemask_epi8(_mm256_and_si256(first, starts));
    if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return at;
}

bool HasWideScan() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The first line start at or after `from` (and before `end`) whose first byte MayMatterForMarks;
// `end` when there is none. A line starts after "\n" or "\r" (after "\r\n" the "\n" itself
// cannot match). Thirty-two or sixteen bytes at a time where the processor has AVX2 or SSE2:
// most lines of a journal start with a digit or a space.
qsizetype NextLineForMarks(const char* data, qsizetype from, qsizetype end) {
  if (from == 0) {
    if (end > 0 && MayMatterForMarks(data[0])) return 0;
    from = 1;
  }
  qsizetype at = from;
#ifdef QUINTAVEL_WIDE_SCAN
  if (HasWideScan()) at = SkipToLineForMarksWide(data, at, end);
#endif
#ifdef __SSE2__
  const __m128i lower = _mm_set1_epi8(0x20);
  const __m128i c = _mm_set1_epi8('c');
  const __m128i e = _mm_set1_epi8('e');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; at + 16 <= end; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - 1));
    const __m128i first =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, lower), c), _mm_cmpeq_epi8(bytes, e));
    const __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(before, cr));
    const int mask = _mm_movemask_epi8(_mm_and_si128(first, starts));
    if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; at < end; ++at) {
    if (MayMatterForMarks(data[at]) && (data[at - 1] == '\n' || data[at - 1] == '\r')) return at;
  }
  return end;
}

// Every line start before `end` that NextLineForMarks finds, in order. A long text is searched
// in stretches side by side.
std::vector<qsizetype> LinesForMarks(const char* data, qsizetype end) {
  const auto search = [data](qsizetype from, qsizetype to, std::vector<qsizetype>& into) {
    for (qsizetype at = NextLineForMarks(data, from, to); at < to;
         at = NextLineForMarks(data, at + 1, to)) {
      into.push_back(at);
    }
  };
  std::vector<qsizetype> lines;
  constexpr qsizetype kSideBySideFrom = qsizetype{4} << 20;
  if (end < kSideBySideFrom) {
    search(0, end, lines);
    return lines;
  }
  constexpr qsizetype kFewestBytesPerStretch = qsizetype{1} << 20;
  const std::vector<ByteStretch> stretches = StretchesOf(end, kFewestBytesPerStretch);
  std::vector<std::vector<qsizetype>> found(stretches.size());
  RunOverStretches(stretches, [&](std::size_t k, const ByteStretch& stretch) {
    search(stretch.From, stretch.To, found[k]);
  });
  for (const std::vector<qsizetype>& part : found)
    lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool IsBlankOrIndented(QByteArrayView line) {
  if (line.isEmpty() || line[0] == ' ' || line[0] == '\t') return true;
  return std::all_of(line.begin(), line.end(), IsSpaceByte);
}

// "comment" alone on its line opens a comment block, as the parser reads it.
bool OpensCommentBlock(QByteArrayView line) { return line.trimmed() == "comment"; }
bool ClosesCommentBlock(QByteArrayView line) { return line.startsWith("end comment"); }

bool StartsWithKeyword(QByteArrayView line, QByteArrayView keyword) {
  if (line.size() <= keyword.size() || !IsSpaceByte(line[keyword.size()])) return false;
  for (qsizetype i = 0; i < keyword.size(); ++i) {
    if ((line[i] | 0x20) != keyword[i]) return false;
  }
  return true;
}

}  // namespace

namespace {

// Whether the records of each stretch of `pieces` (runs of record pieces), leaving out the
// piece that starts at `apart` and those from `from_on`, are in date order.
bool StretchesInOrder(const std::vector<JournalFileLayout::Piece>& pieces, qsizetype apart,
                      qsizetype from_on) {
  using Kind = JournalFileLayout::Piece::Kind;
  QDate last;
  for (const JournalFileLayout::Piece& piece : pieces) {
    if (piece.From >= from_on) break;
    if (piece.What != Kind::Record) {
      if (piece.What == Kind::Fixed) last = QDate();
      continue;
    }
    if (piece.From == apart) continue;
    if (last.isValid() && piece.Date < last) return false;
    last = piece.Date;
  }
  return true;
}

// The raw bytes laid out as `pieces` in their order, with one line break at the end.
QByteArray Joined(const QByteArray& raw, QByteArrayView body,
                  const std::vector<JournalFileLayout::Piece>& pieces) {
  const qsizetype mark = body.data() - raw.constData();
  const QByteArray ending = FirstLineEnding(body);
  QByteArray joined = raw.first(mark);
  joined.reserve(raw.size() + ending.size());
  for (const JournalFileLayout::Piece& piece : pieces) {
    if (!joined.endsWith('\n') && !joined.endsWith('\r') && joined.size() > mark) {
      joined += ending;
    }
    joined += body.sliced(piece.From, piece.To - piece.From);
  }
  qsizetype end = joined.size();
  while (end > mark && (joined[end - 1] == '\n' || joined[end - 1] == '\r' ||
                        joined[end - 1] == ' ' || joined[end - 1] == '\t')) {
    --end;
  }
  joined.truncate(end);
  joined += ending;
  return joined;
}

}  // namespace

std::optional<QByteArrayView> JournalFileLayout::Body(const QByteArray& raw) {
  if (HasWideMark(raw)) return std::nullopt;
  return QByteArrayView(raw).sliced(raw.startsWith(kUtf8Mark) ? 3 : 0);
}

std::vector<JournalFileLayout::Piece> JournalFileLayout::Pieces(QByteArrayView body) {
  std::vector<Piece> pieces;
  bool in_comment_block = false;
  const auto open = [&pieces](Piece::Kind kind, QDate date, qsizetype from) {
    pieces.push_back(Piece{kind, date, from, from});
  };
  ForEachLine(body, body.size(), [&](QByteArrayView line, qsizetype from, qsizetype next) {
    if (in_comment_block) {
      if (ClosesCommentBlock(line)) in_comment_block = false;
    } else if (IsBlankOrIndented(line)) {
      // Postings, indented comments and blank lines belong to the entry above.
    } else if (line[0] == ';' || line[0] == '#' || line[0] == '*') {
      // A comment line at the left margin stays with the entry above it.
    } else if (OpensCommentBlock(line)) {
      in_comment_block = true;
      open(Piece::Kind::Fixed, QDate(), from);
    } else if (line[0] >= '0' && line[0] <= '9') {
      // A header whose date the parser cannot read opens no record; it stays with the entry
      // above, as the parser skips it.
      const std::optional<QDate> date = JournalParser::HeaderDate(QString::fromUtf8(line));
      if (date) open(Piece::Kind::Record, *date, from);
    } else {
      open(Piece::Kind::Fixed, QDate(), from);
    }
    if (pieces.empty()) open(Piece::Kind::Lead, QDate(), from);
    pieces.back().To = next;
    return true;
  });
  return pieces;
}

std::optional<QByteArray> JournalFileLayout::SortedByDate(const QByteArray& raw) {
  const std::optional<QByteArrayView> body = Body(raw);
  if (!body) return std::nullopt;
  std::vector<Piece> pieces = Pieces(*body);

  const auto by_date = [](const Piece& left, const Piece& right) { return left.Date < right.Date; };
  const auto is_record = [](const Piece& piece) { return piece.What == Piece::Kind::Record; };
  bool changed = false;
  for (auto run = pieces.begin(); run != pieces.end();) {
    run = std::find_if(run, pieces.end(), is_record);
    const auto run_end = std::find_if_not(run, pieces.end(), is_record);
    if (std::adjacent_find(run, run_end, [&](const Piece& before, const Piece& after) {
          return by_date(after, before);
        }) != run_end) {
      std::stable_sort(run, run_end, by_date);
      changed = true;
    }
    run = run_end;
  }
  if (!changed) return std::nullopt;
  return Joined(raw, *body, pieces);
}

std::optional<QByteArray> JournalFileLayout::PlacedByDate(const QByteArray& raw,
                                                          qsizetype new_from) {
  const std::optional<QByteArrayView> body = Body(raw);
  if (!body) return std::nullopt;
  std::vector<Piece> pieces = Pieces(*body);
  // Kept in date order before: kept in date order now.
  if (StretchesInOrder(pieces, -1, new_from)) return SortedByDate(raw);
  bool moved = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].From < new_from || pieces[i].What != Piece::Kind::Record) continue;
    // Back through its stretch to the last record of its day or earlier.
    std::size_t at = i;
    std::size_t stretch_start = i;
    while (stretch_start > 0 && pieces[stretch_start - 1].What == Piece::Kind::Record) {
      --stretch_start;
    }
    std::size_t k = i;
    while (k > stretch_start && pieces[k - 1].Date > pieces[i].Date) --k;
    at = k;
    if (at == i) continue;
    const Piece piece = pieces[i];
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at), piece);
    moved = true;
  }
  if (!moved) return std::nullopt;
  return Joined(raw, *body, pieces);
}

bool JournalFileLayout::InDateOrderApartFrom(const QByteArray& raw, qsizetype apart) {
  const std::optional<QByteArrayView> body = Body(raw);
  if (!body) return true;
  return StretchesInOrder(Pieces(*body), apart, body->size() + 1);
}

std::optional<int> JournalFileLayout::UnclosedCommentBlockLine(QByteArrayView body) {
  std::optional<int> open_at;
  int line_number = 0;
  ForEachLine(body, body.size(), [&](QByteArrayView line, qsizetype, qsizetype) {
    ++line_number;
    if (open_at) {
      if (ClosesCommentBlock(line)) open_at.reset();
    } else if (!line.isEmpty() && (line[0] == 'c' || line[0] == 'C') && OpensCommentBlock(line)) {
      open_at = line_number;
    }
    return true;
  });
  return open_at;
}

JournalParser::DecimalMarks JournalFileLayout::DecimalMarksBefore(
    QByteArrayView body, qsizetype end, const JournalParser::DecimalMarks& start, qsizetype from) {
  JournalParser::DecimalMarks marks = start;
  bool in_comment_block = false;
  end = std::clamp<qsizetype>(end, 0, body.size());
  // Every other line leaves the answer as it is: only these are looked at.
  const char* const data = body.data();
  for (const qsizetype at : LinesForMarks(data + from, end - from)) {
    const qsizetype line_start = from + at;
    qsizetype text_end = line_start;
    while (text_end < end && data[text_end] != '\n' && data[text_end] != '\r') ++text_end;
    const QByteArrayView line = body.sliced(line_start, text_end - line_start);
    if (in_comment_block) {
      if (ClosesCommentBlock(line)) in_comment_block = false;
      continue;
    }
    if (line[0] != 'c' && line[0] != 'C') continue;
    if (OpensCommentBlock(line)) {
      in_comment_block = true;
    } else if (StartsWithKeyword(line, "commodity")) {
      const auto take = [&marks](ParseResult&& result) {
        if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
          if (commodity->DecimalMark) marks.insert(commodity->Commodity, *commodity->DecimalMark);
        }
        return true;
      };
      JournalParser::ParseRegion(body,
                                 JournalParser::Region{line_start, line_start + line.size(), 0},
                                 QString(), marks, take);
    }
  }
  return marks;
}

}  // namespace quintavel
