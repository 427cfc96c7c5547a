/*
 * Answers queries from the records the journal object holds and carries out changes to the files
 * behind them. A public write waits for the journal's write turn, keeps it in its coroutine frame,
 * and passes the work to an InTurn method or to the rewriter; overloads that receive a WriteTurn
 * rely on the one their caller holds. Rewriting a file can shift offsets, so records are found
 * again through a content key, helped by file and position where these are known. Failures travel
 * back as Result values, and PublishAsync announces finished changes on the bus.
 */
#include "Infrastructure/Persistence/RecordRepo.h"

#include <QHash>
#include <algorithm>
#include <utility>

#include "Common/Bus/Events.h"
#include "Infrastructure/Persistence/AllOrNothing.h"
#include "Infrastructure/Persistence/ChangedOnDisk.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalFileLayout.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordRepoReadBack.h"

namespace quintavel {

using record_repo::FullPath;

namespace {

// Records name their file as it was handed to the parser; each spelling is made absolute once.
class FileMatcher {
 public:
  // The wanted path is resolved once, up front, so a matcher serves a single file. The searches
  // below create their own, and the cached verdicts last no longer than that search.
  explicit FileMatcher(const QString& wanted) : wanted_(wanted), wanted_full_(FullPath(wanted)) {}

  // False for a record without a source, so a caller may dereference Source once this has returned
  // true. Not const, because a lookup can add to the cache.
  bool Matches(const std::optional<SourceLocation>& source) {
    if (!source) return false;
    // The same spelling needs neither path resolution nor a cache lookup.
    if (source->File == wanted_) return true;
    auto known = cache_.constFind(source->File);
    if (known == cache_.cend()) {
      // The verdict is cached, not the resolved path: 5,000 records that share one other spelling
      // of the file cost one FullPath call here. insert returns an iterator to the new entry,
      // which keeps `known` valid for the return below.
      known = cache_.insert(source->File, FullPath(source->File) == wanted_full_);
    }
    return *known;
  }

 private:
  QString wanted_;
  QString wanted_full_;
  QHash<QString, bool> cache_;
};

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here. journal_
// must therefore be declared before files_, which calls Guard on it, and rewriter_ after the three
// members it receives. The parameter `journal` is already moved from by then, hence the use of
// journal_. All file access of this class and its rewriter goes through what Guard returns.
RecordRepo::RecordRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
                       std::shared_ptr<const JournalSerializer> serializer,
                       std::shared_ptr<IBus> bus)
    : journal_(std::move(journal)),
      files_(journal_->Guard(std::move(files))),
      serializer_(std::move(serializer)),
      bus_(std::move(bus)),
      rewriter_(journal_, files_, serializer_) {}

// ---- listing ----

QCoro::Task<Result<RecordRepo::SharedRecords>> RecordRepo::GetAllAsync(CancellationToken cancel) {
  co_return Result<SharedRecords>(journal_->Records());
}

// Looks at the whole list, so the answer does not depend on how the records are ordered. An empty
// journal gives no date.
QCoro::Task<std::optional<QDate>> RecordRepo::GetEarliestDateAsync(CancellationToken cancel) {
  const SharedRecords records = journal_->Records();
  std::optional<QDate> earliest;
  for (const Record& record : *records) {
    if (!earliest || record.Date < *earliest) earliest = record.Date;
  }
  co_return earliest;
}

// ---- finding records again ----

RecordRepo::ContentKey RecordRepo::KeyOf(const Record& record) {
  // No memo and an empty one are written alike, and the parser reads both back as empty.
  ContentKey key{record.Date, record.Payee, record.Memo().value_or(QString()), {}, std::nullopt};
  // Marks the first real posting, not the first one with an amount. With Food (no amount) followed
  // by Cash -12, the key gets no amount at all, and Matches then skips the amount test.
  bool first = true;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual()) continue;
    key.Accounts.append(posting.Account.ToString());
    if (first && posting.Amount) key.Amount = posting.Amount->Amount;
    first = false;
  }
  return key;
}

// The account test runs one way: each account of the key must occur in the record, but the record
// may have more. A key with Food and Cash also fits a record with Food, Cash and Fees. Accounts
// are compared without regard to case, the memo exactly.
bool RecordRepo::Matches(const Record& record, const ContentKey& key) {
  if (record.Date != key.Date || record.Payee != key.Payee ||
      record.Memo().value_or(QString()) != key.Memo) {
    return false;
  }
  for (const QString& account : key.Accounts) {
    const bool posted = std::any_of(
        record.Postings->cbegin(), record.Postings->cend(), [&](const Posting& posting) {
          return posting.Account.ToString().compare(account, Qt::CaseInsensitive) == 0;
        });
    if (!posted) return false;
  }
  // Must look at the same posting KeyOf took the amount from, the first real one. A record whose
  // first real posting has no amount fails against a key that has one.
  if (key.Amount) {
    const auto first_real =
        std::find_if(record.Postings->cbegin(), record.Postings->cend(),
                     [](const Posting& posting) { return !posting.IsVirtual(); });
    if (first_real == record.Postings->cend() || !first_real->Amount ||
        first_real->Amount->Amount != *key.Amount) {
      return false;
    }
  }
  return true;
}

// The returned pointers lead into `snapshot`, so the caller has to keep it alive while using them.
// Ordering by start offset is what gives a rank its meaning.
std::vector<const Record*> RecordRepo::MatchesInFile(const JournalSnapshot& snapshot,
                                                     const ContentKey& key, const QString& file) {
  FileMatcher in_file(file);
  std::vector<const Record*> matches;
  const JournalSnapshot::RecordRange on_date = snapshot.RecordsOn(key.Date);
  for (auto record = on_date.first; record != on_date.second; ++record) {
    // Content is tested first, so paths are resolved only for records that already fit the key.
    // The file test also guarantees a Source for the sort below.
    if (Matches(*record, key) && in_file.Matches(record->Source)) matches.push_back(&*record);
  }
  std::sort(matches.begin(), matches.end(), [](const Record* left, const Record* right) {
    return left->Source->StartOffset < right->Source->StartOffset;
  });
  return matches;
}

Option<Record> RecordRepo::FindWritten(const ContentKey& key, const QString& file,
                                       std::optional<std::size_t> rank) const {
  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
  // Without a rank there is no telling look-alikes apart, so the answer is nothing rather than the
  // first match.
  if (!rank) return {};
  // Look-alike records of one file keep their order through a stable sort by date, so the
  // written one is still the rank-th among them.
  const std::vector<const Record*> matches = MatchesInFile(*snapshot, key, file);
  // Ranks count from zero. With matches at offsets 40, 300 and 910, rank 1 gives the one at 300
  // and rank 3 gives nothing.
  if (*rank >= matches.size()) return {};
  return Some(*matches[*rank]);
}

// Tries the position first, then the content. Position alone is not enough, since after an edit
// another record can start at the same offset.
Option<Record> RecordRepo::FindStored(const Record& lookup) const {
  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
  const ContentKey key = KeyOf(lookup);
  if (lookup.Source) {
    // Where the record was read, when the same content still stands there.
    // Only a record of the key's date can match it.
    FileMatcher in_file(lookup.Source->File);
    const JournalSnapshot::RecordRange on_date = snapshot->RecordsOn(key.Date);
    for (auto record = on_date.first; record != on_date.second; ++record) {
      if (record->Source && record->Source->StartOffset == lookup.Source->StartOffset &&
          in_file.Matches(record->Source)) {
        if (Matches(*record, key)) return Some(*record);
        // The record at that offset has other content, so the position is out of date and scanning
        // on is pointless; the content search takes over.
        break;
      }
    }
  }
  // Reached when the lookup has no source, when no record of its date starts at its offset in that
  // file, or when the one that does has different content.
  return snapshot->FindByContent(
      key.Date, key.Payee, key.Memo, key.Accounts, key.Amount,
      lookup.Source ? std::optional<QString>(lookup.Source->File) : std::nullopt);
}

// ---- writing blocks ----

QCoro::Task<Result<Unit>> RecordRepo::WriteBlocksAsync(
    std::vector<JournalBlockWriter::Change> changes, CancellationToken cancel,
    std::optional<std::pair<QString, QByteArray>> read) {
  // A new writer for each call, so bytes passed in through `read` serve this batch only. They have
  // to be handed over before RewriteAsync starts.
  JournalBlockWriter writer(files_);
  if (read) writer.AlreadyRead(std::move(read->first), std::move(read->second));
  const std::vector<Result<Unit>> results =
      co_await writer.RewriteAsync(std::move(changes), cancel);
  // The first failure in the list decides the answer and later results are not looked at. An empty
  // list counts as success.
  for (const Result<Unit>& result : results) {
    if (result.IsOk()) continue;
    if (JournalBlockWriter::IsChangedOnDisk(result)) {
      co_return co_await AnswerChangedOnDiskAsync(journal_, result.Error(), cancel);
    }
    co_return result;
  }
  co_return Unit::Value;
}

// ---- keeping files in date order ----

RecordRepo::TransactionBlocks RecordRepo::SplitIntoTransactionBlocks(const QString& text) {
  // Pieces are given as byte positions in the UTF-8 text, so the bytes are cut, not the QString.
  // An "é" is one QChar but two bytes, and positions after it would differ by one.
  const QByteArray bytes = text.toUtf8();
  TransactionBlocks result;
  for (const JournalFileLayout::Piece& piece : JournalFileLayout::Pieces(bytes)) {
    QString piece_text = QString::fromUtf8(bytes.sliced(piece.From, piece.To - piece.From));
    if (piece.What == JournalFileLayout::Piece::Kind::Lead) {
      result.Preamble = std::move(piece_text);
    } else {
      // Pieces that are neither the lead nor a record still become blocks, marked as not moving,
      // so their text is not lost.
      const bool moves = piece.What == JournalFileLayout::Piece::Kind::Record;
      result.Blocks.push_back(TransactionBlock{piece.Date, std::move(piece_text), moves});
    }
  }
  return result;
}

// Needs the write turn to be held already. Without `edited` the test of the present order is
// skipped, and the file is sorted however it stands.
QCoro::Task<Result<Unit>> RecordRepo::SortFileByDateInTurnAsync(QString path,
                                                                CancellationToken cancel,
                                                                std::optional<qint64> edited) {
  journal_->RequireWriteTurn("SortFileByDate");
  const Result<QByteArray> read = co_await files_->ReadAllBytesAsync(path, cancel);
  if (!read.IsOk()) co_return read.Error();
  // A file kept in another order than by date (by section, say) keeps it through an edit.
  if (edited && !JournalFileLayout::InDateOrderApartFrom(read.Value(), *edited)) {
    co_return Unit::Value;
  }
  std::optional<QByteArray> sorted = JournalFileLayout::SortedByDate(read.Value());
  // No value means there is nothing to rewrite: the call succeeds without touching the file or
  // parsing it again.
  if (!sorted) co_return Unit::Value;
  const Result<Unit> written =
      co_await files_->WriteAllBytesAsync(path, std::move(*sorted), cancel);
  if (!written.IsOk()) co_return written;
  // Sorting moves blocks to new offsets, so the file is parsed again to bring the loaded records'
  // source locations in line. An error here is returned although the file has already been
  // written.
  co_return co_await journal_->ReparseFileAsync(path, cancel);
}

bool RecordRepo::IsYearJournalFileName(const QString& path) { return IsYearJournalFile(path); }

bool RecordRepo::PathsEqual(const QString& left, const QString& right) {
  return FullPath(left) == FullPath(right);
}

// ---- events ----

QCoro::Task<> RecordRepo::PublishAsync(QString commit_message) {
  // The operation is whole before anything commits it.
  journal_->CompleteOperation();
  // The event lives in this coroutine's frame, and awaiting the publish keeps it alive until the
  // bus is done with it.
  const JournalChangedEvent changed(std::move(commit_message));
  co_await bus_->PublishCore(changed);
}

// ---- the write queue: each public write takes the journal's write turn ----

QCoro::Task<Result<Record>> RecordRepo::AddAsync(Record record, bool publish,
                                                 CancellationToken cancel) {
  // `turn` is not read again but has to stay a named local: it then lasts until the awaited work
  // below has finished. The other public writes follow the same pattern.
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await AddInTurnAsync(std::move(record), publish, std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::AddManyAsync(std::vector<Record> records,
                                                  CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await AddManyInTurnAsync(std::move(records), std::move(cancel));
}

QCoro::Task<Result<Record>> RecordRepo::UpdateAsync(Record updated) {
  return UpdateAsync(std::move(updated), std::nullopt);
}

QCoro::Task<Result<Record>> RecordRepo::UpdateAsync(Record updated, std::optional<Record> old,
                                                    bool publish,
                                                    std::optional<QString> commit_message,
                                                    CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await UpdateInTurnAsync(std::move(updated), std::move(old), publish,
                                       std::move(commit_message), std::move(cancel));
}

QCoro::Task<Result<Unit>> RecordRepo::DeleteAsync(RecordId id, CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await DeleteInTurnAsync(std::move(id), std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::DeleteManyAsync(std::vector<RecordId> ids,
                                                     CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await DeleteManyInTurnAsync(std::move(ids), true, std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await ApplyChangesInTurnAsync(std::move(changes), std::move(commit_message),
                                             std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                                       InTurnStep before,
                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  // Step and changes form one task, so AllOrNothingAsync covers both. The task keeps a reference
  // to `turn`, which is declared first and so outlives it.
  QCoro::Task<Result<int>> operation = ApplyChangesAfterInTurnAsync(
      turn, std::move(changes), std::move(commit_message), std::move(before), cancel);
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

QCoro::Task<Result<int>> RecordRepo::ApplyChangesAfterInTurnAsync(
    const JournalRepo::WriteTurn& turn, ChangeSet changes, QString commit_message,
    InTurnStep before, CancellationToken cancel) {
  if (before) {
    QCoro::Task<Result<Unit>> step = before(turn);
    const Result<Unit> done = co_await std::move(step);
    // A failed step ends the operation before any of the change set is applied.
    if (!done.IsOk()) co_return done.Error();
  }
  // Taken now, together with the copy of the message below, because both arguments are moved from
  // in the call that applies the changes.
  const bool empty =
      changes.Updates.empty() && changes.Deletions.empty() && changes.Additions.empty();
  const QString message = commit_message;
  const Result<int> written =
      co_await ApplyChangesInTurnAsync(std::move(changes), std::move(commit_message), cancel);
  // Covers a step that ran with an empty change set: its work is still announced, once, under the
  // given message. The returned count stays as it was.
  if (written.IsOk() && empty && before) co_await PublishAsync(message);
  co_return written;
}

// The unread turn parameter makes the caller show that it holds one. This is a plain function that
// hands back the task, so the caller must keep the turn until it has awaited the result.
QCoro::Task<Result<int>> RecordRepo::DeleteManyAsync(const JournalRepo::WriteTurn& /*turn*/,
                                                     std::vector<RecordId> ids,
                                                     CancellationToken cancel) {
  return DeleteManyInTurnAsync(std::move(ids), true, std::move(cancel));
}

// Differs from the overload above only in the flag, false instead of true.
QCoro::Task<Result<int>> RecordRepo::DeleteManyUnannouncedAsync(
    const JournalRepo::WriteTurn& /*turn*/, std::vector<RecordId> ids, CancellationToken cancel) {
  return DeleteManyInTurnAsync(std::move(ids), false, std::move(cancel));
}

QCoro::Task<Result<Unit>> RecordRepo::SortFileByDateAsync(QString path, CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await SortFileByDateInTurnAsync(std::move(path), std::move(cancel));
}

// Neither this nor the three methods below call PublishAsync, and the rewriter is built without
// the bus.
QCoro::Task<Result<int>> RecordRepo::RenameAccountInRecordsAsync(AccountPath old_path,
                                                                 AccountPath new_path,
                                                                 CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.RenameAccountInRecordsAsync(std::move(old_path), std::move(new_path),
                                                           std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::RenameCategoryInRecordsAsync(QString old_name,
                                                                  QString new_name,
                                                                  CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.RenameCategoryInRecordsAsync(std::move(old_name),
                                                            std::move(new_name), std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::RenameCategoryGroupInRecordsAsync(GroupName old_group,
                                                                       GroupName new_group,
                                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.RenameCategoryGroupInRecordsAsync(
      std::move(old_group), std::move(new_group), std::move(cancel));
}

// Takes no target name; the rewriter settles what replaces the category, and its result is passed
// on unchanged.
QCoro::Task<Result<int>> RecordRepo::ReassignCategoryToUnassignedAsync(QString name,
                                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.ReassignCategoryToUnassignedAsync(std::move(name),
                                                                 std::move(cancel));
}

}  // namespace quintavel
