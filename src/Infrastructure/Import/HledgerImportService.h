#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IHledgerImportService.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/Entities/RecordFwd.h"
#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {

// Reads an hledger journal through the journal folder's own parser and include walker.
class HledgerImportService final : public IHledgerImportService {
 public:
  // Includes nest at most this deep below the entry file.
  static constexpr int kMaxIncludeDepth = 7;

  HledgerImportService(std::shared_ptr<IFileSystem> files, JournalParser parser);

  // Every transaction of the tree; declarations, directives, prices and comments are skipped.
  // The walk's failure is answered unchanged; cancellation answers a Cancelled failure.
  QCoro::Task<Result<std::vector<Record>>> ParseJournalAsync(
      QString path, CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<IFileSystem> files_;
  JournalParser parser_;
};

}  // namespace quintavel
