#include <QIODevice>
#include <QScopeGuard>
#include <stdexcept>
#include <utility>
#include <variant>

#include "Common/OffThread.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/FileDigest.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalRepoInternal.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/LoadedRecords.h"
#include "Infrastructure/Persistence/PartialReparse.h"

// Reading again the files that changed: the part of a file that changed, else the whole file,
// else (when one file cannot be read alone) the whole journal.

namespace quintavel {

using journal_order::AddSkipped;
using journal_order::CarryOverFileState;
using journal_order::FullPath;
using journal_order::PositionsByFile;
using journal_order::RecordOrder;

// Each wait below may end after the journal has: the coroutine then ends cancelled, touching
// nothing of it but its lifetime (which the frame keeps).
QCoro::Task<Result<Unit>> JournalRepo::ReparseFileAsync(QString path, CancellationToken cancel) {
  if (!EntryPath()) co_return NoJournalLoaded(ErrorCode::JournalRepo::Reload);
  const std::shared_ptr<JournalLifetime> lifetime = lifetime_;
  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  lifetime->ThrowIfEnded();
  if (!exists.IsOk()) co_return std::move(exists).Error();
  if (!exists.Value()) {
    co_return Error{ErrorCode::JournalRepo::Reload, QStringLiteral("File not found: ") + path};
  }

  Result<Unit> result;
  bool reloaded = false;
  {
    AsyncLock::Releaser held = co_await lifetime->Lock.LockAsync(cancel);
    lifetime->ThrowIfEnded();
    const bool needs_full_load = co_await ReparseSingleFileAsync(std::move(path), cancel);
    lifetime->ThrowIfEnded();
    if (needs_full_load) {
      reloaded = true;
      result = co_await LoadCoreAsync(*EntryPath(), cancel);
    }
  }
  if (reloaded) co_await PublishLoadedAsync(result);
  co_return result;
}

QCoro::Task<Result<Unit>> JournalRepo::ReloadChangedAsync(QStringList paths,
                                                          CancellationToken cancel) {
  if (!EntryPath()) co_return NoJournalLoaded(ErrorCode::JournalRepo::Reload);
  const std::shared_ptr<JournalLifetime> lifetime = lifetime_;
  Result<Unit> result;
  {
    AsyncLock::Releaser held = co_await lifetime->Lock.LockAsync(cancel);
    lifetime->ThrowIfEnded();
    for (QString& path : paths) {
      const bool needs_full_load = co_await ReparseSingleFileAsync(std::move(path), cancel);
      lifetime->ThrowIfEnded();
      if (needs_full_load) {
        result = co_await LoadCoreAsync(*EntryPath(), cancel);
        break;
      }
    }
  }
  co_await PublishLoadedAsync(result);
  co_return result;
}

QCoro::Task<bool> JournalRepo::ReparseSingleFileAsync(QString path, CancellationToken cancel) {
  // Only the files the include walk reaches are part of the journal: any other (a file no
  // include names, or no longer names) is found out by reading the whole journal.
  {
    const QString full = FullPath(path);
    const std::shared_ptr<const JournalSnapshot> last = Snapshot();
    if (!last->LoadedFiles.contains(full)) co_return true;
  }
  // The file as this turn's write left it, when that write was the last change to it.
  std::shared_ptr<const WrittenFile> written = TakeWritten(path);
  const std::shared_ptr<JournalLifetime> lifetime = lifetime_;
  QByteArray bytes;
  if (written) {
    bytes = written->Bytes;
  } else {
    Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
    lifetime->ThrowIfEnded();
    if (!exists.IsOk() || !exists.Value()) co_return true;
    Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
    lifetime->ThrowIfEnded();
    if (!opened.IsOk()) co_return true;
    const std::shared_ptr<QIODevice> stream = std::move(opened).Value();
    bytes = stream->readAll();
    stream->close();
  }

  // Reading the file's records and merging them in takes a while at a million records: on the
  // thread pool, so that an edit, an undo or a file changed outside never holds up the screens.
  // The journal's end waits for this work once it has begun, and work that begins after it
  // leaves the journal alone.
  auto reparse = [this, lifetime, path = std::move(path), bytes = std::move(bytes),
                  written = std::move(written), cancel] {
    if (!lifetime->BeginPoolWork()) return true;
    const auto counted = qScopeGuard([&] { lifetime->EndPoolWork(); });
    return ReparseBytes(path, bytes, written.get(), cancel);
  };
  const bool needs_reload = co_await RunOnPoolAsync(std::move(reparse));
  lifetime->ThrowIfEnded();
  co_return needs_reload;
}

bool JournalRepo::ReparseBytes(const QString& path, const QByteArray& bytes,
                               const WrittenFile* written, const CancellationToken& cancel) {
  // Marks that change after an include line are known only to a walk of the whole journal, and
  // so are the ids of look-alikes in several files.
  if (Snapshot()->MarksChangeInside(path) || Snapshot()->IdsMadeUnique) return true;
  const auto digest = std::make_shared<const FileDigest>(DigestOf(bytes, written, path));
  if (TryReparseChangedPart(path, bytes, digest)) return false;

  std::vector<Record> fresh;
  JournalSnapshot skipped_here;
  bool needs_reload = false;
  const JournalParser::DecimalMarks start_marks = Snapshot()->StartMarks(path);
  JournalParser(kJournalReading)
      .ParseFile(
          bytes, path,
          [&](ParseResult&& result) {
            cancel.ThrowIfCancellationRequested();
            if (auto* record = std::get_if<RecordParseResult>(&result)) {
              fresh.push_back(std::move(record->Record));
              return true;
            }
            if (std::holds_alternative<CommentParseResult>(result)) return true;
            if (const auto* skipped = std::get_if<SkippedParseResult>(&result)) {
              AddSkipped(skipped_here, *skipped);
              return true;
            }
            needs_reload = true;
            return false;
          },
          start_marks);
  if (needs_reload) return true;
  // Directives the file held before go with their text: only a whole reload takes them out.
  {
    const std::shared_ptr<const JournalSnapshot> last = Snapshot();
    const auto before = last->FileDigests.constFind(FullPath(path));
    if (before != last->FileDigests.cend() && (*before)->HasDirectiveLines()) return true;
  }

  const std::shared_ptr<const JournalSnapshot> current = Snapshot();
  auto next = std::make_shared<JournalSnapshot>();
  CarryOverFileState(*current, FullPath(path), digest, *next);
  next->RecordsSorted = current->RecordsSorted;
  const QString wanted = FullPath(path);
  const RecordList& old = current->Records;
  std::vector<bool> from_file(old.size(), false);
  {
    const std::shared_ptr<const JournalSnapshot::FilePositions> by_file =
        current->RecordsOfFile
            ? current->RecordsOfFile
            : std::make_shared<const JournalSnapshot::FilePositions>(PositionsByFile(old));
    const auto listed = by_file->constFind(wanted);
    if (listed != by_file->cend()) {
      for (const std::size_t i : **listed) from_file[i] = true;
    }
  }
  // The file's records usually share no id with the other files' records: that is made sure of
  // without a set of every id.
  const std::size_t kept = old.size();
  const bool distinct = IdsAreDistinct(kept + fresh.size(),
                                       [&](std::size_t begin, std::size_t end, const auto& visit) {
                                         for (std::size_t i = begin; i < end; ++i) {
                                           if (i >= kept) {
                                             visit(fresh[i - kept].Id);
                                           } else if (!from_file[i]) {
                                             visit(old[i].Id);
                                           }
                                         }
                                       });
  // A look-alike of a record in another file: which of the two keeps its id depends on the
  // files' places in the walk, as a whole reading gives them.
  if (!distinct) return true;
  // The other files' records are in order already: merging the file's sorted records into
  // them gives what sorting everything would in one pass.
  const RecordOrder order(current->LoadedFiles);
  SortRecords(fresh, current->LoadedFiles);
  RecordList::Builder merged(old.size() + fresh.size());
  auto incoming = fresh.begin();
  for (std::size_t i = 0; i < old.size();) {
    if (from_file[i]) {
      ++i;
      continue;
    }
    while (incoming != fresh.end() && order.Before(*incoming, old[i])) {
      merged.Append(std::move(*incoming++));
    }
    // The other files' records up to the next one of this file or the next one read again go
    // over together.
    std::size_t end = i + 1;
    while (end < old.size() && !from_file[end] &&
           (incoming == fresh.end() || !order.Before(*incoming, old[end]))) {
      ++end;
    }
    merged.AppendFrom(old, i, end - i);
    i = end;
  }
  for (; incoming != fresh.end(); ++incoming) merged.Append(std::move(*incoming));
  next->Records = std::move(merged).Build();
  // The file's skipped lines are replaced by what this reading found.
  for (const JournalSnapshot::SkippedLine& line : current->SkippedLines) {
    if (FullPath(line.File) != wanted) next->SkippedLines.push_back(line);
  }
  for (auto count = current->SkippedLineCounts.cbegin(); count != current->SkippedLineCounts.cend();
       ++count) {
    if (FullPath(count.key()) != wanted) next->SkippedLineCounts.insert(count.key(), count.value());
  }
  next->SkippedLines.insert(next->SkippedLines.end(), skipped_here.SkippedLines.begin(),
                            skipped_here.SkippedLines.end());
  for (auto count = skipped_here.SkippedLineCounts.cbegin();
       count != skipped_here.SkippedLineCounts.cend(); ++count) {
    next->SkippedLineCounts.insert(count.key(), count.value());
  }
  RebuildAccounts(*next);
  next->AppendTargetPath = FindAppendTarget(*next);
  SetSnapshot(std::move(next));
  return false;
}

FileDigest JournalRepo::DigestOf(const QByteArray& bytes, const WrittenFile* written,
                                 const QString& path) const {
  if (written && written->Before) {
    const std::shared_ptr<const JournalSnapshot> current = Snapshot();
    const auto known = current->FileDigests.constFind(FullPath(path));
    // Only what the write changed needs reading (when the bytes read before it are those the
    // snapshot last read there).
    if (known != current->FileDigests.cend()) {
      FileDigest digest = FileDigest::Spliced(**known, *written->Before, bytes);
#ifndef NDEBUG
      if (!(digest == FileDigest::Of(bytes))) {
        throw std::logic_error("The digest of an edited file went wrong");
      }
#endif
      return digest;
    }
  }
  return FileDigest::Of(bytes);
}

bool JournalRepo::TryReparseChangedPart(const QString& path, const QByteArray& bytes,
                                        const std::shared_ptr<const FileDigest>& digest) {
  std::shared_ptr<const JournalSnapshot> current = Snapshot();
  std::optional<PartialReparse::Outcome> outcome =
      PartialReparse::Run(*current, path, bytes, digest, kJournalReading);
  if (!outcome) return false;
  if (!outcome->Next) return true;
  JournalSnapshot& next = *outcome->Next;
  // An id read again that another file's record holds too: read whole (and then, if need be,
  // the whole journal).
  const QString full = FullPath(path);
  for (const auto& [date, id] : outcome->NewIds) {
    const auto [from, to] = next.RecordsOn(date);
    for (auto it = from; it != to; ++it) {
      if (it->Id == id && it->Source && FullPath(it->Source->File) != full) return false;
    }
  }
  if (outcome->AccountsKept) {
#ifndef NDEBUG
    JournalSnapshot rebuilt;
    rebuilt.Records = next.Records;
    rebuilt.DeclaredAccounts = next.DeclaredAccounts;
    RebuildAccounts(rebuilt);
    if (rebuilt.Accounts != next.Accounts || *rebuilt.FirstNamed != *next.FirstNamed) {
      throw std::logic_error("The accounts kept through an edit went wrong");
    }
#endif
  } else {
    RebuildAccounts(next);
  }
  next.AppendTargetPath = FindAppendTarget(next);
  current.reset();
  SetSnapshot(std::move(outcome->Next));
  return true;
}

}  // namespace quintavel
