#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IBulkRenameService.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/Entities/RecordFwd.h"
#include "Infrastructure/Persistence/BulkWriteService.h"

namespace quintavel {

class JournalRepo;

// The find-and-replace of the register: for one field of the records (payee, primary account or
// memo) it lists the distinct values that contain a search text, lists the records that carry one
// value, and gives all of them a new value in one bulk write. Only records read from a file
// (with a source location) take part.
class BulkRenameService final : public IBulkRenameService {
 public:
  // The field keys, in the order the dialog offers them.
  static constexpr char16_t kPayees[] = u"Payees";
  static constexpr char16_t kAccounts[] = u"Accounts";
  static constexpr char16_t kMemos[] = u"Memos";

  BulkRenameService(std::shared_ptr<JournalRepo> journal,
                    std::shared_ptr<BulkWriteService> bulk_writer);

  // The field's values that contain `search` ignoring case, each once (values that differ only
  // in case are distinct), in ordinal order; nothing for an empty search. Completes at once.
  QCoro::Task<QStringList> GetDistinctValuesAsync(QString field_key, QString search,
                                                  CancellationToken cancel = {}) override;
  // The records whose field equals `value` exactly, in the journal's order; nothing for an empty
  // value. Completes at once.
  QCoro::Task<std::vector<Record>> GetRecordsForValueAsync(QString field_key, QString value,
                                                           CancellationToken cancel = {}) override;
  // Gives every record carrying `old_value` the new value and commits with a message naming the
  // field and both values; the number of records written (0, with nothing written, when no
  // record changes).
  QCoro::Task<Result<int>> ExecuteAsync(QString field_key, QString old_value, QString new_value,
                                        CancellationToken cancel = {}) override;

  // The record's value for the field; none for an unknown key or a record without one.
  static std::optional<QString> ExtractField(const Record& record, const QString& field_key);
  // The record with the whole field replaced; none when nothing would change.
  static std::optional<Record> ApplyWholeFieldReplace(const Record& record,
                                                      const QString& field_key,
                                                      const QString& new_value);
  // Moves the real postings on the record's primary account to `new_value` when that account is
  // an asset or liability; the other postings (the far side of a transfer too) keep theirs. None
  // when no posting changes.
  static std::optional<Record> ReplaceAccount(const Record& record, const QString& new_value);

 private:
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<BulkWriteService> bulk_writer_;
};

}  // namespace quintavel
