#include "Infrastructure/Parsing/JournalParser.h"

#include <QFuture>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Common/MemoryTuning.h"
#include "Common/Sha256.h"
#include "Domain/ValueObjects/AsciiCase.h"
#include "Infrastructure/Parsing/ParseInterner.h"
#include "Infrastructure/Parsing/RecordComment.h"

namespace quintavel {

namespace {

constexpr int kDefaultColumn = SourceLocation::kDefaultAmountColumn;

bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
bool IsAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
// A regular-expression word character: letters, digits, marks and connector punctuation.
bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector;
}

// Index of the first character that is not white space at or after `from`; size when none.
qsizetype SkipSpace(QStringView text, qsizetype from) {
  while (from < text.size() && text[from].isSpace()) ++from;
  return from;
}

// A column separator inside a posting line: two spaces or a tab.
bool IsSeparatorAt(QStringView line, qsizetype i) {
  return line[i] == u'\t' || (line[i] == u' ' && i + 1 < line.size() && line[i + 1] == u' ');
}

qsizetype FindSeparator(QStringView line, qsizetype from) {
  for (qsizetype i = from; i < line.size(); ++i) {
    if (IsSeparatorAt(line, i)) return i;
  }
  return line.size();
}

bool IsDateSeparator(QChar c) { return c == u'-' || c == u'/' || c == u'.'; }

// The length of a date at the start of `text` as hledger writes one: four digits of year, then
// month and day of one or two digits each, separated by "-", "/" or "."; 0 when there is none.
qsizetype DateLength(QStringView text) {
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
std::optional<QDate> ReadDate(QStringView text) {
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
qsizetype IndexOf(QStringView text, QStringView needle, QChar mark) {
  const qsizetype first = text.indexOf(mark);
  if (first < 0) return -1;
  return text.indexOf(needle, std::max<qsizetype>(0, first - needle.indexOf(mark)));
}

// Whether the number in `text` reads whole with `mark` as its decimal mark: one mark at most,
// and no group mark after it ("$-9.41,332" in the "." form reads only in part).
bool ReadsWholeWith(QStringView text, QChar mark) {
  qsizetype i = 0;
  while (i < text.size() && !IsAsciiDigit(text[i])) ++i;
  const QChar group = mark == u'.' ? QChar(u',') : QChar(u'.');
  bool after_point = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == mark) {
      if (after_point) return false;
      after_point = true;
    } else if (c == group) {
      if (after_point) return false;
    } else if (!IsAsciiDigit(c)) {
      break;
    }
  }
  return true;
}

// An amount, read in the number form its commodity's directive declared, if any. A text that
// reads only in part in that form reads as no amount, never as a different one.
std::optional<Money> ReadMoney(QStringView text, const JournalParser::DecimalMarks& marks) {
  std::optional<Money> money = Money::TryParse(text);
  if (marks.isEmpty()) return money;
  if (money) {
    const auto mark = marks.constFind(money->Commodity.Symbol);
    if (mark == marks.cend()) return money;
    if (!ReadsWholeWith(text, *mark)) return std::nullopt;
    return Money::TryParse(text, *mark);
  }
  // Unreadable in the default form ("1.234.567,89 EUR"): try the declared forms.
  for (const QChar mark : {QChar(u','), QChar(u'.')}) {
    std::optional<Money> declared = Money::TryParse(text, mark);
    if (!declared) continue;
    const auto found = marks.constFind(declared->Commodity.Symbol);
    if (found != marks.cend() && *found == mark) {
      if (!ReadsWholeWith(text, mark)) return std::nullopt;
      return declared;
    }
  }
  return std::nullopt;
}

// Offset of `part` (a view into `whole`) from the start of `whole`.
qsizetype OffsetIn(QStringView whole, QStringView part) { return part.data() - whole.data(); }

// "yyyy-MM-dd" for the four-digit years a journal header holds (QDate::toString is slower).
void AppendIsoDate(QString& text, const QDate& date) {
  // One conversion from the day number for all three parts.
  int year = 0;
  int month = 0;
  int day = 0;
  date.getDate(&year, &month, &day);
  if (year < 1 || year > 9999) {
    text += date.toString(Qt::ISODate);
    return;
  }
  const auto digit = [](int value) { return QChar(u'0' + value % 10); };
  const QChar digits[] = {digit(year / 1000),
                          digit(year / 100),
                          digit(year / 10),
                          digit(year),
                          u'-',
                          digit(month / 10),
                          digit(month),
                          u'-',
                          digit(day / 10),
                          digit(day)};
  text.append(digits, 10);
}

void AppendKeyQuantity(QString& key, const Decimal& quantity) {
  quantity.Round(8, MidpointRounding::AwayFromZero).Normalize().AppendTo(key);
}

// The header pattern's groups: date, optional status mark, rest.
struct HeaderMatch {
  QStringView Date;
  QChar Mark;
  QStringView Rest;
};

std::optional<HeaderMatch> MatchHeader(QStringView line) {
  const qsizetype length = DateLength(line);
  if (length == 0) return std::nullopt;
  HeaderMatch match{line.first(length), QChar(), {}};
  qsizetype i = SkipSpace(line, length);
  if (i < line.size() && (line[i] == u'*' || line[i] == u'!')) {
    match.Mark = line[i];
    i = SkipSpace(line, i + 1);
  }
  match.Rest = line.sliced(i);
  return match;
}

// "<keyword><white space><more>", keyword ASCII case-insensitive; returns the index after the
// first white-space character, or -1.
qsizetype MatchKeyword(QStringView line, QStringView keyword) {
  if (line.size() <= keyword.size() || !StartsWithIgnoringAsciiCase(line, keyword) ||
      !line[keyword.size()].isSpace()) {
    return -1;
  }
  return keyword.size() + 1;
}

// Whether the number of an amount text is "1,000": one comma followed by exactly three digits
// and no period, which hledger reads as a decimal comma and the program as thousands.
bool IsAmbiguousThousands(QStringView text) {
  qsizetype start = 0;
  while (start < text.size() && !IsAsciiDigit(text[start])) {
    if (text[start] == u'@' || text[start] == u'{' || text[start] == u'=') return false;
    ++start;
  }
  qsizetype end = start;
  while (end < text.size() && (IsAsciiDigit(text[end]) || text[end] == u',' || text[end] == u'.')) {
    ++end;
  }
  const QStringView number = text.sliced(start, end - start);
  const qsizetype comma = number.indexOf(u',');
  return comma > 0 && number.count(u',') == 1 && !number.contains(u'.') &&
         number.size() - comma - 1 == 3;
}

// Which decimal mark the number in a commodity directive uses: its last "." or ",".
std::optional<QChar> DeclaredDecimalMark(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && !IsAsciiDigit(text[i])) ++i;
  std::optional<QChar> mark;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'.' || c == u',') {
      mark = c;
    } else if (!IsAsciiDigit(c)) {
      break;
    }
  }
  return mark;
}

// Where the line starting at `pos` ends (its terminator, or `size`): at the first "\n" or "\r".
// `carriage_returns`: whether the text holds any "\r" at all (most files hold none).
qsizetype LineEnd(const char* data, qsizetype pos, qsizetype size, bool carriage_returns) {
  const void* newline = std::memchr(data + pos, '\n', static_cast<std::size_t>(size - pos));
  const qsizetype end = newline ? static_cast<const char*>(newline) - data : size;
  if (!carriage_returns) return end;
  const void* carriage = std::memchr(data + pos, '\r', static_cast<std::size_t>(end - pos));
  return carriage ? static_cast<const char*>(carriage) - data : end;
}

bool HasCarriageReturn(QByteArrayView text) {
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
qsizetype TerminatorAt(const char* data, qsizetype end, qsizetype size) {
  if (end >= size) return 0;
  return (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1;
}

// Numbers look-alike records: the first record with a content key keeps the key's own id, the
// n-th after it the id of the key with its occurrence. Records come in with the first id of
// their key. An open-addressing table of the ids seen, which are uniformly spread hash bytes, at
// most four fifths full; each slot keeps 96 of the id's 128 bits, so a table for every record of
// a large file stays small, and ids seen more than once are counted apart.
class OccurrenceCounter {
 public:
  OccurrenceCounter() { Reserve(0); }

  // Room for at least `count` ids.
  void Reserve(std::size_t count) {
    std::size_t size = 64;
    while (size * 4 < (count + 1) * 5) size *= 2;
    if (size <= size_) return;
    // Zeroed memory, fresh from the system when the table is large, so it is not written here:
    // its pages are mapped in on another thread while the parts are read.
    Table old(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
    if (!old) throw std::bad_alloc();
    std::swap(old, slots_);
    const std::size_t old_size = std::exchange(size_, size);
    PrefaultAsync(slots_.get(), slots_.get() + size_);
    for (std::size_t i = 0; i < old_size; ++i) {
      if (!old[i].IsEmpty()) Find(old[i]) = old[i];
    }
  }

  void Number(Record& record) {
    if ((used_ + 1) * 5 > size_ * 4) Reserve(size_);
    const Slot key = SlotOf(record.Id);
    Slot& slot = Find(key);
    if (slot.IsEmpty()) {
      slot = key;
      ++used_;
      return;
    }
    int& seen = repeated_.try_emplace(record.Id, 1).first->second;
    record.Id = RecordId::FromContent(JournalParser::WrittenContentKey(record), seen);
    ++seen;
  }

  // Asks early for the slot an id is looked for in: the ids are spread over a table of many
  // megabytes, so each look-up otherwise waits on memory while the records go on one by one.
  void Prefetch(const RecordId& id) const noexcept {
    if (size_ == 0) return;
    __builtin_prefetch(&slots_[HashOf(SlotOf(id)) & (size_ - 1)], 1);
  }

 private:
  struct Slot {
    std::uint32_t Bits[3] = {};
    bool IsEmpty() const noexcept { return (Bits[0] | Bits[1] | Bits[2]) == 0; }
    bool operator==(const Slot&) const = default;
  };

  static Slot SlotOf(const RecordId& id) {
    Slot slot;
    std::memcpy(slot.Bits, id.Bytes().data(), sizeof slot.Bits);
    // The one id that would read as an empty slot takes a neighbour's place.
    if (slot.IsEmpty()) slot.Bits[0] = 1;
    return slot;
  }

  // The slot's last bytes, beyond those it keeps, place it.
  static std::size_t HashOf(const Slot& slot) {
    return (std::size_t{slot.Bits[1]} << 32) ^ slot.Bits[2];
  }

  Slot& Find(const Slot& key) {
    const std::size_t mask = size_ - 1;
    for (std::size_t at = HashOf(key) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.IsEmpty() || slot == key) return slot;
    }
  }

  struct GiveBack {
    void operator()(Slot* table) const noexcept { std::free(table); }
  };
  using Table = std::unique_ptr<Slot[], GiveBack>;
  Table slots_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  // Times seen so far, for the ids seen more than once.
  std::unordered_map<RecordId, int> repeated_;
};

// The state of one Parse call.
class FileParser {
 public:
  FileParser(const QString& file, const JournalParser::Sink& sink,
             JournalParser::Options options = {})
      : file_(file),
        sink_(sink),
        decoder_(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless),
        options_(options) {}

  void Run(QByteArrayView bytes, JournalParser::DecimalMarks marks = {}) {
    RunRange(bytes, 0, bytes.size(), 0, std::move(marks));
  }

  // Reads the lines of body[from, to) as they read inside the whole body: `from` starts a line,
  // `lines_before` lines precede it and `marks` are the decimal marks declared before it.
  void RunRange(QByteArrayView bytes, qsizetype from, qsizetype to, int lines_before,
                JournalParser::DecimalMarks marks) {
    body_ = bytes;
    marks_ = std::move(marks);
    line_number_ = lines_before;
    offset_ = from;
    const char* const data = bytes.data();
    const char* const range = data + from;
    const qsizetype size = to - from;
    qsizetype pos =
        from + ForEachLineEndingInNewline(range, size, [&](qsizetype at, qsizetype end) {
          ++line_number_;
          HandleLine(QByteArrayView(range + at, end - at));
          offset_ += end - at + (end < size ? 1 : 0);
          return !stopped_;
        });
    // From the first carriage return on, lines also end at "\r\n" and at a lone "\r".
    while (pos < to && !stopped_) {
      const qsizetype end = LineEnd(data, pos, to, true);
      const qsizetype terminator = TerminatorAt(data, end, to);
      ++line_number_;
      HandleLine(QByteArrayView(data + pos, end - pos));
      offset_ += end - pos + terminator;
      pos = end + terminator;
    }
    if (!stopped_) EndTransaction(false);
    if (!waiting_.empty()) HandOnWaiting();
  }

  bool InCommentBlock() const { return in_comment_block_; }

  // Where the body can be cut into parts that read alone as they read inside the whole: at
  // transaction headers, outside comment blocks, at least `part_bytes` apart. Each cut comes
  // with what the lines before it leave for the lines after: their count and the decimal marks
  // declared. The first part starts at 0.
  struct Cut {
    qsizetype From = 0;
    int LinesBefore = 0;
    JournalParser::DecimalMarks Marks;
  };
  // Each cut after the first goes to `take` as soon as it is found, so the parts before it can
  // be read while the rest is looked through. The parts shrink toward the end of the body, so
  // the threads run out of work at about the same time. Counts the lines that start with a
  // digit into `headers`.
  void FindCuts(QByteArrayView body, qsizetype part_bytes, std::size_t& headers,
                const JournalParser::DecimalMarks& start, const std::function<void(Cut)>& take) {
    marks_ = start;
    const char* const data = body.data();
    const qsizetype size = body.size();
    const auto next_after = [&](qsizetype pos) {
      return pos + (size - pos > 8 * part_bytes ? part_bytes : part_bytes / 4);
    };
    qsizetype next_cut = next_after(0);
    int lines = 0;
    const auto look_at = [&](qsizetype pos, qsizetype end) {
      const QByteArrayView line(data + pos, end - pos);
      if (!line.isEmpty() && line[0] >= '0' && line[0] <= '9') {
        ++headers;
        if (pos >= next_cut && !in_comment_block_) {
          take(Cut{pos, lines, marks_});
          next_cut = next_after(pos);
        }
      }
      // Only comment blocks and commodity directives change how later lines read.
      if (in_comment_block_) {
        if (line.startsWith("end comment")) in_comment_block_ = false;
      } else if (!line.isEmpty() && (line[0] == 'c' || line[0] == 'C')) {
        stopped_ = true;  // nothing is reported while looking
        const QStringView text = Decode(line);
        if (text.trimmed() == u"comment") {
          in_comment_block_ = true;
        } else {
          ReadCommodity(text);
        }
      }
      ++lines;
      return true;
    };
    // From the first carriage return on, lines also end at "\r\n" and at a lone "\r".
    for (qsizetype pos = ForEachLineEndingInNewline(data, size, look_at); pos < size;) {
      const qsizetype end = LineEnd(data, pos, size, true);
      look_at(pos, end);
      pos = end + TerminatorAt(data, end, size);
    }
  }

 private:
  void Emit(ParseResult&& result) {
    // Records read before this result go first: the results keep the order of the text.
    if (!waiting_.empty()) HandOnWaiting();
    if (!stopped_ && !sink_(std::move(result))) stopped_ = true;
  }

  // A record waits for its id until a few more are read: their digests are then computed side
  // by side (Sha256::OfEach), several times faster on a processor without SHA instructions.
  // The content key of the open record, as written (before amounts are inferred), goes after
  // those of the waiting records; EmitRecord then adds the record.
  void AddWaitingKey() {
    key_.truncate(0);
    JournalParser::AppendContentKey(key_, current_, postings_);
    const std::size_t from = waiting_keys_.size();
    waiting_keys_.resize(from + static_cast<std::size_t>(encoder_.requiredSpace(key_.size())));
    char* const end = encoder_.appendToBuffer(waiting_keys_.data() + from, key_);
    waiting_keys_.resize(static_cast<std::size_t>(end - waiting_keys_.data()));
    waiting_key_ends_.push_back(waiting_keys_.size());
  }

  void EmitRecord(Record&& record) {
    waiting_.push_back(std::move(record));
    if (waiting_.size() == kWaitingRecords) HandOnWaiting();
  }

  void HandOnWaiting() {
    QByteArrayView keys[kWaitingRecords];
    std::size_t from = 0;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
      keys[i] = QByteArrayView(waiting_keys_.data() + from,
                               static_cast<qsizetype>(waiting_key_ends_[i] - from));
      from = waiting_key_ends_[i];
    }
    Sha256::Digest digests[kWaitingRecords];
    Sha256::OfEach(keys, waiting_.size(), digests);
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
      // The id of the content's first occurrence: look-alikes are numbered as the records reach
      // the caller, in the order of the text (OccurrenceCounter).
      waiting_[i].Id =
          RecordId::FromDigest(QByteArrayView(reinterpret_cast<const char*>(digests[i].data()),
                                              static_cast<qsizetype>(digests[i].size())));
      if (!stopped_ && !sink_(RecordParseResult{std::move(waiting_[i])})) stopped_ = true;
    }
    waiting_.clear();
    waiting_keys_.clear();
    waiting_key_ends_.clear();
  }

  QStringView Decode(QByteArrayView bytes) {
    const qsizetype needed = decoder_.requiredSpace(bytes.size());
    if (buffer_.size() < needed) buffer_.resize(std::max<qsizetype>(needed, 256));
    QChar* const begin = buffer_.data();
    QChar* const end = decoder_.appendToBuffer(begin, bytes);
    return QStringView(begin, end - begin);
  }

  void HandleLine(QByteArrayView bytes) {
    if (in_comment_block_) {
      // Everything up to "end comment" is comment text, dated lines included.
      if (bytes.startsWith("end comment")) in_comment_block_ = false;
      return;
    }
    qsizetype first = 0;
    while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t' ||
                                    bytes[first] == '\v' || bytes[first] == '\f')) {
      ++first;
    }
    if (first == bytes.size()) return EndTransaction(true);
    const QStringView line = Decode(bytes);
    const qsizetype start = SkipSpace(line, 0);
    if (start == line.size()) return EndTransaction(true);

    // A line at the left margin always ends a transaction, so a record's text is its header and
    // the indented lines right after it: the same block an in-place rewrite replaces.
    const bool indented = bytes[0] == ' ' || bytes[0] == '\t';
    if (!indented) EndTransaction(false);

    if (line[start] == u';') {
      if (open_) return AddCommentLine(line);
      Emit(CommentParseResult{line.sliced(start + 1).trimmed().toString(), line_number_});
      return;
    }
    if (indented) {
      if (open_) AddPosting(line);
      return;
    }
    switch (line[0].unicode()) {
      case u'~':
        return Skip(QStringLiteral("Periodic transaction not read"), line);
      case u'=':
        return Skip(QStringLiteral("Automated transaction not read"), line);
      case u'Y':
      case u'D':
        if (line.size() > 1 && line[1].isSpace()) {
          return Skip(QStringLiteral("Directive not read"), line);
        }
        return;
      case u'y':
      case u'd':
        if (MatchKeyword(line, u"year") > 0 || MatchKeyword(line, u"decimal-mark") > 0) {
          return Skip(QStringLiteral("Directive not read"), line);
        }
        return;
      case u'0':
      case u'1':
      case u'2':
      case u'3':
      case u'4':
      case u'5':
      case u'6':
      case u'7':
      case u'8':
      case u'9':
        return StartTransaction(line);
      case u'i':
      case u'I':
        return ReadInclude(line);
      case u'a':
      case u'A':
        // Aliases and "apply account" rename the accounts of the lines after them.
        if (MatchKeyword(line, u"alias") > 0 || MatchKeyword(line, u"apply") > 0) {
          return Skip(QStringLiteral("Directive not read"), line);
        }
        return ReadAccount(line);
      case u'P':
        return ReadPrice(line);
      case u'c':
      case u'C':
        if (line.trimmed() == u"comment") {
          in_comment_block_ = true;
          return;
        }
        return ReadCommodity(line);
      default:
        return;
    }
  }

  void Skip(QString reason, QStringView line) {
    Emit(SkippedParseResult{std::move(reason), file_, line_number_, line.toString()});
  }

  void StartTransaction(QStringView line) {
    const std::optional<HeaderMatch> match = MatchHeader(line);
    const std::optional<QDate> date = match ? ReadDate(match->Date) : std::nullopt;
    if (!date) {
      // Its postings are skipped too: no transaction is open.
      return Skip(QStringLiteral("Date not read"), line);
    }

    Record record;
    record.Date = *date;
    record.Status = match->Mark == u'*'   ? ClearedStatus::Cleared
                    : match->Mark == u'!' ? ClearedStatus::Pending
                                          : ClearedStatus::Uncleared;
    const QStringView rest = match->Rest.trimmed();
    const qsizetype comment_at = IndexOf(rest, u"  ;", u';');
    const QStringView head = comment_at >= 0 ? rest.first(comment_at).trimmed() : rest;
    const qsizetype bar = IndexOf(head, u" | ", u'|');
    // "Shop |" with nothing after the bar is payee "Shop" and no memo, as hledger reads it.
    const bool empty_memo = bar < 0 && head.endsWith(u" |");
    // "| only memo" is no payee and the memo "only memo", as hledger reads it.
    const bool memo_only = bar < 0 && !empty_memo && head.startsWith(u"| ");
    record.Payee = interner_.Text(bar >= 0     ? head.first(bar).trimmed()
                                  : empty_memo ? head.first(head.size() - 2).trimmed()
                                  : memo_only  ? QStringView(u"")
                                               : head);
    // Memo, comment, tags and attachments all come from the text after the payee.
    if (memo_only) {
      record.Details = HeaderDetails(true, rest.sliced(2));
    } else if (bar >= 0) {
      record.Details = HeaderDetails(true, rest.sliced(bar + 3));
    } else if (comment_at >= 0) {
      record.Details = HeaderDetails(false, rest.sliced(comment_at + 3));
    } else {
      record.Details = no_memo_details_;
    }
    current_ = std::move(record);
    open_ = true;
    start_offset_ = offset_;
    start_line_ = line_number_;
    amount_column_ = kDefaultColumn;
  }

  // The block of a record whose header goes on after the payee with `tail`: the memo and any
  // comment when `memo` (the text after " | "), else the comment alone (the text after "  ;").
  // Such tails repeat from record to record ("salary", "category:food"), so the records of one
  // part with the same tail share one block, its texts and its lists; a record changed later
  // gets a copy of its own.
  RecordDetails HeaderDetails(bool memo, QStringView tail) {
    tail_key_.truncate(0);
    tail_key_ += memo ? u'|' : u';';
    tail_key_ += tail;
    if (const auto found = header_tails_.find(View(tail_key_)); found != header_tails_.end()) {
      return found->second;
    }
    Record record;
    QStringView comment = tail;
    if (memo) {
      const qsizetype comment_at = IndexOf(tail, u"  ;", u';');
      record.SetMemo((comment_at >= 0 ? tail.first(comment_at) : tail).trimmed().toString());
      comment = comment_at >= 0 ? tail.sliced(comment_at + 3) : QStringView();
    } else {
      record.Details = no_memo_details_;
    }
    if (!comment.isNull()) {
      RecordComment::Parsed parsed = RecordComment::Parse(comment.trimmed(), &interner_);
      record.SetComment(std::move(parsed.Comment));
      if (!parsed.OtherTags.empty()) {
        record.SetOtherTags(std::make_shared<const std::vector<Tag>>(std::move(parsed.OtherTags)));
      }
      if (!parsed.Attachments.empty()) {
        record.SetAttachments(
            std::make_shared<const std::vector<Attachment>>(std::move(parsed.Attachments)));
      }
    }
    // The key views its own copy of the text, which stays put while the table grows.
    header_tails_.emplace(View(header_tail_texts_.emplace_back(tail_key_)), record.Details);
    return record.Details;
  }

  static std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
  }

  void AddCommentLine(QStringView line) {
    if (postings_.empty()) {
      current_.AppendCommentLine(line.toString());
    } else {
      postings_.back().AppendCommentLine(line.toString());
    }
  }

  void AddPosting(QStringView line) {
    JournalParser::PostingWithColumn parsed =
        JournalParser::ParsePostingWithColumn(line, marks_, &interner_);
    if (!parsed.Posting) {
      Emit(ErrorParseResult{QStringLiteral("Could not parse posting"), line_number_,
                            line.toString()});
      return;
    }
    const Posting& posting = *parsed.Posting;
    if (posting.HasUnreadAmount()) {
      Skip(QStringLiteral("Amount not read"), line);
    } else if (!posting.Amount && posting.BalanceAssertion()) {
      Skip(QStringLiteral("Balance assignment not evaluated"), line);
    } else if (parsed.AmbiguousThousands) {
      Skip(QStringLiteral("Amount read with a thousands comma; hledger reads it as a decimal "
                          "comma unless a commodity directive declares the form"),
           line);
    }
    const QString& account = posting.Account.Text();
    if (account.startsWith(u'(') && account.endsWith(u')')) {
      Skip(QStringLiteral("Unbalanced virtual posting read as a real posting"), line);
    }
    postings_.push_back(std::move(*parsed.Posting));
    if (parsed.Column > 0 && amount_column_ == kDefaultColumn) amount_column_ = parsed.Column;
  }

  void EndTransaction(bool followed_by_blank_line) {
    if (!open_) return;
    open_ = false;
    AddWaitingKey();
    current_.Source = SourceLocation{file_,          start_offset_,
                                     start_line_,    static_cast<int>(offset_ - start_offset_),
                                     amount_column_, followed_by_blank_line};
    current_.Source->TextHash = SourceLocation::HashText(
        body_.data() + start_offset_, static_cast<std::size_t>(offset_ - start_offset_));
    if (!postings_.empty()) {
      if (options_.InferAmounts) Record::InferAmounts(postings_);
      // The scratch list keeps its room for the next record.
      current_.Postings = lists_.Add(postings_);
    }
    postings_.clear();
    amount_column_ = kDefaultColumn;
    EmitRecord(std::move(current_));
    current_ = Record();
  }

  void ReadInclude(QStringView line) {
    // "include", white space, then at least one more character.
    const qsizetype after = MatchKeyword(line, u"include");
    if (after < 0 || after >= line.size()) return;
    Emit(IncludeParseResult{line.sliced(after).trimmed().toString(), offset_});
    // What the included file declared holds for the lines after the include.
    if (marks_after_includes_) {
      const auto found = marks_after_includes_->find(offset_);
      if (found != marks_after_includes_->end()) marks_ = found->second;
    }
  }

 public:
  void SetMarksAfterIncludes(const JournalParser::MarksAfterIncludes* marks) {
    marks_after_includes_ = marks;
  }

 private:
  void ReadAccount(QStringView line) {
    const qsizetype after = MatchKeyword(line, u"account");
    if (after < 0 || after >= line.size() || line[after] == u';') return;
    const qsizetype semicolon = line.indexOf(u';', after);
    const QStringView name =
        (semicolon < 0 ? line.sliced(after) : line.sliced(after, semicolon - after));
    Account account;
    account.Path = AccountPath(name.trimmed().toString());
    account.DeclaredType =
        JournalParser::ParseTypeTag(semicolon < 0 ? QStringView() : line.sliced(semicolon + 1));
    Emit(AccountParseResult{std::move(account)});
  }

  void ReadPrice(QStringView line) {
    // "P", white space, date, white space, commodity, white space, amount.
    if (line.size() < 2 || !line[1].isSpace()) return;
    qsizetype i = SkipSpace(line, 1);
    const qsizetype date_length = DateLength(line.sliced(i));
    if (date_length == 0) return;
    const std::optional<QDate> date = ReadDate(line.sliced(i, date_length));
    if (!date) return;
    i += date_length;
    if (i >= line.size() || !line[i].isSpace()) return;
    i = SkipSpace(line, i);
    const qsizetype from_start = i;
    while (i < line.size() && !line[i].isSpace()) ++i;
    if (i == from_start || i >= line.size()) return;
    const QStringView from = line.sliced(from_start, i - from_start);
    const QStringView amount_text = line.sliced(i).trimmed();
    if (amount_text.isEmpty()) return;
    const std::optional<Money> rate = ReadMoney(amount_text, marks_);
    if (!rate || rate->Commodity.Symbol.isEmpty()) return;
    Emit(PriceParseResult{Price{*date, from.toString(), rate->Commodity.Symbol, rate->Amount}});
  }

  void ReadCommodity(QStringView line) {
    const qsizetype after = MatchKeyword(line, u"commodity");
    if (after < 0) return;
    const QStringView text = line.sliced(after).trimmed();
    if (text.isEmpty()) return;
    // The directive's number form sets how this commodity's amounts read for the rest of the
    // file: "commodity 1.000,00 EUR" makes "," EUR's decimal mark.
    const std::optional<QChar> mark = DeclaredDecimalMark(text);
    const std::optional<Money> sample = mark ? Money::TryParse(text, *mark) : Money::TryParse(text);
    QString commodity = text.toString();
    int precision = JournalParser::CountDecimals(text);
    if (sample && !sample->Commodity.Symbol.isEmpty()) {
      commodity = sample->Commodity.Symbol;
      if (mark) {
        marks_.insert(commodity, *mark);
        if (*mark == u',') precision = sample->Amount.Scale();
      }
    }
    Emit(CommodityParseResult{std::move(commodity), precision,
                              sample && !sample->Commodity.Symbol.isEmpty() ? mark : std::nullopt});
  }

  // Every record of the file holds this text: one that copies count no reference to.
  const SourceFile file_;
  const JournalParser::Sink& sink_;
  QStringDecoder decoder_;
  QString buffer_;
  bool stopped_ = false;
  bool in_comment_block_ = false;
  QByteArrayView body_;
  int line_number_ = 0;
  std::int64_t offset_ = 0;

  bool open_ = false;
  Record current_;
  std::vector<Posting> postings_;
  std::int64_t start_offset_ = 0;
  int start_line_ = 0;
  int amount_column_ = kDefaultColumn;

  JournalParser::DecimalMarks marks_;
  const JournalParser::MarksAfterIncludes* marks_after_includes_ = nullptr;
  ParseInterner interner_;
  // The memo of records without one, shared by them, and the block of the records that have
  // nothing else out of line.
  const OutOfLine<QString> no_memo_{QStringLiteral("")};
  const RecordDetails no_memo_details_ = [this] {
    Record record;
    record.SetMemo(no_memo_);
    return record.Details;
  }();
  QString tail_key_;
  std::vector<QString> header_tail_texts_;
  std::unordered_map<std::u16string_view, RecordDetails> header_tails_;
  QString key_;
  static constexpr std::size_t kWaitingRecords = 8;
  std::vector<Record> waiting_;
  // The waiting records' content keys in UTF-8, end to end, and where each ends.
  std::string waiting_keys_;
  std::vector<std::size_t> waiting_key_ends_;
  QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
  JournalParser::Options options_;
  // The posting lists of this parse, end to end in chunks of one owner that all its records
  // share: a copy of a record then touches the one reference count of the owner, which stays in
  // cache, instead of one of its own somewhere in memory. A list stays while any record of the
  // parse does.
  PostingListArena lists_;
};

// Gives look-alike records their numbers on the way to `sink`.
JournalParser::Sink Numbering(const JournalParser::Sink& sink, OccurrenceCounter& counter) {
  return [&sink, &counter](ParseResult&& result) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) counter.Number(record->Record);
    return sink(std::move(result));
  };
}

// A body this long is read in parts side by side on the thread pool; a part is about this long.
constexpr qsizetype kPartBytes = 256 * 1024;
// What a parsing thread's heap grows by at once: several parts' records.
constexpr std::size_t kThreadHeapBytes = std::size_t{8} << 20;
// Fewer bytes than any record takes (a header and two postings), to size lists before reading.
constexpr qsizetype kFewestBytesPerRecord = 64;

// Gives back the memory of a text handed to the parser, up to where every reader is done with
// it. The text is given back only while the parser holds it alone (a copy being hashed beside the
// parse, for one, keeps it whole until that copy is dropped).
class ReadTextRelease {
 public:
  explicit ReadTextRelease(QByteArray* owned)
      : owned_(owned), released_(owned ? owned->constData() : nullptr) {}

  // Nothing reads the text before `up_to` any more; `to_end` when that is the end of the text,
  // whose last stretch then goes back too.
  void ReadUpTo(const char* up_to, bool to_end = false) {
    if (!owned_ || (!to_end && up_to - released_ < kReleaseStep)) return;
    if (!owned_->isDetached()) return;
    DiscardPages(released_, up_to);
    released_ = up_to;
  }

 private:
  // Given back in steps of many pages: each step costs a call and a flush of the threads'
  // address caches.
  static constexpr qsizetype kReleaseStep = qsizetype{1} << 20;
  QByteArray* owned_;
  const char* released_;
};

// One stretch of a text read on the thread pool: [From.From, To).
struct PartSpan {
  FileParser::Cut From;
  qsizetype To = 0;
};

std::vector<ParseResult> ReadPart(QByteArrayView body, const QString& file,
                                  const JournalParser::Options& options,
                                  const std::atomic<bool>& stop, const PartSpan& span) {
  ReserveThreadHeap(kThreadHeapBytes);
  std::vector<ParseResult> results;
  results.reserve(static_cast<std::size_t>((span.To - span.From.From) / kFewestBytesPerRecord));
  const JournalParser::Sink keep = [&](ParseResult&& result) {
    if (stop.load(std::memory_order_relaxed)) return false;
    results.push_back(std::move(result));
    return true;
  };
  // The part's records share a copy of the name of their own (see ParseInterner::Commodity).
  const QString own_file(file.constData(), file.size());
  FileParser(own_file, keep, options)
      .RunRange(body, span.From.From, span.To, span.From.LinesBefore, span.From.Marks);
  return results;
}

}  // namespace

struct JournalParseQueue::Text {
  Ticket Id = 0;
  QString File;
  // The text as added, when handed over.
  QByteArray Raw;
  // A wide text's UTF-8 form, which offsets then count.
  QByteArray Utf8;
  // The decimal marks in force where the text starts.
  JournalParser::DecimalMarks StartMarks;
  // What is read: the text after any byte-order mark.
  QByteArrayView Body;
  // Body lies in Raw, whose memory may be given back as it is handed on.
  bool Releasable = false;
  // Read in one part: short, or no threads to read parts on.
  bool Whole = false;
  std::vector<PartSpan> Spans;
  // Room the look-alike counter takes before the first record.
  std::size_t Expected = 0;
  std::vector<QFuture<std::vector<ParseResult>>> Parts;
  // Parts whose results were taken, from the first on.
  std::size_t Taken = 0;
  std::atomic<bool> Stop = false;
  // From the hand-over's start on.
  std::optional<OccurrenceCounter> Counter;
  std::optional<ReadTextRelease> Release;
};

JournalParseQueue::JournalParseQueue(const JournalParser& parser)
    : options_(parser.ParseOptions()) {
  const int threads = QThreadPool::globalInstance()->maxThreadCount();
  // Parts are started in the order of the texts, at most `window_` ahead of the one being handed
  // on: a part read far ahead only holds its results (and their memory) until its turn.
  window_ = threads < 2 ? 0 : 2 * static_cast<std::size_t>(threads);
}

JournalParseQueue::~JournalParseQueue() {
  for (const std::unique_ptr<Text>& text : texts_) text->Stop = true;
  for (const std::unique_ptr<Text>& text : texts_) {
    for (QFuture<std::vector<ParseResult>>& part : text->Parts) {
      if (part.isValid()) part.waitForFinished();
    }
  }
}

JournalParseQueue::Ticket JournalParseQueue::Add(QByteArray&& bytes, const QString& file,
                                                 JournalParser::DecimalMarks marks) {
  auto text = std::make_unique<Text>();
  text->StartMarks = std::move(marks);
  text->Raw = std::move(bytes);
  text->Body = text->Raw;
  text->Releasable = true;
  text->File = file;
  return Queue(std::move(text));
}

JournalParseQueue::Ticket JournalParseQueue::AddKept(QByteArrayView bytes, const QString& file,
                                                     JournalParser::DecimalMarks marks) {
  auto text = std::make_unique<Text>();
  text->StartMarks = std::move(marks);
  text->Body = bytes;
  text->File = file;
  return Queue(std::move(text));
}

const QByteArray& JournalParseQueue::Bytes(Ticket ticket) const {
  static const QByteArray kNone;
  const Text* text = Find(ticket);
  return text ? text->Raw : kNone;
}

JournalParseQueue::Text* JournalParseQueue::Find(Ticket ticket) const {
  for (const std::unique_ptr<Text>& text : texts_) {
    if (text->Id == ticket) return text.get();
  }
  return nullptr;
}

JournalParseQueue::Ticket JournalParseQueue::Queue(std::unique_ptr<Text> added) {
  Text& text = *added;
  text.Id = ++last_ticket_;
  const QByteArrayView bytes = text.Body;
  const auto starts_with = [&bytes](std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < static_cast<qsizetype>(prefix.size())) return false;
    qsizetype i = 0;
    for (const unsigned char b : prefix) {
      if (static_cast<unsigned char>(bytes[i++]) != b) return false;
    }
    return true;
  };
  // A UTF-16 or UTF-32 file is read as its UTF-8 form, which the offsets then count.
  std::optional<QStringConverter::Encoding> wide;
  if (starts_with({0xEF, 0xBB, 0xBF})) {
    text.Body = bytes.sliced(3);
  } else if (starts_with({0xFF, 0xFE, 0x00, 0x00})) {
    wide = QStringConverter::Utf32LE;
  } else if (starts_with({0x00, 0x00, 0xFE, 0xFF})) {
    wide = QStringConverter::Utf32BE;
  } else if (starts_with({0xFF, 0xFE})) {
    wide = QStringConverter::Utf16LE;
  } else if (starts_with({0xFE, 0xFF})) {
    wide = QStringConverter::Utf16BE;
  }
  if (wide) {
    QStringDecoder decoder(*wide);  // drops the byte-order mark
    text.Utf8 = QString(decoder(bytes)).toUtf8();
    text.Body = text.Utf8;
    text.Releasable = false;
  }
  texts_.push_back(std::move(added));

  const QByteArrayView body = text.Body;
  if (body.size() < 2 * kPartBytes || window_ == 0) {
    text.Whole = true;
    text.Spans.push_back(PartSpan{FileParser::Cut{0, 0, text.StartMarks}, body.size()});
    text.Expected = static_cast<std::size_t>(body.size() / 128);
    return text.Id;
  }
  // Each part starts as soon as its end is found (and the window has room).
  FileParser::Cut pending{0, 0, text.StartMarks};
  const auto take_cut = [&](FileParser::Cut cut) {
    const qsizetype to = cut.From;
    text.Spans.push_back(PartSpan{std::exchange(pending, std::move(cut)), to});
    StartParts();
  };
  const JournalParser::Sink ignore = [](ParseResult&&) { return false; };
  std::size_t headers = 0;
  FileParser(text.File, ignore, options_)
      .FindCuts(body, kPartBytes, headers, text.StartMarks, take_cut);
  text.Spans.push_back(PartSpan{std::move(pending), body.size()});
  // No more records than lines that start with a digit.
  text.Expected = headers;
  StartParts();
  return text.Id;
}

void JournalParseQueue::StartPart(Text& text) {
  const PartSpan& span = text.Spans[text.Parts.size()];
  text.Parts.push_back(QtConcurrent::run(
      [text = &text, options = options_](const PartSpan& span) {
        return ReadPart(text->Body, text->File, options, text->Stop, span);
      },
      span));
  ++in_flight_;
}

void JournalParseQueue::StartParts() {
  if (window_ == 0) return;
  // The text being handed on reads up to a window ahead of its hand-over whatever the others
  // hold: were it to wait for room, it would wait for itself.
  if (current_ && !current_->Whole) {
    while (current_->Parts.size() < current_->Spans.size() &&
           current_->Parts.size() < current_->Taken + window_) {
      StartPart(*current_);
    }
  }
  for (const std::unique_ptr<Text>& text : texts_) {
    if (text.get() == current_) continue;
    while (in_flight_ < window_ && text->Parts.size() < text->Spans.size()) StartPart(*text);
    if (in_flight_ >= window_) return;
  }
}

bool JournalParseQueue::WantsMore() const {
  std::size_t queued = in_flight_;
  for (const std::unique_ptr<Text>& text : texts_) {
    queued += text->Spans.size() - text->Parts.size();
  }
  return queued < window_;
}

void JournalParseQueue::Finish(Text* text) {
  text->Stop = true;
  // A part whose results were taken has finished (and its future can no longer wait).
  for (QFuture<std::vector<ParseResult>>& part : text->Parts) {
    if (part.isValid()) part.waitForFinished();
  }
  in_flight_ -= text->Parts.size() - std::min(text->Taken, text->Parts.size());
  if (current_ == text) current_ = nullptr;
  const auto found =
      std::find_if(texts_.begin(), texts_.end(),
                   [text](const std::unique_ptr<Text>& t) { return t.get() == text; });
  texts_.erase(found);
}

void JournalParseQueue::Drop(Ticket ticket) {
  if (Text* text = Find(ticket)) Finish(text);
}

bool JournalParseQueue::HandOnPart(Ticket ticket, const JournalParser::Sink& sink) {
  Text* const text = Find(ticket);
  if (!text) return false;
  current_ = text;
  if (!text->Counter) {
    text->Counter.emplace();
    text->Counter->Reserve(text->Expected);
    // The cuts are all found: a part's text is read by that part alone.
    text->Release.emplace(text->Releasable ? &text->Raw : nullptr);
  }
  OccurrenceCounter& counter = *text->Counter;
  const JournalParser::Sink numbered = Numbering(sink, counter);
  // Whatever ends the hand-over of this part (the sink stops, or throws to cancel), the text
  // stays queued only while it may go on.
  bool more = false;
  const auto finish = qScopeGuard([&] {
    if (!more) Finish(text);
  });
  if (text->Whole && text->Parts.empty()) {
    // Read here rather than waited for; the texts behind it are read meanwhile.
    StartParts();
    FileParser(text->File, numbered, options_).Run(text->Body, text->StartMarks);
    return false;
  }
  StartParts();
  const std::size_t i = text->Taken;
  std::vector<ParseResult> results = text->Parts[i].takeResult();
  ++text->Taken;
  --in_flight_;
  StartParts();
  text->Release->ReadUpTo(text->Body.data() + text->Spans[i].To, i + 1 == text->Spans.size());
  // The records' ids are known: their slots in the counter are asked for a few records ahead.
  constexpr std::size_t kAhead = 16;
  const auto prefetch = [&results, &counter](std::size_t k) {
    if (k >= results.size()) return;
    if (const auto* record = std::get_if<RecordParseResult>(&results[k])) {
      counter.Prefetch(record->Record.Id);
    }
  };
  for (std::size_t k = 0; k < kAhead; ++k) prefetch(k);
  for (std::size_t k = 0; k < results.size(); ++k) {
    prefetch(k + kAhead);
    if (!numbered(std::move(results[k]))) return false;
  }
  // The lists of the last parts are not filled again by later parts (no text is queued
  // behind): their memory goes back now instead of staying with the threads' heaps.
  if (i + window_ >= text->Spans.size() && texts_.size() == 1) {
    results.clear();
    DiscardPages(results.data(), results.data() + results.capacity());
  }
  more = text->Taken < text->Spans.size();
  return more;
}

void JournalParser::Parse(QByteArrayView bytes, const QString& file, const Sink& sink) {
  JournalParser().ParseFile(bytes, file, sink);
}

void JournalParser::ParseFile(QByteArrayView bytes, const QString& file, const Sink& sink,
                              const DecimalMarks& marks) const {
  JournalParseQueue queue(*this);
  const JournalParseQueue::Ticket text = queue.AddKept(bytes, file, marks);
  while (queue.HandOnPart(text, sink)) {
  }
}

void JournalParser::ParseFile(QByteArray&& bytes, const QString& file, const Sink& sink,
                              const DecimalMarks& marks) const {
  JournalParseQueue queue(*this);
  const JournalParseQueue::Ticket text = queue.Add(std::move(bytes), file, marks);
  while (queue.HandOnPart(text, sink)) {
  }
}

bool JournalParser::ParseRegion(QByteArrayView body, const Region& region, const QString& file,
                                const DecimalMarks& marks, const Sink& sink,
                                const Options& options) {
  OccurrenceCounter counter;
  const Sink numbered = Numbering(sink, counter);
  FileParser parser(file, numbered, options);
  parser.RunRange(body, region.From, region.To, region.LinesBefore, marks);
  return !parser.InCommentBlock();
}

void JournalParser::ParseWithMarksAfterIncludes(QByteArrayView bytes, const QString& file,
                                                const Sink& sink, const DecimalMarks& marks,
                                                const MarksAfterIncludes& after_includes) const {
  // The body as the queue reads it (after a byte-order mark; a wide text as UTF-8), read whole
  // on this thread so that every line after an include sees what the include declared.
  QByteArray wide_as_utf8;
  QByteArrayView body = bytes;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    body = bytes.sliced(3);
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
             bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4))) {
    const bool is32 = bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
                      bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4));
    const bool little = bytes.startsWith("\xFF\xFE");
    QStringDecoder decoder(is32 ? (little ? QStringConverter::Utf32LE : QStringConverter::Utf32BE)
                                : (little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE));
    wide_as_utf8 = QString(decoder(bytes)).toUtf8();
    body = wide_as_utf8;
  }
  OccurrenceCounter counter;
  const Sink numbered = Numbering(sink, counter);
  FileParser parser(file, numbered, options_);
  parser.SetMarksAfterIncludes(&after_includes);
  parser.Run(body, marks);
}

std::vector<ParseResult> JournalParser::ParseAll(QByteArrayView bytes, const QString& file) {
  std::vector<ParseResult> results;
  Parse(bytes, file, [&results](ParseResult&& result) {
    results.push_back(std::move(result));
    return true;
  });
  return results;
}

std::vector<JournalParser::PhysicalLine> JournalParser::EnumeratePhysicalLines(
    QByteArrayView text) {
  std::vector<PhysicalLine> lines;
  const char* const data = text.data();
  const qsizetype size = text.size();
  const bool carriage_returns = HasCarriageReturn(text);
  qsizetype pos = 0;
  while (pos < size) {
    const qsizetype end = LineEnd(data, pos, size, carriage_returns);
    const qsizetype terminator = TerminatorAt(data, end, size);
    lines.push_back(PhysicalLine{text.sliced(pos, end - pos), end - pos + terminator});
    pos = end + terminator;
  }
  return lines;
}

QString JournalParser::BuildContentKey(const Record& record, std::span<const Posting> postings) {
  QString key;
  key.reserve(64 + 48 * static_cast<qsizetype>(postings.size()));
  AppendContentKey(key, record, postings);
  return key;
}

void JournalParser::AppendContentKey(QString& key, const Record& record,
                                     std::span<const Posting> postings) {
  AppendIsoDate(key, record.Date);
  key += u'|';
  key += record.Payee;
  key += u'|';
  if (record.Memo()) key += *record.Memo();
  for (const Posting& posting : postings) {
    key += u'|';
    key += posting.Account.Text();
    key += u':';
    if (posting.Amount) {
      AppendKeyQuantity(key, posting.Amount->Amount);
      key += u' ';
      key += posting.Amount->Commodity.Symbol;
    }
  }
}

QString JournalParser::WrittenContentKey(const Record& record) {
  std::vector<Posting> written = record.Postings.ToVector();
  for (Posting& posting : written) {
    if (posting.IsInferred()) posting.Amount.reset();
  }
  return BuildContentKey(record, written);
}

namespace {

// The column where the amount itself ends. Cost, price and assertion are left out: the writer
// aligns the amount alone and writes them after it, so counting them here would move the
// amounts right by their length every time a record is read and written again.
int AmountEndColumn(QStringView line, QStringView amount_text) {
  qsizetype amount_only = amount_text.size();
  for (const qsizetype cut : {amount_text.indexOf(u'{'), IndexOf(amount_text, u" @", u'@')}) {
    if (cut > 0 && cut < amount_only) amount_only = cut;
  }
  return static_cast<int>(OffsetIn(line, amount_text) +
                          amount_text.first(amount_only).trimmed().size());
}

// A spelled reference to `text` when it is exactly what `amount`, read from it, writes as in the
// journal form (the symbol before the number or after it, the commodity's declared decimal
// mark); null otherwise, and the text is then kept as written.
WrittenAmountRef SpelledAmount(const Money& amount, QStringView text, std::uint64_t key,
                               const JournalParser::DecimalMarks& marks) {
  // Where a pointer is narrower than the key, a spelled text would keep too little of it.
  if constexpr (sizeof(std::uintptr_t) < sizeof(std::uint64_t)) return {};
  if (text.isEmpty()) return {};
  const auto declared = marks.constFind(amount.Commodity.Symbol);
  const bool comma = declared != marks.cend() && *declared == u',';
  const SymbolPosition position = IsAsciiDigit(text.front()) || text.front() == u'-'
                                      ? SymbolPosition::After
                                      : SymbolPosition::Before;
  const std::optional<QChar> mark = comma ? std::optional<QChar>(u',') : std::nullopt;
  if (!amount.SpellsAs(text, position, mark)) return {};
  // What is spelled is what was read: checked in full where assertions are on.
  Q_ASSERT(amount.ToHledger(position, mark) == text);
  return WrittenAmountRef::Spelled(key, position, comma);
}

}  // namespace

JournalParser::PostingWithColumn JournalParser::ParsePostingWithColumn(QStringView line,
                                                                       const DecimalMarks& marks,
                                                                       ParseInterner* interner) {
  PostingWithColumn result;
  const qsizetype account_start = SkipSpace(line, 0);
  const qsizetype account_end = FindSeparator(line, account_start);
  const QStringView account_text =
      line.sliced(account_start, account_end - account_start).trimmed();
  if (account_text.isEmpty()) return result;

  Posting posting;
  posting.Account =
      interner ? interner->Account(account_text) : AccountPath(account_text.toString());

  // The comment starts at the first ";" after the account that follows white space, and runs to
  // the end of the line.
  qsizetype comment_at = line.size();
  for (qsizetype i = account_end + 1; i < line.size(); ++i) {
    if (line[i] == u';' && line[i - 1].isSpace()) {
      comment_at = i;
      break;
    }
  }
  if (comment_at < line.size()) {
    PostingIdSplit comment = ExtractPostingId(line.sliced(comment_at + 1).trimmed());
    posting.SetComment(std::move(comment.Comment));
    posting.SetImportTag(std::move(comment.ImportTag));
  }

  const QStringView region = line.sliced(account_end, comment_at - account_end).trimmed();
  if (!region.isEmpty()) {
    // What is read below is recorded beside the text, so an unchanged posting is written back as
    // it stands and text that does not read is never dropped.
    const auto record_written = qScopeGuard([&] {
      if (interner) {
        if (posting.Amount)
          posting.Amount->Commodity.Symbol = interner->Commodity(posting.Amount->Commodity.Symbol);
        if (posting.Price()) {
          PostingPrice price = *posting.Price();
          price.Amount.Commodity.Symbol = interner->Commodity(price.Amount.Commodity.Symbol);
          posting.SetPrice(std::move(price));
        }
        if (posting.Cost()) {
          CostBasis cost = *posting.Cost();
          cost.Amount.Commodity.Symbol = interner->Commodity(cost.Amount.Commodity.Symbol);
          posting.SetCost(std::move(cost));
        }
      }
      result.AmbiguousThousands = posting.Amount &&
                                  !marks.contains(posting.Amount->Commodity.Symbol) &&
                                  IsAmbiguousThousands(region);
      const std::uint64_t key =
          WrittenAmount::ReadKey(posting.Amount ? &*posting.Amount : nullptr, posting.Price(),
                                 posting.Cost(), posting.BalanceAssertion());
      // Text that hledger reads as an amount, a price or a cost but that gave none here.
      const QStringView amount_text = StripBalanceAssertion(region).Remaining;
      const bool unread = (!posting.Amount && !amount_text.isEmpty()) ||
                          (amount_text.contains(u'@') && !posting.Price()) ||
                          (amount_text.contains(u'{') && !posting.Cost());
      if (posting.Amount && !unread && !posting.Price() && !posting.Cost() &&
          !posting.BalanceAssertion()) {
        if (WrittenAmountRef spelled = SpelledAmount(*posting.Amount, region, key, marks)) {
          posting.Written = std::move(spelled);
          return;
        }
      }
      QExplicitlySharedDataPointer<WrittenAmount> written = WrittenAmount::Create(region);
      if (!written) return;
      written->HasAmount = posting.Amount.has_value();
      written->Key = key;
      written->Unread = unread;
      posting.Written = std::move(written);
    });
    AssertionSplit split = StripBalanceAssertion(region);
    posting.SetBalanceAssertion(std::move(split.Assertion));
    const QStringView amount_text = split.Remaining;
    if (!amount_text.isEmpty()) {
      if (std::optional<AmountParts> parts = TryParseAmount(amount_text, marks)) {
        posting.Amount = parts->Amount;
        posting.SetPrice(std::move(parts->Price));
        posting.SetCost(std::move(parts->Cost));
        result.Column = AmountEndColumn(line, amount_text);
      } else {
        // Text that does not read as a whole: the first column that reads is the amount, the
        // rest is ignored.
        qsizetype from = 0;
        while (from < amount_text.size()) {
          const qsizetype to = FindSeparator(amount_text, from);
          const QStringView piece = amount_text.sliced(from, to - from).trimmed();
          if (!piece.isEmpty()) {
            if (std::optional<AmountParts> piece_parts = TryParseAmount(piece, marks)) {
              posting.Amount = piece_parts->Amount;
              posting.SetPrice(std::move(piece_parts->Price));
              posting.SetCost(std::move(piece_parts->Cost));
              result.Column = AmountEndColumn(line, piece);
              break;
            }
          }
          from = to + 1;
        }
      }
    }
  }
  result.Posting = std::move(posting);
  return result;
}

std::optional<JournalParser::AmountParts> JournalParser::TryParseAmount(QStringView text,
                                                                        const DecimalMarks& marks) {
  // Most amounts have no cost: their text is read as it stands, without a copy.
  std::optional<CostSplit> cost;
  if (text.contains(u'{')) cost = ExtractCost(text, marks);
  const PriceSplit price = ExtractPrice(cost ? QStringView(cost->Remaining) : text, marks);
  std::optional<Money> amount = ReadMoney(price.Remaining.trimmed(), marks);
  if (!amount) return std::nullopt;
  return AmountParts{std::move(*amount), price.Price, cost ? cost->Cost : std::nullopt};
}

JournalParser::AssertionSplit JournalParser::StripBalanceAssertion(QStringView text) {
  int depth = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      depth = std::max(0, depth - 1);
    } else if (c == u'=' && depth == 0 && (i == 0 || text[i - 1].isSpace())) {
      return AssertionSplit{text.first(i).trimmed(), text.sliced(i).trimmed().toString()};
    }
  }
  return AssertionSplit{text, std::nullopt};
}

JournalParser::CostSplit JournalParser::ExtractCost(QStringView text, const DecimalMarks& marks) {
  bool is_total = true;
  qsizetype open = text.indexOf(u"{{");
  qsizetype close = open < 0 ? -1 : text.indexOf(u"}}", open + 2);
  qsizetype marker = 2;
  if (close < 0) {
    is_total = false;
    marker = 1;
    open = text.indexOf(u'{');
    close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
  }
  if (close < 0) return CostSplit{text.toString(), std::nullopt};
  const QStringView inside = text.sliced(open + marker, close - open - marker);
  QString remaining = text.first(open).toString();
  remaining += text.sliced(close + marker);
  return CostSplit{remaining.trimmed(), ParseCostInner(inside, is_total, marks)};
}

JournalParser::PriceSplit JournalParser::ExtractPrice(QStringView text, const DecimalMarks& marks) {
  bool is_total = true;
  qsizetype at = IndexOf(text, u" @@ ", u'@');
  qsizetype marker = 4;
  if (at < 0) {
    is_total = false;
    at = IndexOf(text, u" @ ", u'@');
    marker = 3;
  }
  if (at < 0) return PriceSplit{text, std::nullopt};
  std::optional<PostingPrice> price;
  if (std::optional<Money> amount = ReadMoney(text.sliced(at + marker).trimmed(), marks)) {
    price = PostingPrice{std::move(*amount), is_total};
  }
  return PriceSplit{text.first(at), std::move(price)};
}

std::optional<CostBasis> JournalParser::ParseCostInner(QStringView inside, bool is_total,
                                                       const DecimalMarks& marks) {
  std::optional<QDate> acquired;
  QString amount_text;
  bool first = true;
  for (QStringView piece : inside.tokenize(u',')) {
    piece = piece.trimmed();
    while (piece.startsWith(u'=')) piece = piece.sliced(1);
    piece = piece.trimmed();
    if (piece.isEmpty()) continue;
    if (const std::optional<QDate> date = ReadDate(piece)) {
      acquired = date;
      continue;
    }
    if (!first) amount_text += u',';
    amount_text += piece;
    first = false;
  }
  std::optional<Money> amount = ReadMoney(amount_text, marks);
  if (!amount) return std::nullopt;
  return CostBasis{std::move(*amount), is_total, acquired};
}

JournalParser::PostingIdSplit JournalParser::ExtractPostingId(QStringView comment) {
  PostingIdSplit result;
  if (comment.isEmpty()) return result;
  static constexpr QStringView kImport = u"import:";
  for (qsizetype at = comment.indexOf(kImport); at >= 0; at = comment.indexOf(kImport, at + 1)) {
    if (at > 0 && IsWordChar(comment[at - 1])) continue;
    qsizetype end = at + kImport.size();
    while (end < comment.size() && comment[end] != u',' && !comment[end].isSpace()) ++end;
    if (end == at + kImport.size()) continue;
    result.ImportTag = comment.sliced(at + kImport.size(), end - at - kImport.size()).toString();
    QString rest = comment.first(at).toString();
    rest += comment.sliced(end);
    QStringView trimmed = QStringView(rest).trimmed();
    while (trimmed.startsWith(u',')) trimmed = trimmed.sliced(1);
    while (trimmed.endsWith(u',')) trimmed.chop(1);
    trimmed = trimmed.trimmed();
    if (!trimmed.isEmpty()) result.Comment = trimmed.toString();
    return result;
  }
  result.Comment = comment.toString();
  return result;
}

std::optional<AccountType> JournalParser::ParseTypeTag(QStringView comment) {
  static constexpr QStringView kType = u"type";
  for (qsizetype at = comment.indexOf(kType, 0, Qt::CaseInsensitive); at >= 0;
       at = comment.indexOf(kType, at + 1, Qt::CaseInsensitive)) {
    if (at > 0 && IsWordChar(comment[at - 1])) continue;
    if (!EqualsIgnoringAsciiCase(comment.sliced(at, kType.size()), kType)) continue;
    qsizetype i = SkipSpace(comment, at + kType.size());
    if (i >= comment.size() || comment[i] != u':') continue;
    i = SkipSpace(comment, i + 1);
    const qsizetype word_start = i;
    while (i < comment.size() && IsAsciiLetter(comment[i])) ++i;
    if (i == word_start || (i < comment.size() && IsWordChar(comment[i]))) continue;
    const QString word = comment.sliced(word_start, i - word_start).toString().toLower();
    if (word == u"a" || word == u"asset") return AccountType::Asset();
    if (word == u"l" || word == u"liability") return AccountType::Liability();
    if (word == u"e" || word == u"equity") return AccountType::Equity();
    if (word == u"r" || word == u"income" || word == u"revenue" || word == u"revenues") {
      return AccountType::Income();
    }
    if (word == u"x" || word == u"expense" || word == u"expenses") return AccountType::Expense();
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QDate> JournalParser::HeaderDate(QStringView line) {
  const std::optional<HeaderMatch> match = MatchHeader(line);
  return match ? ReadDate(match->Date) : std::nullopt;
}

int JournalParser::CountDecimals(QStringView text) {
  const qsizetype dot = text.indexOf(u'.');
  if (dot < 0) return 0;
  int count = 0;
  for (qsizetype i = dot + 1; i < text.size() && IsAsciiDigit(text[i]); ++i) ++count;
  return count;
}

}  // namespace quintavel
