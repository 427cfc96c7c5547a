#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "Application/Contracts/Roles/YnabImportResultsFwd.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// Reads a YNAB4 budget folder (the ".ynab4" folder) into journal records, account paths and
// category paths. Writes nothing.
class IYnab4Importer {
 public:
  virtual ~IYnab4Importer() = default;

  // Every failure has the Ynab4Importer code; no partial result is returned.
  virtual QCoro::Task<Result<YnabImportResult>> ImportFromFolderAsync(
      QString folder_path, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
