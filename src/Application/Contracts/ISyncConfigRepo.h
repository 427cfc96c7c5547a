#pragma once

#include <qcoro/qcorotask.h>

#include <vector>

#include "Application/ValueObjects/SyncConfig.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// The sync remotes kept in the loaded journal's configuration file.
class ISyncConfigRepo {
 public:
  virtual ~ISyncConfigRepo() = default;

  // The sync remotes of the file, else those of the copy kept in the folder's ".git"; a failure
  // of the file stands when the copy has none.
  virtual QCoro::Task<Result<std::vector<SyncConfig>>> LoadRemotesAsync(
      CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
