#pragma once

#include "Application/Contracts/ICamera.h"

namespace quintavel {

// The desktop has no camera: nothing is available and no photo is ever taken.
class NoCamera final : public ICamera {
 public:
  bool IsAvailable() const override { return false; }
  QCoro::Task<Result<std::optional<QString>>> TakePhotoAsync(
      CancellationToken cancel = {}) override;
};

}  // namespace quintavel
