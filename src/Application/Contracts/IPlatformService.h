#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"

namespace quintavel {

// What the application needs of the desktop besides pickers: where journals are kept, and
// handing a URL to the system's browser.
class IPlatformService {
 public:
  virtual ~IPlatformService() = default;

  // A folder in which journals are stored; a cancelled choice fails with ErrorCode::Cancelled.
  virtual QCoro::Task<Result<QString>> GetStorageRootAsync(CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> ChangeStorageRootAsync(CancellationToken cancel = {}) = 0;
  // Starts the system's opener for `url` without waiting for it. Throws when the opener cannot
  // be started.
  virtual void OpenUrl(const QString& url) = 0;
};

}  // namespace quintavel
