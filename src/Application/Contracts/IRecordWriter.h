#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

// The record repository's writes, for services of the application layer that add or change
// records without knowing the journal engine.
class IRecordWriter {
 public:
  virtual ~IRecordWriter() = default;

  // Appends the records to the files of their years and reloads once; gives the count.
  virtual QCoro::Task<Result<int>> AddManyAsync(std::vector<Record> records,
                                                CancellationToken cancel = {}) = 0;
  // Writes `updated` in place of the stored record that `old` (else `updated`) was read as.
  // Publishes the change only when `publish` is set.
  virtual QCoro::Task<Result<Record>> UpdateAsync(
      Record updated, std::optional<Record> old, bool publish = true,
      std::optional<QString> commit_message = std::nullopt, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
