// Deleting records: their blocks cut from their files.
#include <QStringList>
#include <algorithm>
#include <set>
#include <utility>

#include "Infrastructure/Persistence/ChangedOnDisk.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordRepoReadBack.h"

namespace quintavel {

using record_repo::FullPath;

// Deletes one record by writing empty text over its block. The order is lookup, cut, re-parse,
// publish, and each step runs only if the one before it succeeded, so a failed write or re-parse
// announces nothing.
QCoro::Task<Result<Unit>> RecordRepo::DeleteInTurnAsync(RecordId id, CancellationToken cancel) {
  journal_->RequireWriteTurn("Delete");
  const Option<Record> found = journal_->FindById(id);
  if (!found.HasValue()) {
    co_return Error::NotFound(QStringLiteral("Record ") + id.ToString() +
                              QStringLiteral(" not found"));
  }
  // Refers into `found`, a local that lives until the coroutine ends, so the location can still be
  // read after the waits below, when the file has already been re-read.
  const std::optional<SourceLocation>& source = found.Value().Source;
  if (!source) {
    co_return Error{ErrorCode::RecordRepo::Delete, QStringLiteral("Record has no source location")};
  }
  std::vector<JournalBlockWriter::Change> change{
      JournalBlockWriter::ReplaceRecord(*source, QString())};
  const Result<Unit> cut = co_await WriteBlocksAsync(std::move(change), cancel);
  if (!cut.IsOk()) co_return cut;
  // The cut moves later records of the file up, so their loaded offsets no longer hold until the
  // file is read again.
  const Result<Unit> reparsed = co_await journal_->ReparseFileAsync(source->File, cancel);
  if (!reparsed.IsOk()) co_return reparsed;
  co_await PublishAsync(QStringLiteral("Delete record"));
  co_return Unit::Value;
}

// Looks up every id first, then cuts all blocks in one writer call and reloads the journal once.
// An empty list returns 0 without a reload or an announcement.
QCoro::Task<Result<int>> RecordRepo::DeleteManyInTurnAsync(std::vector<RecordId> ids, bool publish,
                                                           CancellationToken cancel) {
  journal_->RequireWriteTurn("DeleteMany");
  if (ids.empty()) co_return 0;
  // Held for the whole lookup, so all offsets gathered below come from the same reading of the
  // journal.
  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();

  QStringList errors;
  std::vector<Record> kept;
  // A block is cut once: cutting the same offset again would take the neighbour that moved up
  // into its place.
  std::set<std::pair<QString, std::int64_t>> blocks;
  for (const RecordId& id : ids) {
    const Option<Record> found = snapshot->FindById(id);
    if (!found.HasValue()) {
      errors.append(QStringLiteral("Record ") + id.ToString() + QStringLiteral(" not found"));
      continue;
    }
    const Record& record = found.Value();
    if (!record.Source) {
      errors.append(QStringLiteral("Record ") + id.ToString() +
                    QStringLiteral(" has no source location"));
      continue;
    }
    // A repeated block is skipped without an error and is not counted: ids A, A, B give two cuts
    // and a result of 2.
    if (!blocks.emplace(FullPath(record.Source->File), record.Source->StartOffset).second) continue;
    kept.push_back(record);
  }
  // From the end of each file towards its start, so the offsets not yet used stay valid.
  std::stable_sort(kept.begin(), kept.end(), [](const Record& left, const Record& right) {
    // Only offsets are compared, so files may interleave: a at 900, b at 500, a at 100 is a valid
    // order, since a cut in one file shifts nothing in another. `Source` can be read because
    // records without one were dropped above.
    return left.Source->StartOffset > right.Source->StartOffset;
  });

  // Every cut of one file is made in memory and the file written once (the same bytes as one
  // cut after another).
  std::vector<JournalBlockWriter::Change> cuts;
  cuts.reserve(kept.size());
  for (const Record& record : kept) {
    cuts.push_back(JournalBlockWriter::ReplaceRecord(*record.Source, QString()));
  }
  JournalBlockWriter writer(files_);
  // `results[i]` is read below as the outcome of `kept[i]`, so `cuts` must keep the order of
  // `kept`.
  const std::vector<Result<Unit>> results = co_await writer.RewriteAsync(std::move(cuts), cancel);
  int deleted = 0;
  // Checked before the other failures are collected: a file changed on disk ends the deletion with
  // its own answer.
  if (const Error* changed = FirstChangedOnDisk(results)) {
    co_return co_await AnswerChangedOnDiskAsync(journal_, *changed, cancel);
  }
  QStringList failed;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!results[i].IsOk()) {
      failed.append(QStringLiteral("Failed to delete ") + kept[i].Id.ToString() +
                    QStringLiteral(": ") + results[i].Error().Message);
    } else {
      ++deleted;
    }
  }
  if (!failed.isEmpty()) {
    // All or nothing: the files already written get their records back.
    errors.append(failed);
    Error failure{ErrorCode::RecordRepo::DeleteMany,
                  QStringLiteral("Nothing was deleted: ") + errors.join(QStringLiteral("; "))};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }

  const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded.Error();
  if (!errors.isEmpty()) {
    co_return Error{ErrorCode::RecordRepo::DeleteMany, errors.join(QStringLiteral("; "))};
  }
  // At least one record was cut by this point, as the ids were not empty and none failed. The
  // message reads "Delete 1 record" or "Delete 3 records".
  if (publish) {
    QString message = QStringLiteral("Delete ") + QString::number(deleted) +
                      (deleted == 1 ? QStringLiteral(" record") : QStringLiteral(" records"));
    co_await PublishAsync(std::move(message));
  }
  co_return deleted;
}

}  // namespace quintavel
