#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "Application/ValueObjects/Settings.h"
#include "Common/CancellationToken.h"

namespace quintavel {

// The user's application settings file. Plain values, no Results: a missing file gives the
// defaults, and a file that cannot be read or written raises.
class ISettingsService {
 public:
  virtual ~ISettingsService() = default;

  // Reads the file again on every call.
  virtual QCoro::Task<Settings> LoadAsync(CancellationToken cancel = {}) = 0;
  // Replaces the whole file with `settings`.
  virtual QCoro::Task<> SaveAsync(Settings settings, CancellationToken cancel = {}) = 0;
  // Loads, applies `change` and saves, with no other load or save of this service in between, so
  // two callers changing different settings at once both keep their change. Answers what was
  // saved.
  virtual QCoro::Task<Settings> UpdateAsync(std::function<Settings(Settings)> change,
                                            CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
