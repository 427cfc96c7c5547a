#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

// The find-and-replace of the register: for one field of the records (payee, primary account or
// memo) it lists the distinct values that contain a search text, lists the records that carry one
// value, and gives all of them a new value in one bulk write.
class IBulkRenameService {
 public:
  virtual ~IBulkRenameService() = default;

  // The field's values that contain `search` ignoring case, each once, in ordinal order; nothing
  // for an empty search.
  virtual QCoro::Task<QStringList> GetDistinctValuesAsync(QString field_key, QString search,
                                                          CancellationToken cancel = {}) = 0;
  // The records whose field equals `value` exactly, in the journal's order; nothing for an empty
  // value.
  virtual QCoro::Task<std::vector<Record>> GetRecordsForValueAsync(
      QString field_key, QString value, CancellationToken cancel = {}) = 0;
  // Gives every record carrying `old_value` the new value and commits; the number of records
  // written (0, with nothing written, when no record changes).
  virtual QCoro::Task<Result<int>> ExecuteAsync(QString field_key, QString old_value,
                                                QString new_value,
                                                CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
