#include "Infrastructure/Attachments/NoCamera.h"

namespace quintavel {

QCoro::Task<Result<std::optional<QString>>> NoCamera::TakePhotoAsync(CancellationToken) {
  co_return std::optional<QString>();
}

}  // namespace quintavel
