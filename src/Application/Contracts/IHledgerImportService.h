#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

struct Record;

// Reads an existing hledger journal for the import wizards.
class IHledgerImportService {
 public:
  virtual ~IHledgerImportService() = default;

  // The transactions of the journal whose entry file is `path`, its included files read too, in
  // reading order. A posting left without an amount carries the balancing amount where hledger
  // would infer one. Fails when a file of the tree cannot be read.
  virtual QCoro::Task<Result<std::vector<Record>>> ParseJournalAsync(
      QString path, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
