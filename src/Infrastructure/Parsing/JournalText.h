#pragma once

// The journal text's small readers, shared by the parser's units: characters, dates, keywords,
// amounts' number forms and line ends. Internal to the parser.

#include <QByteArrayView>
#include <QChar>
#include <QDate>
#include <QStringView>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Domain/ValueObjects/AsciiCase.h"
#include "Domain/ValueObjects/Money.h"
#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel::journal_parsing {

inline bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
inline bool IsAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
// A regular-expression word character: letters, digits, marks and connector punctuation.
inline bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector;
}

// Index of the first character that is not white space at or after `from`; size when none.
inline qsizetype SkipSpace(QStringView text, qsizetype from) {
  while (from < text.size() && text[from].isSpace()) ++from;
  return from;
}

// A column separator inside a posting line: two spaces or a tab.
inline bool IsSeparatorAt(QStringView line, qsizetype i) {
  return line[i] == u'\t' || (line[i] == u' ' && i + 1 < line.size() && line[i + 1] == u' ');
}

inline qsizetype FindSeparator(QStringView line, qsizetype from) {
  for (qsizetype i = from; i < line.size(); ++i) {
    if (IsSeparatorAt(line, i)) return i;
  }
  return line.size();
}

inline bool IsDateSeparator(QChar c) { return c == u'-' || c == u'/' || c == u'.'; }

// The length of a date at the start of `text` as hledger writes one: four digits of year, then
// month and day of one or two digits each, separated by "-", "/" or "."; 0 when there is none.
inline qsizetype DateLength(QStringView text) {
  if (text.size() < 8) return 0;
  for (qsizetype i = 0; i < 4; ++i) {
    if (!IsAsciiDigit(text[i])) return 0;
  }
  qsizetype i = 4;
  for (int part = 0; part < 2; ++part) {
    if (i >= text.size() || !IsDateSeparator(text[i])) return 0;
    ++i;
    const qsizetype digits_start = i;
    while (i < text.size() && i - digits_start < 2 && IsAsciiDigit(text[i])) ++i;
    if (i == digits_start) return 0;
  }
  if (i < text.size() && IsAsciiDigit(text[i])) return 0;  // a third digit
  return i;
}

// Reads a whole date as DateLength finds one ("2024-03-05", "2024/3/5", "2010.1.1").
inline std::optional<QDate> ReadDate(QStringView text) {
  if (DateLength(text) != text.size()) return std::nullopt;
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (const QChar c : text) {
    if (IsDateSeparator(c)) {
      ++part;
    } else {
      parts[part] = parts[part] * 10 + (c.unicode() - u'0');
    }
  }
  const QDate date(parts[0], parts[1], parts[2]);
  if (!date.isValid()) return std::nullopt;
  return date;
}

// Where `needle` first occurs in `text`, found from the first `mark` (a character of the needle):
// most lines hold no such mark, and looking for one character is far cheaper than for a text.
inline qsizetype IndexOf(QStringView text, QStringView needle, QChar mark) {
  const qsizetype first = text.indexOf(mark);
  if (first < 0) return -1;
  return text.indexOf(needle, std::max<qsizetype>(0, first - needle.indexOf(mark)));
}

// Offset of `part` (a view into `whole`) from the start of `whole`.
inline qsizetype OffsetIn(QStringView whole, QStringView part) {
  return part.data() - whole.data();
}

// The header pattern's groups: date, optional secondary date, optional status mark, rest.
struct HeaderMatch {
  QStringView Date;
  QStringView SecondaryDate;
  QChar Mark;
  QStringView Rest;
};

inline std::optional<HeaderMatch> MatchHeader(QStringView line) {
  const qsizetype length = DateLength(line);
  if (length == 0) return std::nullopt;
  HeaderMatch match{line.first(length), {}, QChar(), {}};
  qsizetype i = length;
  // "2024-01-07=2024-01-09" or "=01-09" (the year of the first): hledger's secondary date.
  if (i < line.size() && line[i] == u'=') {
    qsizetype end = i + 1;
    while (end < line.size() && (IsAsciiDigit(line[end]) || IsDateSeparator(line[end]))) ++end;
    if (end > i + 1) {
      match.SecondaryDate = line.sliced(i + 1, end - i - 1);
      i = end;
    }
  }
  i = SkipSpace(line, i);
  if (i < line.size() && (line[i] == u'*' || line[i] == u'!')) {
    match.Mark = line[i];
    i = SkipSpace(line, i + 1);
  }
  match.Rest = line.sliced(i);
  return match;
}

// "<keyword><white space><more>", keyword ASCII case-insensitive; returns the index after the
// first white-space character, or -1.
inline qsizetype MatchKeyword(QStringView line, QStringView keyword) {
  if (line.size() <= keyword.size() || !StartsWithIgnoringAsciiCase(line, keyword) ||
      !line[keyword.size()].isSpace()) {
    return -1;
  }
  return keyword.size() + 1;
}

// Whether the number in `text` reads whole with `mark` as its decimal mark: one mark at most,
// and no group mark after it ("$-9.41,332" in the "." form reads only in part).
bool ReadsWholeWith(QStringView text, QChar mark);

// An amount, read in the number form its commodity's directive declared, if any. A text that
// reads only in part in that form reads as no amount, never as a different one.
std::optional<Money> ReadMoney(QStringView text, const JournalParser::DecimalMarks& marks);

// Whether the number of an amount text is "1,000": one comma followed by exactly three digits
// and no period, which hledger reads as a decimal comma and the program as thousands.
bool IsAmbiguousThousands(QStringView text);

// Which decimal mark the number in a commodity directive uses: its last "." or ",".
std::optional<QChar> DeclaredDecimalMark(QStringView text);

// Where the line starting at `pos` ends (its terminator, or `size`): at the first "\n" or "\r".
// `carriage_returns`: whether the text holds any "\r" at all (most files hold none).
inline qsizetype LineEnd(const char* data, qsizetype pos, qsizetype size, bool carriage_returns) {
  const void* newline = std::memchr(data + pos, '\n', static_cast<std::size_t>(size - pos));
  const qsizetype end = newline ? static_cast<const char*>(newline) - data : size;
  if (!carriage_returns) return end;
  const void* carriage = std::memchr(data + pos, '\r', static_cast<std::size_t>(end - pos));
  return carriage ? static_cast<const char*>(carriage) - data : end;
}

inline bool HasCarriageReturn(QByteArrayView text) {
  return std::memchr(text.data(), '\r', static_cast<std::size_t>(text.size())) != nullptr;
}

// Calls `line(from, end)` for each line of data[0, size) in order, until it returns false or a
// carriage return comes: `end` is where the line's "\n" is, or `size` for a last line without
// one. Returns where it stopped: `size`, or the start of the line that holds the carriage return
// (whose line ends are then looked for one line at a time), or of the line after the one whose
// call returned false. Looks at 64 bytes at a time: most lines are short, and a search call per
// line costs more than the line.
template <class Line>
qsizetype ForEachLineEndingInNewline(const char* data, qsizetype size, Line&& line) {
  qsizetype from = 0;
  qsizetype base = 0;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i carriage = _mm_set1_epi8('\r');
  for (; base + 64 <= size; base += 64) {
    std::uint64_t ends = 0;
    std::uint32_t returns = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + 16 * i));
      const auto found =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)));
      ends |= static_cast<std::uint64_t>(found) << (16 * i);
      returns |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, carriage)));
    }
    if (returns != 0) return from;
    for (; ends != 0; ends &= ends - 1) {
      const qsizetype end = base + std::countr_zero(ends);
      if (!line(from, end)) return end + 1;
      from = end + 1;
    }
  }
#endif
  if (std::memchr(data + base, '\r', static_cast<std::size_t>(size - base)) != nullptr) {
    return from;
  }
  // The rest (all of it without the block search): a search call per line.
  for (qsizetype at = base; at < size;) {
    const void* found = std::memchr(data + at, '\n', static_cast<std::size_t>(size - at));
    if (!found) break;
    const qsizetype end = static_cast<const char*>(found) - data;
    if (!line(from, end)) return end + 1;
    from = at = end + 1;
  }
  if (from < size) line(from, size);
  return size;
}

// The terminator's length at `end`, as LineEnd found it: "\r\n" counts as one line break.
inline qsizetype TerminatorAt(const char* data, qsizetype end, qsizetype size) {
  if (end >= size) return 0;
  return (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1;
}

}  // namespace quintavel::journal_parsing
