#pragma once

// The reading of one journal text, or one stretch of it, line by line into results, and the
// numbering of look-alike records. Internal to the parser.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/MemoryTuning.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseInterner.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel::journal_parsing {

inline constexpr int kDefaultColumn = SourceLocation::kDefaultAmountColumn;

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
                JournalParser::DecimalMarks marks);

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
  // be read while the rest is looked through. The parts of a long body shrink toward its end,
  // so the threads run out of work at about the same time. Counts the lines that start with a
  // digit into `headers`.
  void FindCuts(QByteArrayView body, qsizetype part_bytes, std::size_t& headers,
                const JournalParser::DecimalMarks& start, const std::function<void(Cut)>& take);

  void SetMarksAfterIncludes(const JournalParser::MarksAfterIncludes* marks) {
    marks_after_includes_ = marks;
  }

 private:
  void Emit(ParseResult&& result);
  // A record waits for its id until a few more are read: their digests are then computed side
  // by side (Sha256::OfEach), several times faster on a processor without SHA instructions.
  // The content key of the open record, as written (before amounts are inferred), goes after
  // those of the waiting records; EmitRecord then adds the record.
  void AddWaitingKey();
  void EmitRecord(Record&& record);
  void HandOnWaiting();
  QStringView Decode(QByteArrayView bytes);
  void HandleLine(QByteArrayView bytes);
  void Skip(QString reason, QStringView line);
  void StartTransaction(QStringView line);
  // The block of a record whose header goes on after the payee with `tail`: the memo and any
  // comment when `memo` (the text after " | "), else the comment alone (the text after "  ;").
  // Such tails repeat from record to record ("salary", "category:food"), so the records of one
  // part with the same tail share one block, its texts and its lists; a record changed later
  // gets a copy of its own.
  RecordDetails HeaderDetails(bool memo, QStringView tail);
  static std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
  }
  void AddCommentLine(QStringView line);
  void AddPosting(QStringView line);
  void EndTransaction(bool followed_by_blank_line);
  void ReadInclude(QStringView line);
  void ReadAccount(QStringView line);
  void ReadPrice(QStringView line);
  void ReadCommodity(QStringView line);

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
JournalParser::Sink Numbering(const JournalParser::Sink& sink, OccurrenceCounter& counter);

}  // namespace quintavel::journal_parsing
