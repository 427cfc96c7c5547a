#pragma once

#include <memory>

#include "Application/Contracts/IYnabDiffService.h"
#include "Application/ValueObjects/ParsedBlock.h"
#include "Infrastructure/Parsing/JournalSerializer.h"

namespace quintavel {

// The re-import diff. Transactions match a journal record on date, payee, primary account and the
// amount of the first real posting, else on all of these but the payee; the fields of a match are
// compared as the conflict cards show them. Allocations match on their day and envelope account
// and are compared by amount. Every journal record is matched at most once.
class YnabDiffService final : public IYnabDiffService {
 public:
  explicit YnabDiffService(std::shared_ptr<const JournalSerializer> serializer);

  YnabDiffResult ComputeDiff(const YnabImportResult& import, const RecordList& journal_records,
                             const QStringList& journal_accounts,
                             const QStringList& journal_categories) const override;

  ConflictHunk BuildConflictHunk(const YnabModification& modification, int index) const override;

  QCoro::Task<Result<Unit>> ApplyBaseAsync(YnabDiffResult diff,
                                           QSet<YnabBudgetConflict> accepted_conflicts,
                                           std::shared_ptr<IAccountRepo> accounts,
                                           std::shared_ptr<IRecordWriter> records,
                                           CancellationToken cancel = {}) override;

  using BaseChanges = IYnabDiffService::BaseChanges;
  BaseChanges BaseChangesOf(const YnabDiffResult& diff,
                            const QSet<YnabBudgetConflict>& accepted_conflicts) const override;
  static BaseChanges BuildBaseChanges(const YnabDiffResult& diff,
                                      const QSet<YnabBudgetConflict>& accepted_conflicts);

  // The record as a conflict card shows it: its journal text and its header and postings as text.
  ParsedBlock BuildParsedBlock(const Record& record) const;

  // The journal allocation with its envelope posting set to `amount`; a Ready to Assign posting
  // with a written amount in that commodity changes by the opposite so the record stays balanced.
  static Record WithEnvelopeAmount(const Record& allocation, const Money& amount);

 private:
  std::shared_ptr<const JournalSerializer> serializer_;
};

}  // namespace quintavel
