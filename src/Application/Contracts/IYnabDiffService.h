#pragma once

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/IRecordWriter.h"
#include "Application/Contracts/Roles/YnabImportResultsFwd.h"
#include "Application/ValueObjects/ConflictHunk.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

// Makes a repeated YNAB import incremental: sorts each imported record into new, matched,
// modified or (for allocations) conflicting against the open journal, and writes what needs no
// review.
class IYnabDiffService {
 public:
  virtual ~IYnabDiffService() = default;

  // Compares the import with the journal's records, account paths and category paths. Reads only
  // its arguments; callable from any thread.
  virtual YnabDiffResult ComputeDiff(const YnabImportResult& import,
                                     const RecordList& journal_records,
                                     const QStringList& journal_accounts,
                                     const QStringList& journal_categories) const = 0;

  // The conflict card of the modification at `index` of the diff's Modifications: the journal
  // record as ours, the YNAB record as theirs.
  virtual ConflictHunk BuildConflictHunk(const YnabModification& modification, int index) const = 0;

  // Declares the new accounts and categories, appends the new allocations in one write and sets
  // each accepted conflict's journal allocation to YNAB's amount, one write at a time. A failed
  // write does not stop the writes after it; the result then fails with every failure's message.
  virtual QCoro::Task<Result<Unit>> ApplyBaseAsync(YnabDiffResult diff,
                                                   QSet<YnabBudgetConflict> accepted_conflicts,
                                                   std::shared_ptr<IAccountRepo> accounts,
                                                   std::shared_ptr<IRecordWriter> records,
                                                   CancellationToken cancel = {}) = 0;

  // What ApplyBaseAsync writes, as changes for one journal operation together with the records:
  // the paths to declare (new accounts, then new categories), the new allocations, and each
  // accepted conflict's journal allocation with YNAB's amount in its place.
  struct BaseChanges {
    std::vector<AccountPath> Declarations;
    std::vector<Record> Additions;
    std::vector<std::pair<Record, Record>> Updates;
  };
  virtual BaseChanges BaseChangesOf(const YnabDiffResult& diff,
                                    const QSet<YnabBudgetConflict>& accepted_conflicts) const = 0;
};

}  // namespace quintavel
