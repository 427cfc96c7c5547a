// The queue of texts one walk reads: each long text cut into parts at transaction headers, the
// parts read on the thread pool in the order of the texts, at most a window ahead of the one
// being handed on, and their records numbered as they are handed on.

#include <QFuture>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Common/MemoryTuning.h"
#include "Infrastructure/Parsing/JournalFileParser.h"
#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {

namespace {

using journal_parsing::FileParser;
using journal_parsing::OccurrenceCounter;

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
  const JournalParser::Sink numbered = journal_parsing::Numbering(sink, counter);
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

}  // namespace quintavel
