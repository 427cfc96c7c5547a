#pragma once

#include <functional>
#include <memory>

namespace quintavel {

// One subscription or registration on the bus. Dispose() ends it; calling it again does nothing.
// Dropping the handle does NOT end the subscription (most subscribers live as long as the bus).
class Subscriber {
 public:
  Subscriber() = default;
  explicit Subscriber(std::function<void()> unsubscribe)
      : unsubscribe_(std::make_shared<std::function<void()>>(std::move(unsubscribe))) {}

  void Dispose() {
    if (unsubscribe_ && *unsubscribe_) (*unsubscribe_)();
  }

 private:
  std::shared_ptr<std::function<void()>> unsubscribe_;
};

}  // namespace quintavel
