/*
 * Carries out a bulk write in one pass: it drops records that have no place in a file or whose
 * accounts cannot be written, pairs each remaining one with its decimal marks, and hands old and
 * new text to the block writer. A write that fails or is cancelled midway goes to the journal's
 * undo; a successful one is reloaded, completed and then announced on the bus. The whole sequence
 * runs under the journal's write turn, because the offsets come from the journal's last reading.
 */
#include "Infrastructure/Persistence/BulkWriteService.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <utility>

#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Common/RecordText.h"
#include "Infrastructure/Persistence/ChangedOnDisk.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/PlaceMarks.h"
#include "Infrastructure/Persistence/RecordModification.h"

namespace quintavel {

QString RecordModification::ToString() const {
  return RecordText(u"RecordModification",
                    {{u"Old", Old.ToString()}, {u"Modified", Modified.ToString()}});
}

// Member order matters here: `journal_` is set before `files_`, which calls Guard through the
// member since the parameter has been moved from, and `writer_` comes last because it takes the
// guarded `files_`.
BulkWriteService::BulkWriteService(std::shared_ptr<JournalRepo> journal,
                                   std::shared_ptr<IFileSystem> files,
                                   std::shared_ptr<const JournalSerializer> serializer,
                                   std::shared_ptr<IBus> bus)
    : journal_(std::move(journal)),
      files_(journal_->Guard(std::move(files))),
      serializer_(std::move(serializer)),
      bus_(std::move(bus)),
      writer_(files_) {}

QCoro::Task<Result<int>> BulkWriteService::WriteModifiedRecordsAsync(
    std::vector<RecordModification> modifications, QString commit_message,
    std::shared_ptr<IProgress<int>> progress, CancellationToken cancel) {
  // Answered before the turn is asked for, so an empty list never waits behind another write.
  if (modifications.empty()) co_return 0;
  // `turn` lives in this coroutine's frame until the inner call has finished, which is why the
  // inner call can take it by reference.
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await WriteModifiedRecordsAsync(turn, std::move(modifications),
                                               std::move(commit_message), std::move(progress),
                                               std::move(cancel));
}

QCoro::Task<Result<int>> BulkWriteService::WriteModifiedRecordsAsync(
    const JournalRepo::WriteTurn& /*turn*/, std::vector<RecordModification> modifications,
    QString commit_message, std::shared_ptr<IProgress<int>> progress, CancellationToken cancel) {
  journal_->RequireWriteTurn("WriteModifiedRecords");
  if (modifications.empty()) co_return 0;

  // Must come before the sort and all later steps, which dereference Source unchecked.
  std::erase_if(modifications,
                [](const RecordModification& modification) { return !modification.Old.Source; });
  // From the end of each file towards its start, so the offsets not yet written stay valid.
  std::stable_sort(modifications.begin(), modifications.end(),
                   [](const RecordModification& a, const RecordModification& b) {
                     // With records at 100 and 900 in one file, 900 goes first: if the one at 100
                     // grew by 20 bytes beforehand, the other would begin at 920. Files are not
                     // compared, so their records may interleave.
                     return a.Old.Source->StartOffset > b.Old.Source->StartOffset;
                   });

  // A record whose account names would read back as something else is not written.
  QStringList refused;
  // Refused entries leave the list before places, changes and results are built, so one index
  // means the same record in all of them.
  std::erase_if(modifications, [&refused](const RecordModification& modification) {
    std::optional<QString> problem = JournalSerializer::UnwritableAccounts(modification.Modified);
    if (!problem) return false;
    refused.append(QStringLiteral("Failed to update ") + modification.Old.Payee +
                   QStringLiteral(": ") + *problem);
    return true;
  });

  std::vector<PlaceMarks::Place> places;
  places.reserve(modifications.size());
  for (const RecordModification& modification : modifications) {
    places.push_back({modification.Old.Source->File, modification.Old.Source->StartOffset});
  }
  Result<std::vector<JournalParser::DecimalMarks>> marks =
      co_await PlaceMarks::ReadAsync(journal_->Snapshot(), files_, std::move(places), cancel);
  if (!marks.IsOk()) co_return marks.Error();
  std::vector<JournalBlockWriter::Change> changes;
  changes.reserve(modifications.size());
  // Both texts use the marks found at the old record's place; with different marks, an amount
  // nobody touched would look changed.
  for (std::size_t i = 0; i < modifications.size(); ++i) {
    const RecordModification& modification = modifications[i];
    // Lines the modification leaves alone keep their bytes.
    changes.push_back(JournalBlockWriter::ReplaceRecord(
        *modification.Old.Source, serializer_->Serialize(modification.Modified, marks.Value()[i]),
        serializer_->Serialize(modification.Old, marks.Value()[i])));
  }

  int written = 0;
  // The token stops the run only between files: a file is written whole or not at all.
  JournalBlockWriter::BeforeFile before_file = [&cancel](const QString&) {
    cancel.ThrowIfCancellationRequested();
  };
  JournalBlockWriter::Written on_written = [&written, &progress](std::size_t) {
    ++written;
    if (progress) progress->Report(written);
  };
  std::vector<Result<Unit>> results;
  // The exception is kept and handled after the catch block, since C++ allows no co_await inside a
  // handler.
  std::exception_ptr cancelled;
  try {
    results = co_await writer_.RewriteAsync(std::move(changes), std::move(before_file),
                                            std::move(on_written));
  } catch (const OperationCancelled&) {
    cancelled = std::current_exception();
  }
  if (cancelled) {
    // A cancelled run keeps nothing of what it wrote.
    Error undone{ErrorCode::BulkWrite, QString()};
    // When `written` is still 0, the writer has reported nothing that would need undoing.
    if (written > 0) co_await journal_->UndoOperationAsync(std::move(undone));
    std::rethrow_exception(cancelled);
  }

  if (const Error* changed = FirstChangedOnDisk(results)) {
    co_return co_await AnswerChangedOnDiskAsync(journal_, *changed, cancel);
  }
  QStringList failed;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i].IsOk()) continue;
    failed.append(QStringLiteral("Failed to update ") + modifications[i].Old.Payee +
                  QStringLiteral(": ") + results[i].Error().Message);
  }
  if (!failed.isEmpty()) {
    // All or nothing: the files already written are put back.
    Error failure{ErrorCode::BulkWrite, QStringLiteral("Nothing was changed: ") +
                                            (refused + failed).join(QStringLiteral("; "))};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  QStringList errors = refused;

  // The rewrite can move the records that follow a changed one, so the journal has to take up new
  // offsets before anyone uses them.
  const Result<Unit> reload = co_await journal_->ReloadAsync(cancel);
  if (!reload.IsOk()) co_return reload.Error();
  if (!errors.isEmpty()) co_return Error{ErrorCode::BulkWrite, errors.join(QStringLiteral("; "))};

  // The operation is whole before anything commits it.
  journal_->CompleteOperation();
  const JournalChangedEvent changed(std::move(commit_message));
  co_await bus_->PublishCore(changed);
  co_return written;
}

}  // namespace quintavel
