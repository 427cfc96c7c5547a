#include "Infrastructure/Persistence/JournalBlockWriter.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

#include "Common/SideBySide.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Persistence/RecordTextMerge.h"

namespace quintavel {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// A byte-order mark of UTF-16 or UTF-32: such a file is rewritten change by change.
bool HasWideMark(QByteArrayView raw) {
  return raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF") ||
         raw.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4));
}

// A wide file's text as UTF-8, which is what the parser's offsets count.
QByteArray WideBody(const QByteArray& raw) {
  auto encoding = QStringConverter::encodingForData(raw);
  if (!encoding) return {};
  QStringDecoder decoder(*encoding);
  const QString text = decoder(raw);
  return text.toUtf8();
}

bool IsBlankBytes(QByteArrayView bytes) {
  for (const char c : bytes) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    if (static_cast<unsigned char>(c) < 0x80) return false;
    const QString text = QString::fromUtf8(bytes);
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isSpace(); });
  }
  return true;
}

Error ChangedOnDisk(const QString& file) {
  return Error{ErrorCode::JournalRepo::ChangedOnDisk,
               QStringLiteral("The journal file %1 was changed on disk since it was loaded, so "
                              "nothing was written. The journal has been read again; please make "
                              "the change once more.")
                   .arg(file)};
}

// The file's bytes while changes are applied from its end towards its start. The bytes before
// `cut_` are still those of `base_`; everything from `cut_` on has been rebuilt and is kept as
// pieces, last piece first, so a change near the start never moves the bytes after it. The kept
// stretches of the text are views of it, not copies: the file's bytes are copied once, into the
// text that is written.
class Splicer {
 public:
  // `body` must outlive the splicer.
  explicit Splicer(QByteArrayView body) : base_(body), cut_(body.size()) {}

  // `keep_after` is where the replaced bytes end when the caller knows the record's extent: the
  // blank lines after it then stay (all but the one its new text brings along).
  // `text` breaks its lines with "\n"; it takes the line break of the line at `offset`.
  Result<Unit> Apply(qint64 offset, const QByteArray& text,
                     std::optional<qint64> keep_after = std::nullopt,
                     std::optional<QByteArray> ready = std::nullopt) {
    const qint64 size = cut_ + rebuilt_size_;
    if (offset < 0 || offset > size) {
      return Error{
          ErrorCode::FileSystem::SeekWrite,
          QStringLiteral("Offset %1 is outside the file (%2 bytes)").arg(offset).arg(size)};
    }
    if (!BlockEndsBeforeCut(offset)) Flatten();
    QByteArray replacement = ready ? std::move(*ready) : WithLineEnding(text, EndingAt(offset));
    qint64 end = DesktopFileSystem::FindTransactionEnd(base_.first(cut_), offset);
    if (keep_after && *keep_after >= offset && *keep_after < end) end = *keep_after;
    if (QByteArrayView(replacement) != base_.sliced(offset, end - offset)) ++altered_;
    if (end < cut_) Prepend(Piece{{}, base_.sliced(end, cut_ - end)});
    if (!replacement.isEmpty()) {
      const QByteArrayView view(replacement);
      Prepend(Piece{std::move(replacement), view});
    }
    cut_ = offset;
    return Unit{};
  }

  // LineEndingAt over the bytes as they now stand.
  QByteArray EndingAt(qint64 offset) const {
    for (qint64 i = offset; i < cut_; ++i) {
      if (base_[i] == '\n') return QByteArray("\n");
      if (base_[i] == '\r') {
        if (i + 1 < cut_) return QByteArray(base_[i + 1] == '\n' ? "\r\n" : "\r");
        break;  // what follows lies in the rebuilt part
      }
    }
    return LineEndingAt(Joined({}), offset);
  }

  // `prefix` followed by the bytes as they now stand.
  QByteArray Take(QByteArrayView prefix) const { return Joined(prefix); }

  // How many changes put other bytes in place of the ones they replaced. With none the bytes are
  // as they were; with one they differ (the others left the bytes as they found them).
  int Altered() const { return altered_; }

 private:
  // A stretch of the rebuilt part: a view of the file's bytes or of a text it owns (a
  // QByteArray's data does not move with the QByteArray).
  struct Piece {
    QByteArray Owned;
    QByteArrayView View;
  };

  // Whether the block at `offset` can be delimited from the bytes before the cut alone: the
  // search for its end reads forward from the offset, and the rebuilt part starts on a line of its
  // own that is neither blank nor indented (a record's header), which ends any block, so the
  // answer is the same as over the whole file.
  bool BlockEndsBeforeCut(qint64 offset) const {
    if (pieces_.empty()) return true;
    if (offset >= cut_) return false;
    const char before = base_[cut_ - 1];
    if (before != '\n' && before != '\r') return false;
    const auto first = static_cast<unsigned char>(pieces_.back().View.front());
    return first < 0x80 && first != ' ' && first != '\t' && first != '\v' && first != '\f' &&
           first != '\r' && first != '\n';
  }

  void Prepend(Piece piece) {
    if (piece.View.isEmpty()) return;
    rebuilt_size_ += piece.View.size();
    pieces_.push_back(std::move(piece));
  }

  QByteArray Joined(QByteArrayView prefix) const {
    std::vector<QByteArrayView> parts;
    parts.reserve(pieces_.size() + 2);
    parts.push_back(prefix);
    parts.push_back(base_.first(cut_));
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) parts.push_back(it->View);
    return JoinSideBySide(parts);
  }

  // The bytes as they now stand become the base (a change that reaches into the rebuilt part).
  void Flatten() {
    if (pieces_.empty()) return;
    owned_base_ = Joined({});
    base_ = owned_base_;
    pieces_.clear();
    rebuilt_size_ = 0;
    cut_ = base_.size();
  }

  QByteArray owned_base_;
  QByteArrayView base_;
  qint64 cut_;
  std::vector<Piece> pieces_;
  qint64 rebuilt_size_ = 0;
  int altered_ = 0;
};

}  // namespace

void JournalBlockWriter::AlreadyRead(QString path, QByteArray bytes) {
  already_read_.emplace(std::move(path), std::move(bytes));
}

JournalBlockWriter::JournalBlockWriter(std::shared_ptr<IFileSystem> files)
    : files_(std::move(files)) {}

JournalBlockWriter::Change JournalBlockWriter::ReplaceRecord(const SourceLocation& source,
                                                             QString text, QString read_as) {
  return Change{source.File, source.StartOffset, std::move(text), source, std::move(read_as)};
}

bool JournalBlockWriter::StillHolds(QByteArrayView body, const SourceLocation& expected) {
  if (expected.TextHash == 0) return true;
  const qint64 start = expected.StartOffset;
  const qint64 end = start + expected.Length;
  if (start < 0 || expected.Length < 0 || end > body.size()) return false;
  // The record's header starts a line.
  if (start > 0 && body[start - 1] != '\n' && body[start - 1] != '\r') return false;
  if (SourceLocation::HashText(body.data() + start, static_cast<std::size_t>(expected.Length)) !=
      expected.TextHash) {
    return false;
  }
  // Nothing but blank lines may have joined the block the rewrite replaces.
  const qint64 block_end = DesktopFileSystem::FindTransactionEnd(body, start);
  return block_end >= end && IsBlankBytes(body.sliced(end, block_end - end));
}

bool JournalBlockWriter::IsChangedOnDisk(const Result<Unit>& result) {
  return !result.IsOk() && result.Error().Code == ErrorCode::JournalRepo::ChangedOnDisk;
}

namespace {

// `prefix` followed by `body` with the changes applied (see JournalBlockWriter::Splice).
QByteArray SpliceAfter(QByteArrayView prefix, QByteArrayView body,
                       const std::vector<JournalBlockWriter::Change>& changes,
                       std::vector<Result<Unit>>& results, int* altered = nullptr) {
  Splicer splicer(body);
  results.clear();
  results.reserve(changes.size());
  for (const JournalBlockWriter::Change& change : changes) {
    std::optional<qint64> keep_after;
    if (change.Expected && change.Expected->TextHash != 0 && !change.Text.isEmpty()) {
      // The record's own bytes, and the one blank line that ended it when the new text brings
      // one; further blank lines are not the record's.
      qint64 end = change.Expected->StartOffset + change.Expected->Length;
      if (change.Expected->FollowedByBlankLine && change.Text.endsWith(QStringLiteral("\n\n"))) {
        while (end < body.size() && body[end] != '\n' && body[end] != '\r') ++end;
        if (end < body.size()) {
          end += (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ? 2 : 1;
        }
      }
      keep_after = end;
    }
    std::optional<QByteArray> ready;
    if (keep_after && !change.ReadAs.isEmpty() && change.Offset >= 0 &&
        *keep_after <= body.size()) {
      // The record's own old bytes, unchanged by the changes after it in the file.
      const QByteArrayView old_block = body.sliced(change.Offset, *keep_after - change.Offset);
      ready = RecordTextMerge::Merge(old_block, change.ReadAs, change.Text,
                                     LineEndingAt(body, change.Offset));
    }
    results.push_back(
        splicer.Apply(change.Offset, change.Text.toUtf8(), keep_after, std::move(ready)));
  }
  if (altered != nullptr) *altered = splicer.Altered();
  return splicer.Take(prefix);
}

}  // namespace

QByteArray JournalBlockWriter::Splice(QByteArrayView body, const std::vector<Change>& changes,
                                      std::vector<Result<Unit>>& results) {
  return SpliceAfter({}, body, changes, results);
}

// One file's changes with what was read of it.
struct JournalBlockWriter::FileWork {
  QString Path;
  std::vector<Change> Changes;
  std::vector<std::size_t> Indices;
  bool Readable = false;
  bool Wide = false;
  QByteArray Raw;
};

QCoro::Task<std::vector<Result<Unit>>> JournalBlockWriter::RewriteAsync(std::vector<Change> changes,
                                                                        CancellationToken cancel) {
  BeforeFile before_file;
  Written written;
  QCoro::Task<std::vector<Result<Unit>>> rewrite =
      RewriteAsync(std::move(changes), std::move(before_file), std::move(written), cancel);
  co_return co_await std::move(rewrite);
}

QCoro::Task<std::vector<Result<Unit>>> JournalBlockWriter::RewriteAsync(std::vector<Change> changes,
                                                                        BeforeFile before_file,
                                                                        Written written,
                                                                        CancellationToken cancel) {
  // Files in order of first appearance; each file's changes keep their order.
  std::vector<FileWork> works;
  QHash<QString, std::size_t> positions;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    auto found = positions.constFind(changes[i].File);
    if (found == positions.cend()) {
      found = positions.insert(changes[i].File, works.size());
      works.emplace_back();
      works.back().Path = changes[i].File;
    }
    FileWork& work = works[*found];
    work.Indices.push_back(i);
    work.Changes.push_back(std::move(changes[i]));
  }

  // Everything is read and checked before the first write, so a stale record anywhere leaves
  // every file as it is.
  std::vector<Result<Unit>> results(changes.size());
  QStringList stale;
  for (FileWork& work : works) {
    if (already_read_ && already_read_->first == work.Path) {
      work.Raw = std::move(already_read_->second);
      already_read_.reset();
    } else {
      const Result<QByteArray> read = co_await files_->ReadAllBytesAsync(work.Path, cancel);
      if (!read.IsOk()) continue;  // the write reports the failure
      work.Raw = read.Value();
    }
    work.Readable = true;
    work.Wide = HasWideMark(work.Raw);
    const qsizetype mark = work.Raw.startsWith(kUtf8Mark) ? 3 : 0;
    const QByteArray wide_body = work.Wide ? WideBody(work.Raw) : QByteArray();
    const QByteArrayView body =
        work.Wide ? QByteArrayView(wide_body) : QByteArrayView(work.Raw).sliced(mark);
    for (const Change& change : work.Changes) {
      if (change.Expected && !StillHolds(body, *change.Expected)) {
        stale.append(work.Path);
        break;
      }
    }
  }
  if (!stale.isEmpty()) {
    for (const FileWork& work : works) {
      for (const std::size_t index : work.Indices) results[index] = ChangedOnDisk(stale.first());
    }
    co_return results;
  }

  for (FileWork& work : works) {
    if (before_file) before_file(work.Path);
    std::vector<Result<Unit>> file_results = co_await RewriteFileAsync(work, cancel);
    for (std::size_t k = 0; k < work.Indices.size(); ++k) {
      results[work.Indices[k]] = std::move(file_results[k]);
      if (written && results[work.Indices[k]].IsOk()) written(work.Indices[k]);
    }
  }
  co_return results;
}

QCoro::Task<std::vector<Result<Unit>>> JournalBlockWriter::RewriteFileAsync(
    FileWork& work, CancellationToken cancel) {
  if (!work.Readable || work.Wide) {
    co_return co_await SeekWriteEachAsync(work.Path, std::move(work.Changes), cancel);
  }
  const qsizetype mark_length = work.Raw.startsWith(kUtf8Mark) ? 3 : 0;
  std::vector<Result<Unit>> results;
  // Bytes, not text: every byte outside the changed blocks stays, invalid UTF-8 and the
  // byte-order mark included. The file's bytes are copied once, into what is written.
  int altered = 0;
  QByteArray bytes =
      SpliceAfter(QByteArrayView(work.Raw).first(mark_length),
                  QByteArrayView(work.Raw).sliced(mark_length), work.Changes, results, &altered);
  bool any_applied = false;
  for (const auto& result : results) any_applied = any_applied || result.IsOk();
  if (!any_applied) co_return results;
  // Nothing changed: nothing is written. Only changes that may undo each other need the whole
  // file compared.
  if (altered == 0 || (altered > 1 && bytes == work.Raw)) co_return results;

  const auto write = co_await files_->WriteAllBytesAsync(work.Path, std::move(bytes), cancel);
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
