#include "Infrastructure/Persistence/JournalBlockWriter.h"

#include <QHash>
#include <utility>

#include "Infrastructure/FileSystem/DesktopFileSystem.h"

namespace quintavel {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// A byte-order mark of UTF-16 or UTF-32: such a file is rewritten change by change.
bool HasWideMark(QByteArrayView raw) {
  return raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF") ||
         raw.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4));
}

// The file's bytes while changes are applied from its end towards its start. The bytes before
// `cut_` are still those of `base_`; everything from `cut_` on has been rebuilt and is kept as
// pieces, last piece first, so a change near the start never moves the bytes after it.
class Splicer {
 public:
  explicit Splicer(QByteArrayView body) : base_(body.toByteArray()), cut_(base_.size()) {}

  Result<Unit> Apply(qint64 offset, const QByteArray& replacement) {
    const qint64 size = cut_ + rebuilt_size_;
    if (offset < 0 || offset > size) {
      return Error{
          ErrorCode::FileSystem::SeekWrite,
          QStringLiteral("Offset %1 is outside the file (%2 bytes)").arg(offset).arg(size)};
    }
    if (!BlockEndsBeforeCut(offset)) Flatten();
    const qint64 end =
        DesktopFileSystem::FindTransactionEnd(QByteArrayView(base_).first(cut_), offset);
    if (end < cut_) Prepend(base_.sliced(end, cut_ - end));
    Prepend(replacement);
    cut_ = offset;
    return Unit{};
  }

  QByteArray Take() {
    Flatten();
    return std::move(base_);
  }

 private:
  // Whether the block at `offset` can be delimited from the bytes before the cut alone: the
  // search for its end reads forward from the offset, and the rebuilt part starts on a line of its
  // own that is neither blank nor indented (a record's header), which ends any block, so the
  // answer is the same as over the whole file.
  bool BlockEndsBeforeCut(qint64 offset) const {
    if (pieces_.empty()) return true;
    if (offset >= cut_) return false;
    const char before = base_[cut_ - 1];
    if (before != '\n' && before != '\r') return false;
    const auto first = static_cast<unsigned char>(pieces_.back().front());
    return first < 0x80 && first != ' ' && first != '\t' && first != '\v' && first != '\f' &&
           first != '\r' && first != '\n';
  }

  void Prepend(QByteArray piece) {
    if (piece.isEmpty()) return;
    rebuilt_size_ += piece.size();
    pieces_.push_back(std::move(piece));
  }

  void Flatten() {
    if (pieces_.empty()) {
      base_.truncate(cut_);
      return;
    }
    QByteArray joined;
    joined.reserve(cut_ + rebuilt_size_);
    joined.append(QByteArrayView(base_).first(cut_));
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) joined.append(*it);
    base_ = std::move(joined);
    pieces_.clear();
    rebuilt_size_ = 0;
    cut_ = base_.size();
  }

  QByteArray base_;
  qint64 cut_;
  std::vector<QByteArray> pieces_;
  qint64 rebuilt_size_ = 0;
};

}  // namespace

JournalBlockWriter::JournalBlockWriter(std::shared_ptr<IFileSystem> files)
    : files_(std::move(files)) {}

QByteArray JournalBlockWriter::Splice(QByteArrayView body, const std::vector<Change>& changes,
                                      std::vector<Result<Unit>>& results) {
  Splicer splicer(body);
  results.clear();
  results.reserve(changes.size());
  for (const Change& change : changes) {
    results.push_back(splicer.Apply(change.Offset, change.Text.toUtf8()));
  }
  return splicer.Take();
}

QCoro::Task<std::vector<Result<Unit>>> JournalBlockWriter::RewriteAsync(std::vector<Change> changes,
                                                                        BeforeFile before_file,
                                                                        Written written,
                                                                        CancellationToken cancel) {
  // Files in order of first appearance; each file's changes keep their order.
  QStringList files;
  QHash<QString, std::vector<std::size_t>> positions;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    auto found = positions.find(changes[i].File);
    if (found == positions.end()) {
      files.append(changes[i].File);
      found = positions.insert(changes[i].File, {});
    }
    found->push_back(i);
  }

  std::vector<Result<Unit>> results(changes.size());
  for (const QString& file : files) {
    if (before_file) before_file(file);
    const std::vector<std::size_t>& indices = positions[file];
    std::vector<Change> file_changes;
    file_changes.reserve(indices.size());
    for (const std::size_t index : indices) file_changes.push_back(std::move(changes[index]));
    std::vector<Result<Unit>> file_results =
        co_await RewriteFileAsync(file, std::move(file_changes), cancel);
    for (std::size_t k = 0; k < indices.size(); ++k) {
      results[indices[k]] = std::move(file_results[k]);
      if (written && results[indices[k]].IsOk()) written(indices[k]);
    }
  }
  co_return results;
}

QCoro::Task<std::vector<Result<Unit>>> JournalBlockWriter::RewriteFileAsync(
    QString path, std::vector<Change> changes, CancellationToken cancel) {
  auto opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return co_await SeekWriteEachAsync(path, std::move(changes), cancel);
  const std::shared_ptr<QIODevice> device = opened.Value();
  const QByteArray raw = device->readAll();
  const bool read_whole = device->atEnd();
  device->close();
  if (!read_whole || HasWideMark(raw)) {
    co_return co_await SeekWriteEachAsync(path, std::move(changes), cancel);
  }

  const bool has_mark = raw.startsWith(kUtf8Mark);
  const qsizetype mark_length = has_mark ? 3 : 0;
  std::vector<Result<Unit>> results;
  const QByteArray body = Splice(QByteArrayView(raw).sliced(mark_length), changes, results);
  bool any_applied = false;
  for (const auto& result : results) any_applied = any_applied || result.IsOk();
  if (!any_applied) co_return results;

  // The text interface writes UTF-8: the new bytes go through it only when they come back out
  // exactly (QString::fromUtf8 drops a byte-order mark, so the mark is put back as a character).
  QString text = QString::fromUtf8(body);
  if (has_mark) text.prepend(QChar(0xFEFF));
  const QByteArray expected = has_mark ? QByteArray(kUtf8Mark) + body : body;
  if (text.toUtf8() != expected) {
    co_return co_await SeekWriteEachAsync(path, std::move(changes), cancel);
  }

  const auto write = co_await files_->WriteAllTextAsync(path, std::move(text), cancel);
  if (!write.IsOk()) {
    for (auto& result : results) {
      if (result.IsOk()) result = write.Error();
    }
  }
  co_return results;
}

QCoro::Task<std::vector<Result<Unit>>> JournalBlockWriter::SeekWriteEachAsync(
    QString path, std::vector<Change> changes, CancellationToken cancel) {
  std::vector<Result<Unit>> results;
  results.reserve(changes.size());
  for (Change& change : changes) {
    results.push_back(
        co_await files_->SeekWriteAsync(path, change.Offset, std::move(change.Text), cancel));
  }
  co_return results;
}

}  // namespace quintavel
