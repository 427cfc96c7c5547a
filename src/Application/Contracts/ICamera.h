#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// A camera the attachment editor can take a photo with.
class ICamera {
 public:
  virtual ~ICamera() = default;
  virtual bool IsAvailable() const = 0;
  // The path of the photo's file; nothing when no photo was taken.
  virtual QCoro::Task<Result<std::optional<QString>>> TakePhotoAsync(
      CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
