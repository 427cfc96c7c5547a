#include "Infrastructure/Parsing/JournalFileWalker.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Common/MemoryTuning.h"
#include "Infrastructure/FileSystem/SideBySideRead.h"
#include "Infrastructure/Parsing/IncludeResolver.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel {

namespace {

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return QString();
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Absolute, with "." and ".." folded away; links are not resolved.
QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

JournalFileWalker::JournalFileWalker(std::shared_ptr<IFileSystem> files, JournalParser parser,
                                     std::int32_t max_include_depth)
    : files_(std::move(files)), parser_(std::move(parser)), max_include_depth_(max_include_depth) {}

QCoro::Task<Result<Unit>> JournalFileWalker::WalkAsync(QString entry_path, Visitor visitor,
                                                       CancellationToken cancel) {
  JournalParseQueue queue(parser_);
  queue_ = &queue;
  const auto forget = qScopeGuard([this] { queue_ = nullptr; });
  // Shared, not copied per file: a visitor that keeps state sees every result of the tree.
  Result<Unit> walked = co_await WalkFileAsync(
      std::move(entry_path), 0, std::make_shared<Visitor>(std::move(visitor)), cancel);
  co_return walked;
}

Result<Unit> JournalFileWalker::Visit(Visitor& visitor, ParseResult& result) {
  if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
    if (commodity->DecimalMark) marks_.insert(commodity->Commodity, *commodity->DecimalMark);
  }
  return visitor(result);
}

QCoro::Task<Result<Unit>> JournalFileWalker::WalkFileAsync(QString path, std::int32_t depth,
                                                           std::shared_ptr<Visitor> visitor,
                                                           CancellationToken cancel,
                                                           std::unique_ptr<QueuedText> ahead) {
  if (depth > max_include_depth_) {
    co_return Error{ErrorCode::JournalRepo::Load, QStringLiteral("Include depth exceeds ") +
                                                      QString::number(max_include_depth_) +
                                                      QStringLiteral(": ") + path};
  }
  cancel.ThrowIfCancellationRequested();

  // A file enters the set before it is looked for, so a missing one is not looked for twice.
  const QString full_path = FullPath(path);
  const QString key = full_path.toCaseFolded();
  if (visited_keys_.contains(key)) co_return Unit{};
  visited_keys_.insert(key);
  visited_.append(full_path);

  // Results before the first include go to the visitor as they come; from the first include on
  // they wait until the file's results are all in, because following an include means waiting
  // on the file system.
  std::vector<ParseResult> later;
  std::size_t visited_before_include = 0;
  // The marks the file's own reading holds at its first include.
  JournalParser::DecimalMarks own_marks = marks_;
  Result<Unit> failure;
  // Whether anything of the file reads: a file of random bytes gives only unread lines.
  bool any_read = false;
  bool any_unread = false;
  const JournalParser::Sink take = [&](ParseResult&& result) {
    cancel.ThrowIfCancellationRequested();
    if (std::holds_alternative<SkippedParseResult>(result) ||
        std::holds_alternative<ErrorParseResult>(result)) {
      any_unread = true;
    } else if (!std::holds_alternative<CommentParseResult>(result)) {
      any_read = true;
    }
    if (later.empty() && !std::holds_alternative<IncludeParseResult>(result)) {
      ++visited_before_include;
      if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
        if (commodity->DecimalMark) {
          own_marks.insert(commodity->Commodity, *commodity->DecimalMark);
        }
      }
      failure = Visit(*visitor, result);
      return failure.IsOk();
    }
    later.push_back(std::move(result));
    return true;
  };
  // The file reads with the marks the files before it declared.
  const JournalParser::DecimalMarks start_marks = marks_;
  if (!start_marks.isEmpty()) marks_points_[full_path].push_back(MarksPoint{0, start_marks});
  std::unique_ptr<QueuedText> text = std::move(ahead);
  if (text && text->Marks != start_marks) {
    // Read ahead with the marks foreseen then; a file before it declared others.
    QByteArray bytes = queue_->Bytes(text->Ticket);
    text.reset();
    text = QueueText(std::move(bytes), path, start_marks);
  }
  if (!text) {
    Result<std::optional<QByteArray>> read = co_await ReadInTurnAsync(path, depth, cancel);
    if (!read.IsOk()) co_return std::move(read).Error();
    std::optional<QByteArray> bytes = std::move(read).Value();
    if (!bytes) co_return Unit{};
    // Handed over: the parser gives back what it has read of a long file as it goes.
    text = QueueText(std::move(*bytes), path, start_marks);
  }
  // A short file's bytes are kept for reading its lines after an include again, should the
  // included files declare decimal marks; a long one is read again from the disk then.
  QByteArray kept;
  if (text->Size <= kKeptForIncludesBytes) kept = queue_->Bytes(text->Ticket);
  if (observer_) observer_(full_path, queue_->Bytes(text->Ticket));
  // While this file's last parts are handed on, the files after it are read and their parts
  // started.
  while (queue_->HandOnPart(text->Ticket, take)) {
    if (queue_->WantsMore()) co_await FeedQueueAsync(cancel);
  }
  text.reset();
  if (!failure.IsOk()) co_return failure;
  if (any_unread && !any_read) {
    problems_.append(QStringLiteral("The file %1 could not be read as a journal: none of its "
                                    "lines is a record or a directive, so nothing of it is "
                                    "shown.")
                         .arg(full_path));
  }
  if (later.empty()) co_return Unit{};

  // A named context: g++ 12 destroys temporaries of an expression holding a co_await twice.
  IncludeContext context{std::move(kept), start_marks, std::move(own_marks),
                         visited_before_include};
  co_return co_await WalkIncludesAsync(std::move(path), depth, std::move(later), std::move(context),
                                       std::move(visitor), cancel);
}

QCoro::Task<Result<Unit>> JournalFileWalker::WalkIncludesAsync(QString path, std::int32_t depth,
                                                               std::vector<ParseResult> later,
                                                               IncludeContext context,
                                                               std::shared_ptr<Visitor> visitor,
                                                               CancellationToken cancel) {
  // The included files are walked one after the other, each at the place of its include line,
  // as this one was, their results handed on as they come. The next files are read ahead of
  // their turn while the walk's queue has room for their parts, so the threads go on from one
  // file to the next; only the queue's window of parts and those few files' bytes wait.
  const QString folder = FolderOf(path);
  std::vector<Result<QStringList>> resolved;
  // The files of the includes, in the order they come up.
  std::vector<QString> coming;
  for (const ParseResult& result : later) {
    const auto* include = std::get_if<IncludeParseResult>(&result);
    if (!include) continue;
    // Awaited on its own line: g++ 12 destroys temporaries of an expression holding a co_await
    // twice.
    Result<QStringList> files =
        co_await IncludeResolver::ResolveAsync(include->Path, folder, files_, cancel);
    resolved.push_back(std::move(files));
    if (!resolved.back().IsOk() || depth + 1 > max_include_depth_) continue;
    for (const QString& file : resolved.back().Value()) coming.push_back(file);
  }
  Level level;
  level.Coming = std::move(coming);
  levels_.push_back(&level);
  const auto leave = qScopeGuard([this] { levels_.pop_back(); });
  std::size_t include_index = 0;
  // The marks this file's own reading had at each place: its start's and its own directives'.
  JournalParser::DecimalMarks read_with = context.MarksAtFirstInclude;
  JournalParser::MarksAfterIncludes after_includes;
  for (std::size_t at = 0; at < later.size(); ++at) {
    ParseResult& result = later[at];
    if (const auto* include_line = std::get_if<IncludeParseResult>(&result)) {
      const qint64 line_offset = include_line->LineOffset;
      Result<QStringList>& files = resolved[include_index++];
      if (!files.IsOk()) co_return std::move(files).Error();
      for (const QString& file : files.Value()) {
        if (depth + 1 <= max_include_depth_) {
          level.Next = std::max(level.Next, level.Walked);
          co_await FeedQueueAsync(cancel);
          ++level.Walked;
        }
        std::unique_ptr<QueuedText> ahead_of_turn;
        if (const auto found = level.Ahead.find(FullPath(file).toCaseFolded());
            found != level.Ahead.end()) {
          ahead_of_turn = std::move(found->second);
          level.Ahead.erase(found);
          level.AheadBytes -= ahead_of_turn->Size;
        }
        Result<Unit> walked =
            co_await WalkFileAsync(file, depth + 1, visitor, cancel, std::move(ahead_of_turn));
        if (!walked.IsOk()) co_return walked;
      }
      if (marks_ != read_with) {
        // The included files declared decimal marks: the lines after the include read with
        // them, as hledger reads them. The file is read again from its start with the marks
        // after each such include, and its results after this one take the place of those read
        // before.
        after_includes[line_offset] = marks_;
        // Inside the include line: no record starts there, and the file's start keeps 0.
        marks_points_[FullPath(path)].push_back(MarksPoint{line_offset + 1, marks_});
        read_with = marks_;
        QByteArray bytes = context.Bytes;
        if (bytes.isNull()) {
          Result<QByteArray> again = co_await ReadBytesAsync(path, cancel);
          if (!again.IsOk()) co_return std::move(again).Error();
          bytes = std::move(again).Value();
        }
        std::vector<ParseResult> reread;
        parser_.ParseWithMarksAfterIncludes(
            bytes, path,
            [&reread](ParseResult&& again) {
              reread.push_back(std::move(again));
              return true;
            },
            context.StartMarks, after_includes);
        const std::size_t done = context.VisitedBeforeInclude + at + 1;
        if (reread.size() >= done) {
          later.erase(later.begin() + static_cast<std::ptrdiff_t>(at + 1), later.end());
          std::move(reread.begin() + static_cast<std::ptrdiff_t>(done), reread.end(),
                    std::back_inserter(later));
        }
      }
    } else {
      if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
        if (commodity->DecimalMark) read_with.insert(commodity->Commodity, *commodity->DecimalMark);
      }
      Result<Unit> visited = Visit(*visitor, result);
      if (!visited.IsOk()) co_return visited;
    }
  }
  co_return Unit{};
}

QCoro::Task<Result<std::optional<QByteArray>>> JournalFileWalker::ReadInTurnAsync(
    QString path, std::int32_t depth, CancellationToken cancel) {
  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk()) co_return std::move(exists).Error();
  if (!exists.Value()) {
    // A device, a pipe or a folder is there but is no file to read ("include /dev/zero").
    const QFileInfo info(path);
    const bool irregular = info.exists() && !info.isFile();
    if (depth > 0 && leave_out_unreadable_) {
      // hledger would stop here; the other files are still worth seeing, with the gap named.
      problems_.append((irregular
                            ? QStringLiteral("The included file %1 is not a regular file, so its "
                                             "records are not shown.")
                            : QStringLiteral("The included file %1 was not found, so its records "
                                             "are not shown."))
                           .arg(path));
      co_return std::optional<QByteArray>();
    }
    if (irregular) {
      co_return Error{ErrorCode::JournalRepo::Load, QStringLiteral("Not a regular file: ") + path};
    }
    // A folder that may not be entered hides its files: the folder is what to name.
    const QFileInfo folder(info.absolutePath());
    if (depth == 0 && folder.isDir() && !(folder.isReadable() && folder.isExecutable())) {
      co_return Error{ErrorCode::JournalRepo::Load,
                      QStringLiteral("The folder %1 cannot be opened: Permission denied")
                          .arg(folder.absoluteFilePath())};
    }
    co_return Error{ErrorCode::JournalRepo::Load, QStringLiteral("File not found: ") + path};
  }
  Result<QByteArray> read = co_await ReadBytesAsync(path, cancel);
  if (!read.IsOk()) {
    if (depth > 0 && leave_out_unreadable_) {
      problems_.append(QStringLiteral("The included file %1 could not be read, so its records "
                                      "are not shown: %2")
                           .arg(path, read.Error().Message));
      left_out_.append(FullPath(path));
      co_return std::optional<QByteArray>();
    }
    // "Permission denied" alone does not say which file.
    Error failed = std::move(read).Error();
    if (!failed.Message.contains(path)) {
      failed.Message = QStringLiteral("Cannot read %1: %2").arg(path, failed.Message);
    }
    co_return failed;
  }
  co_return std::optional<QByteArray>(std::move(read).Value());
}

QCoro::Task<> JournalFileWalker::FeedQueueAsync(CancellationToken cancel) {
  if (levels_.empty() || !queue_) co_return;
  Level& level = *levels_.back();
  const std::size_t most_ahead =
      static_cast<std::size_t>(std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
  while (level.Next < level.Coming.size() && level.Next < level.Walked + most_ahead &&
         level.AheadBytes < kReadAheadBytes && queue_->WantsMore()) {
    const QString coming_file = level.Coming[level.Next++];
    QString coming_key = FullPath(coming_file).toCaseFolded();
    if (visited_keys_.contains(coming_key) || level.Ahead.count(coming_key) > 0) continue;
    std::unique_ptr<QueuedText> early = co_await ReadAheadAsync(coming_file, cancel);
    if (!early) continue;
    level.AheadBytes += early->Size;
    level.Ahead.emplace(std::move(coming_key), std::move(early));
  }
}

QCoro::Task<std::unique_ptr<JournalFileWalker::QueuedText>> JournalFileWalker::ReadAheadAsync(
    QString path, CancellationToken cancel) {
  // Whatever fails here fails again, and is reported, when the file's turn comes.
  const Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk() || !exists.Value()) co_return std::unique_ptr<QueuedText>();
  Result<QByteArray> bytes = co_await ReadBytesAsync(path, cancel);
  if (!bytes.IsOk()) co_return std::unique_ptr<QueuedText>();
  // Its parts start as the queue has room; a walk that ends before the file's turn (a failure,
  // the file reached first through another include) drops it.
  co_return QueueText(std::move(bytes).Value(), path, marks_);
}

std::unique_ptr<JournalFileWalker::QueuedText> JournalFileWalker::QueueText(
    QByteArray&& bytes, const QString& path, JournalParser::DecimalMarks marks) {
  auto text = std::make_unique<QueuedText>();
  text->Size = bytes.size();
  text->Marks = marks;
  text->Ticket = queue_->Add(std::move(bytes), path, std::move(marks));
  text->Queue = queue_;
  return text;
}

QCoro::Task<Result<QByteArray>> JournalFileWalker::ReadBytesAsync(QString path,
                                                                  CancellationToken cancel) {
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return std::move(opened).Error();
  const std::shared_ptr<QIODevice> stream = std::move(opened).Value();
  QByteArray bytes;
  if (stream->isSequential()) {
    bytes = stream->readAll();
  } else {
    // Read at the size the file has, into a block of exactly that size: reading in steps
    // would grow the block (and hold it twice while it moves) as the file comes in.
    const qint64 size = stream->size() - stream->pos();
    if (size > kMaxFileBytes) {
      stream->close();
      co_return Error{ErrorCode::JournalRepo::Load,
                      QStringLiteral("The file %1 is %2 MB; journal files larger than %3 MB are "
                                     "not read.")
                          .arg(path)
                          .arg(size >> 20)
                          .arg(kMaxFileBytes >> 20)};
    }
    bytes.resize(static_cast<qsizetype>(std::max<qint64>(size, 0)));
    AdviseLargePages(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    qint64 read = 0;
#if defined(Q_OS_UNIX)
    // A long file on disk is read in stretches side by side, past the device's own buffer.
    auto* const file = qobject_cast<QFileDevice*>(stream.get());
    if (file && file->handle() >= 0 && size >= kReadSideBySideFrom) {
      const qint64 start = stream->pos();
      read = ReadSideBySide(file->handle(), start, bytes.data(), size);
      stream->seek(start + read);
    }
#endif
    if (read == 0) {
      // The read would fault the block in page by page.
      PopulatePages(bytes.constData(), bytes.constData() + bytes.size());
    }
    while (read < bytes.size()) {
      const qint64 got = stream->read(bytes.data() + read, bytes.size() - read);
      if (got <= 0) break;
      read += got;
    }
    if (read < 0) read = 0;
    bytes.truncate(static_cast<qsizetype>(read));
    // A file that grew while it was read: the rest comes in steps.
    if (read == size && !stream->atEnd()) bytes += stream->readAll();
  }
  stream->close();
  co_return bytes;
}

}  // namespace quintavel
