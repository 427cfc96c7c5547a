#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "Application/Contracts/Roles/YnabImportResultsFwd.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// Reads the ZIP archive that YNAB's "export budget" produces (the register and, optionally, the
// plan) into journal records, account paths and category paths. Writes nothing.
class IYnabImporter {
 public:
  virtual ~IYnabImporter() = default;

  // Fails with NotFound for a missing file, otherwise with the YnabImporter code.
  virtual QCoro::Task<Result<YnabImportResult>> ImportFromZipAsync(
      QString zip_path, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
