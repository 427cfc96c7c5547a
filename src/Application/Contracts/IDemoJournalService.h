#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "Common/CancellationToken.h"

namespace quintavel {

// The sample journal folder the program carries, unpacked on request into the application
// folder and trimmed so that it never shows records after the day it was unpacked.
class IDemoJournalService {
 public:
  virtual ~IDemoJournalService() = default;

  // The folder the demo journal is unpacked into.
  virtual QString GetDemoJournalPath() const = 0;
  // Whether the folder holds a "main.journal".
  virtual QCoro::Task<bool> IsDemoExtractedAsync(CancellationToken cancel = {}) = 0;
  // Replaces the folder with a fresh copy. Throws when the archive is missing or a file cannot
  // be deleted or written; files written before the failure stay.
  virtual QCoro::Task<> ExtractDemoAsync(CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
