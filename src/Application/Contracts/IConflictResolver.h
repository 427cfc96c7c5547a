#pragma once

#include <qcoro/qcorotask.h>

#include <vector>

#include "Application/ValueObjects/FileConflictAnalysis.h"
#include "Application/ValueObjects/FileConflictResolution.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// Lets the user decide the hunks of a sync's conflicting files (the sync screen supplies it).
class IConflictResolver {
 public:
  virtual ~IConflictResolver() = default;
  // Shows the analyses and completes with one resolution per file the user decided. When the
  // user cancels, or `cancel` fires, the task throws OperationCancelled.
  virtual QCoro::Task<std::vector<FileConflictResolution>> ResolveDetailedAsync(
      std::vector<FileConflictAnalysis> analyses, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
