#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/PostingPrice.h"
#include "Infrastructure/Parsing/ParseResultFwd.h"

namespace quintavel {

class ParseInterner;

// How JournalParser reads.
struct JournalParseOptions {
  // Records come with their one missing amount filled in (Record::WithInferredAmounts), as
  // the loaded journal holds them; the content key and id still come from the written text.
  bool InferAmounts = false;
};

// Reads the text of one journal file into results, in one pass over its lines. Stateless: one
// instance (or the static functions) serves every caller on any thread. Include directives are
// reported, not followed.
class JournalParser {
 public:
  // Receives each result in order; returning false stops the parse.
  using Sink = std::function<bool(ParseResult&&)>;

  using Options = JournalParseOptions;
  JournalParser() = default;
  explicit JournalParser(Options options) : options_(options) {}

  const Options& ParseOptions() const noexcept { return options_; }

  // Per commodity, the decimal mark its commodity directive declared earlier in the file.
  using DecimalMarks = QHash<QString, QChar>;

  // Parse with this instance's options. `marks` are the decimal marks in force where the file
  // starts (declared by the files read before it).
  void ParseFile(QByteArrayView bytes, const QString& file, const Sink& sink,
                 const DecimalMarks& marks = {}) const;
  // The same for a text handed over: while nothing else holds it, the memory of what has been
  // read is given back as the parse goes on, so a long file is not held whole beside all that
  // was read from it. The text is gone afterwards.
  void ParseFile(QByteArray&& bytes, const QString& file, const Sink& sink,
                 const DecimalMarks& marks = {}) const;

  // By the byte offset of an include line, the decimal marks in force after the files it names
  // were read (they may declare some).
  using MarksAfterIncludes = std::map<qint64, DecimalMarks>;
  // ParseFile read on the calling thread, the marks after each include line in
  // `after_includes` taken from there.
  void ParseWithMarksAfterIncludes(QByteArrayView bytes, const QString& file, const Sink& sink,
                                   const DecimalMarks& marks,
                                   const MarksAfterIncludes& after_includes) const;

  // Parses the raw bytes of one file. A leading byte-order mark is skipped and not counted:
  // offsets and lengths count the file's bytes after it, so they address the raw file exactly
  // (also when it holds invalid UTF-8). `file` is copied into SourceLocation.File.
  static void Parse(QByteArrayView bytes, const QString& file, const Sink& sink);

  // Every result of Parse, in order.
  static std::vector<ParseResult> ParseAll(QByteArrayView bytes, const QString& file);

  // The pieces of the line grammar, public so they can be checked one by one.

  // A stretch of a file's bytes (after any byte-order mark) that starts at a line start.
  struct Region {
    qsizetype From = 0;
    qsizetype To = 0;
    // The lines before From.
    int LinesBefore = 0;
  };
  // Reads `region` of `body` as Parse reads it inside the whole text, given the decimal marks
  // declared before it: offsets, line numbers and text hashes address `body`. Answers false when
  // the region ends inside a comment block, so the text after it would read differently.
  static bool ParseRegion(QByteArrayView body, const Region& region, const QString& file,
                          const DecimalMarks& marks, const Sink& sink, const Options& options = {});

  // One line of the text without its terminator, and its byte count with the terminator.
  struct PhysicalLine {
    QByteArrayView Text;
    qsizetype ByteCount = 0;
  };
  // Cuts `text` at "\r\n", a lone "\r" or "\n"; a text ending in a line break has no empty last
  // line.
  static std::vector<PhysicalLine> EnumeratePhysicalLines(QByteArrayView text);

  // The text that identifies a transaction's content: date, payee, memo and each posting's account
  // and amount (quantity to at most eight decimals).
  static QString BuildContentKey(const Record& record, std::span<const Posting> postings);
  // BuildContentKey's text, appended to `key`.
  static void AppendContentKey(QString& key, const Record& record,
                               std::span<const Posting> postings);
  // The content key of a read record as it was built from its text: amounts filled in by
  // inference are left out again.
  static QString WrittenContentKey(const Record& record);

  struct PostingWithColumn {
    std::optional<::quintavel::Posting> Posting;
    // UTF-16 index just past the text that gave the amount; 0 without an amount.
    int Column = 0;
    // The amount has one comma followed by three digits, and no commodity directive of `marks`
    // says which mark its commodity uses: hledger reads that comma as a decimal mark.
    bool AmbiguousThousands = false;
  };
  // Reads one indented posting line (indentation included). No posting when it has no account.
  // With an interner, the account path and commodity symbols are shared ones.
  static PostingWithColumn ParsePostingWithColumn(QStringView line, const DecimalMarks& marks = {},
                                                  ParseInterner* interner = nullptr);

  struct AmountParts {
    Money Amount;
    std::optional<PostingPrice> Price;
    std::optional<CostBasis> Cost;
  };
  // An amount with an optional cost in braces and an optional price after "@" or "@@". A cost or
  // price that cannot be read is dropped; the amount itself must read.
  static std::optional<AmountParts> TryParseAmount(QStringView text,
                                                   const DecimalMarks& marks = {});

  struct AssertionSplit {
    QStringView Remaining;
    // From its "=" on, trimmed ("= $40.00", "==* 5 EUR"); absent when there is none.
    std::optional<QString> Assertion;
  };
  // Cuts a balance assertion or assignment off an amount text: at the first "=" outside braces
  // that starts the text or follows white space.
  static AssertionSplit StripBalanceAssertion(QStringView text);

  struct CostSplit {
    QString Remaining;
    std::optional<CostBasis> Cost;
  };
  static CostSplit ExtractCost(QStringView text, const DecimalMarks& marks = {});

  struct PriceSplit {
    QStringView Remaining;
    std::optional<PostingPrice> Price;
  };
  static PriceSplit ExtractPrice(QStringView text, const DecimalMarks& marks = {});

  // The inside of "{...}" or "{{...}}": an amount (group separators allowed) and an optional lot
  // date, separated by commas.
  static std::optional<CostBasis> ParseCostInner(QStringView inside, bool is_total,
                                                 const DecimalMarks& marks = {});

  struct PostingIdSplit {
    std::optional<QString> Comment;
    std::optional<QString> ImportTag;
  };
  // Takes the "import:<id>" tag out of a posting comment.
  static PostingIdSplit ExtractPostingId(QStringView comment);

  // The account type a "type:" tag in an account directive's comment declares.
  static std::optional<AccountType> ParseTypeTag(QStringView comment);

  // The date of a transaction header line (a date at the left margin: "2024-03-05", "2024/3/5"),
  // or nothing for any other line.
  static std::optional<QDate> HeaderDate(QStringView line);

  // The number of digits right after the first "." (the precision a commodity directive shows).
  static int CountDecimals(QStringView text);

 private:
  Options options_;
};

// Reads texts one after the other as one stream of parts side by side on the thread pool, as
// JournalParser::ParseFile reads each: the parts of the texts queued behind the one being handed
// on start while its last parts are handed on, so the threads do not wait at the end of every
// text. At most a window of parts (twice the pool's threads) is read ahead of the hand-over,
// across all the texts, which bounds the results held at once. A short text is one part; one
// handed on before it was started is read on the calling thread. Used from one thread.
class JournalParseQueue {
 public:
  using Ticket = std::uint64_t;

  explicit JournalParseQueue(const JournalParser& parser = JournalParser());
  // Stops every part still reading and waits for it.
  ~JournalParseQueue();
  JournalParseQueue(const JournalParseQueue&) = delete;
  JournalParseQueue& operator=(const JournalParseQueue&) = delete;

  // Queues a text handed over; the memory of what has been read of it is given back as it is
  // handed on (while nothing else holds it).
  // `marks`: the decimal marks in force where the text starts.
  Ticket Add(QByteArray&& bytes, const QString& file, JournalParser::DecimalMarks marks = {});
  // Queues a text the caller keeps, unchanged, until it is handed on whole or dropped.
  Ticket AddKept(QByteArrayView bytes, const QString& file, JournalParser::DecimalMarks marks = {});
  // The bytes of a text handed over, as they were added (before a wide text's conversion).
  const QByteArray& Bytes(Ticket text) const;

  // Hands the results of the text's next part to `sink`, in the order of the text, waiting for
  // the part if need be. Answers false once the text is handed on whole or the sink stopped:
  // the text is then done with, and its bytes gone.
  bool HandOnPart(Ticket text, const JournalParser::Sink& sink);
  // The text is not handed on (further): its parts stop and their results go.
  void Drop(Ticket text);
  // Fewer parts are queued than the window holds: a text added now keeps the threads busy.
  bool WantsMore() const;

 private:
  struct Text;
  Text* Find(Ticket ticket) const;
  Ticket Queue(std::unique_ptr<Text> text);
  void StartParts();
  void StartPart(Text& text);
  void Finish(Text* text);

  JournalParser::Options options_;
  std::size_t window_ = 0;
  // Parts started whose results were not taken yet.
  std::size_t in_flight_ = 0;
  Ticket last_ticket_ = 0;
  // In the order they were queued.
  std::vector<std::unique_ptr<Text>> texts_;
  Text* current_ = nullptr;
};

}  // namespace quintavel
