#include "Common/CancellationToken.h"

#include "Common/Exceptions.h"

namespace quintavel {

void CancellationToken::ThrowIfCancellationRequested() const {
  if (IsCancellationRequested()) throw OperationCancelled();
}

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const {
  if (!token_.stop_possible()) return {};
  return CancellationTokenRegistration(token_, std::move(callback));
}

CancellationTokenRegistration::CancellationTokenRegistration(const std::stop_token& token,
                                                             std::function<void()> callback)
    : callback_(std::make_unique<std::stop_callback<std::function<void()>>>(token,
                                                                            std::move(callback))) {}

}  // namespace quintavel
