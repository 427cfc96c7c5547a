#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

// The right to write the journal's files; the screens only hand it on, so it stays a name here.
class JournalWriteTurn;

// The journal's records as the screens list and change them. Every change edits the journal text
// in place as one operation (it lands whole or changes nothing), reloads what it touched and
// announces the change for committing.
class IRecordRepo {
 public:
  // The loaded journal's record list as it is, shared, not copied.
  using SharedRecords = std::shared_ptr<const RecordList>;

  // Changes to many records made as one operation: records rewritten in place (each the record
  // as the loaded journal holds it, with its source location, and what to write there), records
  // removed, and new records appended to the files of their years.
  struct ChangeSet {
    std::vector<std::pair<Record, Record>> Updates;
    std::vector<Record> Deletions;
    std::vector<Record> Additions;
  };
  // A step of another writer run inside the turn of a change set (account declarations the
  // records need), publishing nothing.
  using InTurnStep = std::function<QCoro::Task<Result<Unit>>(const JournalWriteTurn&)>;

  virtual ~IRecordRepo() = default;

  virtual QCoro::Task<Result<SharedRecords>> GetAllAsync(CancellationToken cancel = {}) = 0;
  // The earliest date among the loaded records; none for an empty journal.
  virtual QCoro::Task<std::optional<QDate>> GetEarliestDateAsync(CancellationToken cancel = {}) = 0;

  // Appends `record` to the file of its year and gives it back as the journal now holds it.
  virtual QCoro::Task<Result<Record>> AddAsync(Record record, bool publish = true,
                                               CancellationToken cancel = {}) = 0;
  // Writes `updated` in place of the stored record that `old` (else `updated`) was read as: in
  // place when its year stays in the same file, else moved to the file of its new year.
  virtual QCoro::Task<Result<Record>> UpdateAsync(
      Record updated, std::optional<Record> old, bool publish = true,
      std::optional<QString> commit_message = std::nullopt, CancellationToken cancel = {}) = 0;
  // Removes each record's block and reloads once; gives the count.
  virtual QCoro::Task<Result<int>> DeleteManyAsync(std::vector<RecordId> ids,
                                                   CancellationToken cancel = {}) = 0;

  // Writes the change set as one operation and publishes one change with `commit_message`; gives
  // the number of records written. A failed rewrite or removal fails with RecordRepo.Update, a
  // failed append with RecordRepo.AddMany.
  virtual QCoro::Task<Result<int>> ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                                     CancellationToken cancel = {}) = 0;
  // The same with `before` run first, in the same turn and as part of the same operation.
  virtual QCoro::Task<Result<int>> ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                                     InTurnStep before,
                                                     CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
