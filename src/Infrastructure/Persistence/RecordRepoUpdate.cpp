// Changing records: one in place or moved to the file of its new year, and change sets that
// rewrite, remove and add many as one operation.
#include <QStringList>
#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "Infrastructure/Persistence/ChangedOnDisk.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalFileLayout.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/PlaceMarks.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordRepoReadBack.h"

namespace quintavel {

using namespace record_repo;

namespace {

const QString& NotFoundForWriting() {
  static const QString text = QStringLiteral(
      "Unable to save changes: could not find the record for writing. Please try again. If the "
      "problem continues, please contact support.");
  return text;
}

const QString& NotFoundAfterWriting() {
  static const QString text = QStringLiteral(
      "Unable to save changes: could not find the record after writing. Please try again. If the "
      "problem continues, please contact support.");
  return text;
}

QString UpdateMessage(const std::optional<QString>& commit_message, const Record& updated) {
  if (commit_message && !commit_message->trimmed().isEmpty()) return *commit_message;
  return QStringLiteral("Update record: ") + updated.Payee;
}

}  // namespace

QCoro::Task<Result<int>> RecordRepo::ApplyChangesInTurnAsync(ChangeSet changes,
                                                             QString commit_message,
                                                             CancellationToken cancel) {
  journal_->RequireWriteTurn("ApplyChanges");
  const int total = static_cast<int>(changes.Updates.size() + changes.Deletions.size() +
                                     changes.Additions.size());
  if (total == 0) co_return 0;
  if (!journal_->MainJournalPath()) {
    co_return Error{ErrorCode::RecordRepo::Update, QStringLiteral("No journal file loaded")};
  }

  // Everything is checked before the first write, so a refusal changes nothing.
  QStringList problems;
  for (const auto& [old, updated] : changes.Updates) {
    if (!old.Source) {
      problems.append(QStringLiteral("Record ") + old.Id.ToString() +
                      QStringLiteral(" has no source location"));
    } else if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(updated)) {
      problems.append(*problem);
    }
  }
  for (const Record& record : changes.Deletions) {
    if (!record.Source) {
      problems.append(QStringLiteral("Record ") + record.Id.ToString() +
                      QStringLiteral(" has no source location"));
    }
  }
  if (!problems.isEmpty()) {
    co_return Error{ErrorCode::RecordRepo::Update, problems.join(QStringLiteral("; "))};
  }
  for (const Record& record : changes.Additions) {
    if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(record)) {
      if (!problems.contains(*problem)) problems.append(*problem);
    }
  }
  if (!problems.isEmpty()) {
    co_return Error{ErrorCode::RecordRepo::AddMany, problems.join(QStringLiteral("; "))};
  }

  struct Block {
    SourceLocation Source;
    QString Text;
    QString Payee;
    // The record as it was read, written: what the change leaves alone keeps its bytes.
    QString ReadAs{};
  };
  std::vector<Block> blocks;
  blocks.reserve(changes.Updates.size() + changes.Deletions.size());
  std::vector<PlaceMarks::Place> places;
  places.reserve(changes.Updates.size());
  for (const auto& [old, updated] : changes.Updates) {
    places.push_back({old.Source->File, old.Source->StartOffset});
  }
  Result<std::vector<JournalParser::DecimalMarks>> marks =
      co_await PlaceMarks::ReadAsync(journal_->Snapshot(), files_, std::move(places), cancel);
  if (!marks.IsOk()) co_return marks.Error();
  for (std::size_t i = 0; i < changes.Updates.size(); ++i) {
    const auto& [old, updated] = changes.Updates[i];
    const JournalParser::DecimalMarks& at = marks.Value()[i];
    const Record written = AsWritten(updated, &old).WithSource(*old.Source);
    blocks.push_back(Block{*old.Source, serializer_->Serialize(written, at), old.Payee,
                           serializer_->Serialize(old, at)});
  }
  for (const Record& record : changes.Deletions) {
    blocks.push_back(Block{*record.Source, QString(), record.Payee});
  }
  // A block is changed once: a second change at the same offset would land on its neighbour.
  std::set<std::pair<QString, std::int64_t>> seen;
  for (const Block& block : blocks) {
    if (!seen.emplace(FullPath(block.Source.File), block.Source.StartOffset).second) {
      co_return Error{ErrorCode::RecordRepo::Update,
                      QStringLiteral("Record ") + block.Payee +
                          QStringLiteral(" is changed twice in one operation")};
    }
  }
  // From the end of each file towards its start, so the offsets not yet used stay valid.
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& left, const Block& right) {
    return left.Source.StartOffset > right.Source.StartOffset;
  });

  if (!blocks.empty()) {
    std::vector<JournalBlockWriter::Change> rewrites;
    rewrites.reserve(blocks.size());
    QStringList files;
    for (const Block& block : blocks) {
      rewrites.push_back(JournalBlockWriter::ReplaceRecord(block.Source, block.Text, block.ReadAs));
      if (!files.contains(block.Source.File)) files.append(block.Source.File);
    }
    JournalBlockWriter writer(files_);
    const std::vector<Result<Unit>> results =
        co_await writer.RewriteAsync(std::move(rewrites), cancel);
    if (const Error* changed = FirstChangedOnDisk(results)) {
      Error refused{ErrorCode::RecordRepo::Update, changed->Message};
      co_return co_await AnswerChangedOnDiskAsync(journal_, std::move(refused), cancel);
    }
    QStringList failed;
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (results[i].IsOk()) continue;
      failed.append(QStringLiteral("Failed to update ") + blocks[i].Payee + QStringLiteral(": ") +
                    results[i].Error().Message);
    }
    if (!failed.isEmpty()) {
      Error failure{ErrorCode::RecordRepo::Update,
                    QStringLiteral("Nothing was changed: ") + failed.join(QStringLiteral("; "))};
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
    // Appends after this end with a full reload, which reads these files too.
    Result<Unit> reread = Unit::Value;
    if (changes.Additions.empty()) reread = co_await journal_->ReloadChangedAsync(files, cancel);
    if (!reread.IsOk()) {
      Error failure{ErrorCode::RecordRepo::Update, reread.Error().Message};
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
  }

  // The appends are part of the same operation: a failed one takes the rewrites back too.
  const Result<int> added =
      co_await AddManyInTurnAsync(std::move(changes.Additions), cancel, /*publish=*/false);
  if (!added.IsOk()) co_return added.Error();
  co_await PublishAsync(std::move(commit_message));
  co_return total;
}

QCoro::Task<Result<Record>> RecordRepo::UpdateInTurnAsync(Record updated, std::optional<Record> old,
                                                          bool publish,
                                                          std::optional<QString> commit_message,
                                                          CancellationToken cancel) {
  journal_->RequireWriteTurn("Update");
  if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(updated)) {
    co_return Error{ErrorCode::RecordRepo::Update, *problem};
  }
  updated = AsWritten(updated, old ? &*old : nullptr);
  const Record lookup = old ? *old : updated;
  const Option<Record> stored = FindStored(lookup);
  if (!stored.HasValue() || !stored.Value().Source) {
    co_return Error{ErrorCode::RecordRepo::Update, NotFoundForWriting()};
  }
  const SourceLocation location = *stored.Value().Source;

  // A record keeps its file while it keeps its year: only a new year sends it to the file of that
  // year. (The year's file may be another one when the year's records are spread over several.)
  if (updated.Date.year() != stored.Value().Date.year()) {
    const Result<QString> destination =
        co_await ResolveYearDestinationInTurnAsync(updated.Date.year(), cancel);
    if (!destination.IsOk()) {
      Error failure = destination.Error();
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
    if (!PathsEqual(destination.Value(), location.File)) {
      co_return co_await MoveRecordInTurnAsync(std::move(updated), location, destination.Value(),
                                               publish, std::move(commit_message), cancel);
    }
  }

  // Amounts are written with the decimal marks declared before the record's place in its file.
  JournalParser::DecimalMarks marks;
  // The file read for them is the one the write then works on.
  std::optional<std::pair<QString, QByteArray>> file_read;
  if (!journal_->Snapshot()->DecimalMarks.isEmpty()) {
    const Result<QByteArray> read = co_await files_->ReadAllBytesAsync(location.File, cancel);
    if (!read.IsOk()) co_return read.Error();
    file_read.emplace(location.File, read.Value());
    if (const std::optional<QByteArrayView> body = JournalFileLayout::Body(read.Value())) {
      marks = journal_->Snapshot()->MarksAt(location.File, *body, location.StartOffset);
    } else {
      marks = journal_->Snapshot()->DecimalMarks;
    }
  }
  // The stored location carries the block's amount column and trailing blank line over; what the
  // stored record writes as tells which lines the edit changes.
  const QString text = serializer_->Serialize(updated.WithSource(location), marks);
  const QString read_as = serializer_->Serialize(stored.Value(), marks);
  const ContentKey key = KeyOf(updated);
  if (text == read_as && updated.Date == stored.Value().Date) {
    // Nothing to change: nothing is written.
    if (publish) {
      QString message = UpdateMessage(commit_message, updated);
      co_await PublishAsync(std::move(message));
    }
    co_return stored.Value();
  }

  std::vector<JournalBlockWriter::Change> change{
      JournalBlockWriter::ReplaceRecord(location, text, read_as)};
  // Same date, same file, and the text reads back as the record: the file written whole is the
  // entire operation. Otherwise (a new date sorts the file after, a second write; a text that may
  // not be found again) the undo log keeps the way back.
  if (updated.Date == lookup.Date && ReadsBackAlone(text, location.File, marks, updated)) {
    journal_->ExpectOneWholeFileWrite();
  }
  const Result<Unit> written =
      co_await WriteBlocksAsync(std::move(change), cancel, std::move(file_read));
  if (!written.IsOk()) co_return written.Error();
  const Result<Unit> reparsed = co_await journal_->ReparseFileAsync(location.File, cancel);
  if (!reparsed.IsOk()) {
    Error failure = reparsed.Error();
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }

  // The rewritten block starts where the old one did; which of its look-alikes it is survives
  // the sort below.
  std::optional<std::size_t> rank;
  {
    const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
    const std::vector<const Record*> matches = MatchesInFile(*snapshot, key, location.File);
    for (std::size_t i = 0; i < matches.size(); ++i) {
      if (matches[i]->Source->StartOffset == location.StartOffset) rank = i;
    }
  }

  if (updated.Date != lookup.Date) {
    const Result<Unit> sorted =
        co_await SortFileByDateInTurnAsync(location.File, cancel, location.StartOffset);
    if (!sorted.IsOk()) {
      Error failure = sorted.Error();
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
  }

  Option<Record> found = FindWritten(key, location.File, rank);
  if (!found.HasValue()) {
    Error failure{ErrorCode::RecordRepo::Update, NotFoundAfterWriting()};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  if (!ReadsAsWritten(found.Value(), updated)) {
    Error failure{ErrorCode::RecordRepo::Update, ReadsDifferently(location.File)};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  if (publish) {
    QString message = UpdateMessage(commit_message, updated);
    co_await PublishAsync(std::move(message));
  }
  co_return std::move(found).Value();
}

QCoro::Task<Result<Record>> RecordRepo::MoveRecordInTurnAsync(Record updated, SourceLocation stored,
                                                              QString destination, bool publish,
                                                              std::optional<QString> commit_message,
                                                              CancellationToken cancel) {
  journal_->RequireWriteTurn("MoveRecord");
  const ContentKey key = KeyOf(updated);
  const std::size_t rank = MatchesInFile(*journal_->Snapshot(), key, destination).size();

  // Both files change in one operation: should either write fail (or the move be cancelled),
  // every file goes back as it was, so the record never stands in both files or in neither.
  std::optional<Error> failure;
  std::exception_ptr raised;
  try {
    const Result<Unit> appended = co_await AppendRecordInTurnAsync(updated, destination, cancel);
    if (!appended.IsOk()) {
      failure = appended.Error();
    } else {
      std::vector<JournalBlockWriter::Change> change{
          JournalBlockWriter::ReplaceRecord(stored, QString())};
      const Result<Unit> cut = co_await WriteBlocksAsync(std::move(change), cancel);
      if (!cut.IsOk()) failure = cut.Error();
    }
  } catch (...) {
    raised = std::current_exception();
  }
  if (raised) {
    Error undone{ErrorCode::RecordRepo::Update, QString()};
    co_await journal_->UndoOperationAsync(std::move(undone));
    std::rethrow_exception(raised);
  }
  if (failure) {
    Error reported = std::move(*failure);
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }

  const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) {
    Error reported = reloaded.Error();
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }

  Option<Record> found = FindWritten(key, destination, rank);
  if (!found.HasValue()) {
    Error reported{ErrorCode::RecordRepo::Update, NotFoundAfterWriting()};
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }
  if (!ReadsAsWritten(found.Value(), updated)) {
    Error reported{ErrorCode::RecordRepo::Update, ReadsDifferently(destination)};
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }
  if (publish) {
    QString message = UpdateMessage(commit_message, updated);
    co_await PublishAsync(std::move(message));
  }
  co_return std::move(found).Value();
}

}  // namespace quintavel
