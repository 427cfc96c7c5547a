#include "Infrastructure/Parsing/JournalFileWalker.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Common/MemoryTuning.h"
#include "Infrastructure/Parsing/IncludeResolver.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>

#include <cerrno>
#endif

namespace quintavel {

namespace {

// The parser reads a text this long or longer in parts side by side on the thread pool.
constexpr qsizetype kReadInPartsFrom = 512 * 1024;

#if defined(Q_OS_UNIX)
// Reads `size` bytes of the open file `fd` from `start` into `into`, in stretches side by side:
// mapping in the fresh block and copying into it, a long file's read is mostly page faults,
// which several threads take at once. Returns the bytes read from `start` on without a gap (fewer
// than `size` when the file ended sooner or a read failed).
qint64 ReadStretchesSideBySide(int fd, qint64 start, char* into, qint64 size) {
  constexpr qint64 kFewestBytesPerStretch = qint64{1} << 20;
  const qint64 threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
  const qint64 count = std::clamp(size / kFewestBytesPerStretch, qint64{1}, threads);
  // Whole pages per stretch, so no two threads map in the same page.
  const qint64 step = ((size + count - 1) / count + 4095) & ~qint64{4095};
  struct Stretch {
    qint64 From = 0;
    qint64 Size = 0;
    qint64 Read = 0;
  };
  std::vector<Stretch> stretches;
  for (qint64 from = 0; from < size; from += step) {
    stretches.push_back(Stretch{from, std::min(step, size - from), 0});
  }
  QtConcurrent::blockingMap(stretches, [fd, start, into](Stretch& stretch) {
    char* const begin = into + stretch.From;
    PopulatePages(begin, begin + stretch.Size);
    while (stretch.Read < stretch.Size) {
      const ssize_t got =
          ::pread(fd, begin + stretch.Read, static_cast<std::size_t>(stretch.Size - stretch.Read),
                  static_cast<off_t>(start + stretch.From + stretch.Read));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      stretch.Read += got;
    }
  });
  qint64 read = 0;
  for (const Stretch& stretch : stretches) {
    read += stretch.Read;
    if (stretch.Read < stretch.Size) break;
  }
  return read;
}
#endif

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
  // Shared, not copied per file: a visitor that keeps state sees every result of the tree.
  co_return co_await WalkFileAsync(std::move(entry_path), 0,
                                   std::make_shared<Visitor>(std::move(visitor)), cancel);
}

QCoro::Task<Result<Unit>> JournalFileWalker::WalkFileAsync(QString path, std::int32_t depth,
                                                           std::shared_ptr<Visitor> visitor,
                                                           CancellationToken cancel,
                                                           std::shared_ptr<ReadAhead> ahead) {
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
  Result<Unit> failure;
  const auto take = [&](ParseResult&& result) {
    cancel.ThrowIfCancellationRequested();
    if (later.empty() && !std::holds_alternative<IncludeParseResult>(result)) {
      failure = (*visitor)(result);
      return failure.IsOk();
    }
    later.push_back(std::move(result));
    return true;
  };
  QByteArray bytes;
  if (ahead && ahead->Parsing) {
    if (observer_) observer_(full_path, ahead->Bytes);
    // Awaited as a future of nothing: awaiting the results themselves would copy them.
    const QFuture<void> parsed = ahead->Parsed;
    co_await parsed;
    std::vector<ParseResult> results = std::move(ahead->Results);
    ahead.reset();
    for (ParseResult& result : results) {
      if (!take(std::move(result))) break;
    }
  } else {
    if (ahead) {
      bytes = std::move(ahead->Bytes);
      ahead.reset();
    } else {
      Result<std::optional<QByteArray>> read = co_await ReadInTurnAsync(path, depth, cancel);
      if (!read.IsOk()) co_return std::move(read).Error();
      std::optional<QByteArray> read_bytes = std::move(read).Value();
      if (!read_bytes) co_return Unit{};
      bytes = std::move(*read_bytes);
    }
    if (observer_) observer_(full_path, bytes);
    // Handed over: the parser gives back what it has read of a long file as it goes.
    parser_.ParseFile(std::move(bytes), path, take);
  }
  if (!failure.IsOk()) co_return failure;

  co_return co_await WalkIncludesAsync(std::move(path), depth, std::move(later), std::move(visitor),
                                       cancel);
}

QCoro::Task<Result<Unit>> JournalFileWalker::WalkIncludesAsync(QString path, std::int32_t depth,
                                                               std::vector<ParseResult> later,
                                                               std::shared_ptr<Visitor> visitor,
                                                               CancellationToken cancel) {
  // The included files are walked one after the other, each at the place of its include line,
  // as this one was: a long file is read in parts side by side, its results handed on as they
  // come. Short files (read in one part) are read a few ahead of their turn and parsed on the
  // thread pool meanwhile, so a folder of short files keeps the cores busy too; only those few
  // files' bytes and results wait.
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
  std::map<QString, std::shared_ptr<ReadAhead>> read_ahead;
  std::size_t next_ahead = 0;
  qint64 ahead_bytes = 0;
  const std::size_t most_ahead =
      static_cast<std::size_t>(std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
  std::size_t include_index = 0;
  std::size_t walked_files = 0;
  for (ParseResult& result : later) {
    if (std::holds_alternative<IncludeParseResult>(result)) {
      Result<QStringList>& files = resolved[include_index++];
      if (!files.IsOk()) co_return std::move(files).Error();
      for (const QString& file : files.Value()) {
        if (depth + 1 <= max_include_depth_) {
          next_ahead = std::max(next_ahead, walked_files);
          while (next_ahead < coming.size() && next_ahead < walked_files + most_ahead &&
                 ahead_bytes < kReadAheadBytes) {
            const QString coming_file = coming[next_ahead++];
            QString coming_key = FullPath(coming_file).toCaseFolded();
            if (visited_keys_.contains(coming_key) || read_ahead.count(coming_key) > 0) continue;
            std::shared_ptr<ReadAhead> early = co_await ReadAheadAsync(coming_file, cancel);
            if (!early) continue;
            ahead_bytes += early->Bytes.size();
            read_ahead.emplace(std::move(coming_key), std::move(early));
          }
          ++walked_files;
        }
        std::shared_ptr<ReadAhead> ahead_of_turn;
        if (const auto found = read_ahead.find(FullPath(file).toCaseFolded());
            found != read_ahead.end()) {
          ahead_of_turn = std::move(found->second);
          read_ahead.erase(found);
          ahead_bytes -= ahead_of_turn->Bytes.size();
        }
        Result<Unit> walked =
            co_await WalkFileAsync(file, depth + 1, visitor, cancel, std::move(ahead_of_turn));
        if (!walked.IsOk()) co_return walked;
      }
    } else {
      Result<Unit> visited = (*visitor)(result);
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
    if (depth > 0 && leave_out_unreadable_) {
      // hledger would stop here; the other files are still worth seeing, with the gap named.
      problems_.append(QStringLiteral("The included file %1 was not found, so its records "
                                      "are not shown.")
                           .arg(path));
      co_return std::optional<QByteArray>();
    }
    co_return Error{ErrorCode::JournalRepo::Load, QStringLiteral("File not found: ") + path};
  }
  Result<QByteArray> read = co_await ReadBytesAsync(path, cancel);
  if (!read.IsOk()) {
    if (depth > 0 && leave_out_unreadable_) {
      problems_.append(QStringLiteral("The included file %1 could not be read, so its records "
                                      "are not shown: %2")
                           .arg(path, read.Error().Message));
      co_return std::optional<QByteArray>();
    }
    co_return std::move(read).Error();
  }
  co_return std::optional<QByteArray>(std::move(read).Value());
}

QCoro::Task<std::shared_ptr<JournalFileWalker::ReadAhead>> JournalFileWalker::ReadAheadAsync(
    QString path, CancellationToken cancel) {
  // Whatever fails here fails again, and is reported, when the file's turn comes.
  const Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk() || !exists.Value()) co_return std::shared_ptr<ReadAhead>();
  Result<QByteArray> bytes = co_await ReadBytesAsync(path, cancel);
  if (!bytes.IsOk()) co_return std::shared_ptr<ReadAhead>();
  auto early = std::make_shared<ReadAhead>();
  early->Bytes = std::move(bytes).Value();
  if (early->Bytes.size() < kReadInPartsFrom) {
    early->Parsing = true;
    // The job keeps the entry it fills, so a walk that ends before the file's turn (a failure,
    // the file reached first through another include) may drop it.
    early->Parsed = QtConcurrent::run([parser = parser_, into = early, path]() {
      parser.ParseFile(into->Bytes, path, [&into](ParseResult&& result) {
        into->Results.push_back(std::move(result));
        return true;
      });
    });
  }
  co_return early;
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
    constexpr qint64 kReadSideBySideFrom = qint64{4} << 20;
    auto* const file = qobject_cast<QFileDevice*>(stream.get());
    if (file && file->handle() >= 0 && size >= kReadSideBySideFrom) {
      const qint64 start = stream->pos();
      read = ReadStretchesSideBySide(file->handle(), start, bytes.data(), size);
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
