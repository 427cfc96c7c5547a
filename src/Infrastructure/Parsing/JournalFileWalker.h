#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResultFwd.h"

namespace quintavel {

// Reads a journal's tree of files from its entry file, depth first, following each include
// directive where it stands. One walker serves one load: the files it has visited stay visited
// across its walks, so a file reached twice (by another include, by a later walk) is read once.
// Walks with one walker run one after the other.
class JournalFileWalker {
 public:
  // Receives every parse result but includes, in order; a failure stops the walk.
  // The visitor may take what it keeps out of the result: it is not read again.
  using Visitor = std::function<Result<Unit>(ParseResult&)>;

  JournalFileWalker(std::shared_ptr<IFileSystem> files, JournalParser parser,
                    std::int32_t max_include_depth);

  // The largest file read: a journal file is held in memory whole, several times over while it
  // is read, so a larger one is refused rather than exhausting the memory.
  static constexpr qint64 kMaxFileBytes = qint64{1} << 30;
  // At most this many bytes of included files are read ahead of their turn.
  static constexpr qint64 kReadAheadBytes = qint64{8} << 20;

  // Walks `entry_path` (at depth 0) and everything it includes. The first failure anywhere in
  // the tree is the result, unchanged; but see SetLeaveOutUnreadableIncludes. The results of an
  // included file reach the visitor at the place of its include line; each result carries the path
  // under which its file was reached. Cancellation and exceptions raised by the visitor or the
  // parser propagate to the caller.
  QCoro::Task<Result<Unit>> WalkAsync(QString entry_path, Visitor visitor,
                                      CancellationToken cancel = {});

  // The full paths of the files visited so far, in the order they were first reached (a missing
  // file included: it counts as visited once it was looked for).
  const QStringList& VisitedFiles() const noexcept { return visited_; }
  // With `leave_out`, an included file that is missing or cannot be read (too large, say) is left
  // out, as if its include line were not there, and named in Problems(); the walk goes on with
  // the other files. The entry file itself must still be read.
  void SetLeaveOutUnreadableIncludes(bool leave_out) { leave_out_unreadable_ = leave_out; }
  // One message per included file left out, saying which file and why.
  const QStringList& Problems() const noexcept { return problems_; }
  // The full paths of the included files that are there but were left out unread (too large,
  // unreadable): among VisitedFiles, but not read.
  const QStringList& LeftOutFiles() const noexcept { return left_out_; }

  // Where the decimal marks in force in a file change from outside it: at its start (what the
  // files read before it declared) and after an include line whose files declared more. Offsets
  // count the file's bytes as the parser does (after a byte-order mark).
  struct MarksPoint {
    qint64 Offset = 0;
    JournalParser::DecimalMarks Marks;
    bool operator==(const MarksPoint&) const = default;
  };
  // By full path, the files whose marks come (in part) from outside them, in the order of the
  // walk; every other file reads with the marks it declares itself.
  const QHash<QString, std::vector<MarksPoint>>& MarksFromOutside() const noexcept {
    return marks_points_;
  }

  // Called with each file's full path and bytes as they are read, before they are parsed.
  using FileObserver = std::function<void(const QString& full_path, const QByteArray& bytes)>;
  void SetFileObserver(FileObserver observer) { observer_ = std::move(observer); }

 private:
  // A file's text queued to be read, dropped from the queue unless handed on.
  struct QueuedText {
    JournalParseQueue* Queue = nullptr;
    JournalParseQueue::Ticket Ticket = 0;
    qint64 Size = 0;
    // The decimal marks it is read with.
    JournalParser::DecimalMarks Marks;
    QueuedText() = default;
    QueuedText(const QueuedText&) = delete;
    QueuedText& operator=(const QueuedText&) = delete;
    ~QueuedText() {
      if (Queue) Queue->Drop(Ticket);
    }
  };
  // The included files of one file, walked one after the other; some read ahead of their turn.
  struct Level {
    std::vector<QString> Coming;
    // The next of Coming to read ahead, and how many have had their turn.
    std::size_t Next = 0;
    std::size_t Walked = 0;
    qint64 AheadBytes = 0;
    // By case-folded full path.
    std::map<QString, std::unique_ptr<QueuedText>> Ahead;
  };

  QCoro::Task<Result<Unit>> WalkFileAsync(QString path, std::int32_t depth,
                                          std::shared_ptr<Visitor> visitor,
                                          CancellationToken cancel,
                                          std::unique_ptr<QueuedText> ahead = nullptr);
  // A file up to its first include: its bytes when kept, the marks in force at its start and at
  // the include, and how many of its results went to the visitor before the include.
  struct IncludeContext {
    QByteArray Bytes;
    JournalParser::DecimalMarks StartMarks;
    JournalParser::DecimalMarks MarksAtFirstInclude;
    std::size_t VisitedBeforeInclude = 0;
  };
  static constexpr qint64 kKeptForIncludesBytes = qint64{4} << 20;
  // The files the include lines among `later` (the file's results from its first include on)
  // name, each walked at the place of its include line; the other results go to the visitor.
  QCoro::Task<Result<Unit>> WalkIncludesAsync(QString path, std::int32_t depth,
                                              std::vector<ParseResult> later,
                                              IncludeContext context,
                                              std::shared_ptr<Visitor> visitor,
                                              CancellationToken cancel);
  // A file's bytes read at its turn; none for an included file left out (a missing or unreadable
  // one, with SetLeaveOutUnreadableIncludes), its problem noted.
  QCoro::Task<Result<std::optional<QByteArray>>> ReadInTurnAsync(QString path, std::int32_t depth,
                                                                 CancellationToken cancel);
  // Reads the next files of the innermost walk of includes ahead of their turn, into the queue,
  // while it has room for their parts.
  QCoro::Task<> FeedQueueAsync(CancellationToken cancel);
  // Reads `path` ahead of its turn; none when it cannot be read now (its turn reports why).
  QCoro::Task<std::unique_ptr<QueuedText>> ReadAheadAsync(QString path, CancellationToken cancel);
  QCoro::Task<Result<QByteArray>> ReadBytesAsync(QString path, CancellationToken cancel);
  // Adds a file's bytes to the walk's queue; dropped from it unless handed on.
  std::unique_ptr<QueuedText> QueueText(QByteArray&& bytes, const QString& path,
                                        JournalParser::DecimalMarks marks);
  // Hands `result` to the visitor, keeping the marks in force up to date.
  Result<Unit> Visit(Visitor& visitor, ParseResult& result);

  std::shared_ptr<IFileSystem> files_;
  JournalParser parser_;
  std::int32_t max_include_depth_;
  QStringList visited_;
  QStringList problems_;
  QStringList left_out_;
  // The decimal marks in force at the walk's place: every commodity directive read so far, the
  // last one of a commodity winning, as hledger reads a tree of files.
  JournalParser::DecimalMarks marks_;
  QHash<QString, std::vector<MarksPoint>> marks_points_;
  bool leave_out_unreadable_ = false;
  // The visited full paths case-folded: files are compared without regard to letter case.
  QSet<QString> visited_keys_;
  FileObserver observer_;
  // The walk's texts: one stream of parts across the files, so the threads do not wait at the
  // end of each file.
  JournalParseQueue* queue_ = nullptr;
  // The walks of includes under way, innermost last.
  std::vector<Level*> levels_;
};

}  // namespace quintavel
