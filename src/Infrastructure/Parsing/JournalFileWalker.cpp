#include "Infrastructure/Parsing/JournalFileWalker.h"

#include <QDir>
#include <QFileInfo>
#include <utility>
#include <variant>
#include <vector>

#include "Infrastructure/Parsing/IncludeResolver.h"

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
  // Shared, not copied per file: a visitor that keeps state sees every result of the tree.
  co_return co_await WalkFileAsync(std::move(entry_path), 0,
                                   std::make_shared<Visitor>(std::move(visitor)), cancel);
}

QCoro::Task<Result<Unit>> JournalFileWalker::WalkFileAsync(QString path, std::int32_t depth,
                                                           std::shared_ptr<Visitor> visitor,
                                                           CancellationToken cancel) {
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

  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk()) co_return std::move(exists).Error();
  if (!exists.Value()) {
    co_return Error{ErrorCode::JournalRepo::Load, QStringLiteral("File not found: ") + path};
  }
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return std::move(opened).Error();
  QByteArray bytes;
  {
    const std::shared_ptr<QIODevice> stream = std::move(opened).Value();
    bytes = stream->readAll();
    stream->close();
  }
  if (observer_) observer_(full_path, bytes);

  // Results before the first include go to the visitor as the parser produces them; from the
  // first include on they wait until the parse ends, because following an include means waiting
  // on the file system, which the parser's sink cannot do.
  std::vector<ParseResult> later;
  Result<Unit> failure;
  parser_.ParseFile(bytes, path, [&](ParseResult&& result) {
    cancel.ThrowIfCancellationRequested();
    if (later.empty() && !std::holds_alternative<IncludeParseResult>(result)) {
      failure = (*visitor)(result);
      return failure.IsOk();
    }
    later.push_back(std::move(result));
    return true;
  });
  if (!failure.IsOk()) co_return failure;
  bytes.clear();

  const QString folder = FolderOf(path);
  for (const ParseResult& result : later) {
    if (const auto* include = std::get_if<IncludeParseResult>(&result)) {
      Result<QStringList> resolved =
          co_await IncludeResolver::ResolveAsync(include->Path, folder, files_, cancel);
      if (!resolved.IsOk()) co_return std::move(resolved).Error();
      for (const QString& file : resolved.Value()) {
        Result<Unit> walked = co_await WalkFileAsync(file, depth + 1, visitor, cancel);
        if (!walked.IsOk()) co_return walked;
      }
    } else {
      Result<Unit> visited = (*visitor)(result);
      if (!visited.IsOk()) co_return visited;
    }
  }
  co_return Unit{};
}

}  // namespace quintavel
