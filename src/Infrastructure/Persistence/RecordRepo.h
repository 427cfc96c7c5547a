#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Common/Bus/IBus.h"
#include "Common/CancellationToken.h"
#include "Common/Decimal.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/RecordId.h"
#include "Domain/ValueObjects/SourceLocation.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/PostingRewriter.h"

namespace quintavel {

// Lists, adds, changes, moves and deletes the journal's records by editing the text of the
// journal files: new records are appended to the file of their year, a changed record's block is
// rewritten in place at its start offset, and each file is kept in date order. After a write the
// touched file is re-parsed (or the journal reloaded), the written record is found again, and
// JournalChangedEvent carries the commit message.
//
// A stored record is located by its source location first, with its content confirmed there;
// the content search over its file is the fallback for when the location no longer holds it. So
// of two look-alike records (same date, payee and first posting) the one asked for is changed.
//
// Holds no state. Every writing operation runs inside the journal's write turn
// (JournalRepo::BeginWriteAsync), so writes issued together run one after another, in order.
//
// Listing, finding records again, sorting and the write turns are in RecordRepo.cpp; adding in
// RecordRepoAdd.cpp, changing and moving in RecordRepoUpdate.cpp, deleting in
// RecordRepoDelete.cpp; RecordRepoReadBack.h has the written form of a record they share.
class RecordRepo final : public IRecordRepo {
 public:
  using SharedRecords = IRecordRepo::SharedRecords;

  // A piece of a file being sorted, its lines with their line breaks: a record (its header and
  // the lines up to the next entry), which moves among the records next to it, or a directive or
  // comment block, which stays in its place and which no record crosses.
  struct TransactionBlock {
    QDate Date;
    QString Text;
    bool Moves = true;
    bool operator==(const TransactionBlock&) const = default;
  };
  // A file cut into pieces (see JournalFileLayout): the lines before the first entry, then the
  // pieces.
  struct TransactionBlocks {
    QString Preamble;
    std::vector<TransactionBlock> Blocks;
    bool operator==(const TransactionBlocks&) const = default;
  };

  RecordRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
             std::shared_ptr<const JournalSerializer> serializer, std::shared_ptr<IBus> bus);

  QCoro::Task<Result<SharedRecords>> GetAllAsync(CancellationToken cancel = {}) override;
  // The earliest date among the loaded records; none for an empty journal.
  QCoro::Task<std::optional<QDate>> GetEarliestDateAsync(CancellationToken cancel = {}) override;

  // Appends `record` to the file of its year and gives it back as the journal now holds it.
  QCoro::Task<Result<Record>> AddAsync(Record record, bool publish = true,
                                       CancellationToken cancel = {}) override;
  // Appends each year's records with one write per year and reloads once; gives the count.
  QCoro::Task<Result<int>> AddManyAsync(std::vector<Record> records, CancellationToken cancel = {});
  // Writes `updated` in place of the stored record that `old` (else `updated`) was read as: in
  // place when its year stays in the same file, else moved to the file of its new year.
  QCoro::Task<Result<Record>> UpdateAsync(Record updated, std::optional<Record> old,
                                          bool publish = true,
                                          std::optional<QString> commit_message = std::nullopt,
                                          CancellationToken cancel = {}) override;
  // The same with `updated` as the stored record was read. (An overload rather than a default
  // for `old`, so that this header only names records.)
  QCoro::Task<Result<Record>> UpdateAsync(Record updated);
  QCoro::Task<Result<Unit>> DeleteAsync(RecordId id, CancellationToken cancel = {});
  // Removes each record's block, from the highest offset down, then reloads once; gives the count.
  QCoro::Task<Result<int>> DeleteManyAsync(std::vector<RecordId> ids,
                                           CancellationToken cancel = {}) override;

  // Puts the file's records in date order (stable) within each stretch between directives and
  // comment blocks; writes nothing when they already are.
  QCoro::Task<Result<Unit>> SortFileByDateAsync(QString path, CancellationToken cancel = {});

  // Changes to many records made as one operation: records rewritten in place (each the record
  // as the loaded journal holds it, with its source location, and what to write there), records
  // removed, and new records appended to the files of their years.
  using ChangeSet = IRecordRepo::ChangeSet;
  // Writes the rewrites and removals with one write of each file, then appends the additions
  // (one write per year), reloads, and publishes one JournalChangedEvent with `commit_message`;
  // gives the number of records written. All of it lands or none of it does: a refusal before
  // writing or a failure part-way leaves every file as it was. A failed rewrite or removal fails
  // with RecordRepo.Update, a failed append with RecordRepo.AddMany.
  QCoro::Task<Result<int>> ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                             CancellationToken cancel = {}) override;
  // A step of another writer run inside the turn of a change set (account declarations the
  // records need), publishing nothing.
  using InTurnStep = IRecordRepo::InTurnStep;
  // The same with `before` run first, in the same turn and as part of the same operation: when
  // it or the changes fail, every file either wrote is put back. Publishes `commit_message` also
  // when the change set is empty, as `before` may have written.
  QCoro::Task<Result<int>> ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                             InTurnStep before,
                                             CancellationToken cancel = {}) override;

  // Removes records inside a write turn the caller already holds (an account removal).
  QCoro::Task<Result<int>> DeleteManyAsync(const JournalRepo::WriteTurn& turn,
                                           std::vector<RecordId> ids,
                                           CancellationToken cancel = {});
  // The same without announcing a change: for a caller whose own announcement (one commit)
  // covers the deletion.
  QCoro::Task<Result<int>> DeleteManyUnannouncedAsync(const JournalRepo::WriteTurn& turn,
                                                      std::vector<RecordId> ids,
                                                      CancellationToken cancel = {});

  // Posting rewrites for renames and reassignments across the whole journal (one write per
  // file; see PostingRewriter). They publish nothing: their callers commit. Each takes the
  // journal's write turn; a caller already holding it uses Rewriter(turn).
  using CategoryAccounts = quintavel::CategoryAccounts;
  QCoro::Task<Result<int>> RenameAccountInRecordsAsync(AccountPath old_path, AccountPath new_path,
                                                       CancellationToken cancel = {});
  QCoro::Task<Result<int>> RenameCategoryInRecordsAsync(QString old_name, QString new_name,
                                                        CancellationToken cancel = {});
  QCoro::Task<Result<int>> RenameCategoryGroupInRecordsAsync(GroupName old_group,
                                                             GroupName new_group,
                                                             CancellationToken cancel = {});
  QCoro::Task<Result<int>> ReassignCategoryToUnassignedAsync(QString name,
                                                             CancellationToken cancel = {});
  // The rewrites, for a caller that holds the journal's write turn.
  PostingRewriter& Rewriter(const JournalRepo::WriteTurn& /*turn*/) { return rewriter_; }

  // Records start at the lines the parser reads as record headers.
  static TransactionBlocks SplitIntoTransactionBlocks(const QString& text);
  static bool IsYearJournalFileName(const QString& path);
  // Whether the absolute forms of both paths are equal (case-sensitive).
  static bool PathsEqual(const QString& left, const QString& right);

 private:
  // The writes themselves, run inside the write turn their public forms take.
  // The file that receives records of `year`; creates includes/<year>.journal when the journal
  // keeps year files and has none for it.
  QCoro::Task<Result<QString>> ResolveYearDestinationInTurnAsync(int year,
                                                                 CancellationToken cancel);
  // Appends the record's text to `path`, re-parses the file and sorts it by date.
  QCoro::Task<Result<Unit>> AppendRecordInTurnAsync(Record record, QString path,
                                                    CancellationToken cancel);
  QCoro::Task<Result<Record>> AddInTurnAsync(Record record, bool publish, CancellationToken cancel);
  QCoro::Task<Result<int>> AddManyInTurnAsync(std::vector<Record> records, CancellationToken cancel,
                                              bool publish = true);
  QCoro::Task<Result<int>> ApplyChangesInTurnAsync(ChangeSet changes, QString commit_message,
                                                   CancellationToken cancel);
  QCoro::Task<Result<int>> ApplyChangesAfterInTurnAsync(const JournalRepo::WriteTurn& turn,
                                                        ChangeSet changes, QString commit_message,
                                                        InTurnStep before,
                                                        CancellationToken cancel);
  QCoro::Task<Result<Record>> UpdateInTurnAsync(Record updated, std::optional<Record> old,
                                                bool publish, std::optional<QString> commit_message,
                                                CancellationToken cancel);
  // Appends `updated` to `destination`, then cuts the stored block at `stored`, as one operation:
  // when anything fails both files are put back, so the record never stands in both files.
  QCoro::Task<Result<Record>> MoveRecordInTurnAsync(Record updated, SourceLocation stored,
                                                    QString destination, bool publish,
                                                    std::optional<QString> commit_message,
                                                    CancellationToken cancel);
  QCoro::Task<Result<Unit>> DeleteInTurnAsync(RecordId id, CancellationToken cancel);
  QCoro::Task<Result<int>> DeleteManyInTurnAsync(std::vector<RecordId> ids, bool publish,
                                                 CancellationToken cancel);
  // With `edited` (the body offset of a record whose date an edit changed), a file whose other
  // records are not in date order is left as it is.
  QCoro::Task<Result<Unit>> SortFileByDateInTurnAsync(QString path, CancellationToken cancel,
                                                      std::optional<qint64> edited = std::nullopt);

  // What identifies a record when it is looked up by content: date, payee, memo, the accounts of
  // its real postings and the amount of its first real posting.
  struct ContentKey {
    QDate Date;
    QString Payee;
    QString Memo;
    QStringList Accounts;
    std::optional<Decimal> Amount;
  };
  static ContentKey KeyOf(const Record& record);
  static bool Matches(const Record& record, const ContentKey& key);
  // The records of `file` that match `key`, in file order.
  static std::vector<const Record*> MatchesInFile(const JournalSnapshot& snapshot,
                                                  const ContentKey& key, const QString& file);
  // The `rank`-th match in `file` (file order) when there is one, else the first match in the
  // journal's order (the plain content search).
  Option<Record> FindWritten(const ContentKey& key, const QString& file,
                             std::optional<std::size_t> rank) const;
  // The stored record that `lookup` was read as.
  Option<Record> FindStored(const Record& lookup) const;

  // Appends the records' text to `path` in the file's own line breaks, encoding and decimal
  // marks, with the file put in date order in the same atomic write, then re-reads the file.
  // Fails only when nothing was written.
  QCoro::Task<Result<Unit>> AppendSortedAsync(QString path, std::vector<Record> records,
                                              CancellationToken cancel);
  QCoro::Task<> PublishAsync(QString commit_message);
  // Writes record blocks through JournalBlockWriter, each checked against what was read there;
  // a file changed on disk since is refused (nothing written) and the journal read again.
  // `read`: the bytes of one of the files as just read in this write turn (not read again).
  QCoro::Task<Result<Unit>> WriteBlocksAsync(
      std::vector<JournalBlockWriter::Change> changes, CancellationToken cancel,
      std::optional<std::pair<QString, QByteArray>> read = std::nullopt);

  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<IBus> bus_;
  PostingRewriter rewriter_;
};

}  // namespace quintavel
