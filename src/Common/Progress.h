#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "Common/SynchronizationContext.h"

namespace quintavel {

// Receives the progress reports of a long operation.
template <class T>
class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void Report(T value) = 0;
};

// Hands each report to its handler on the thread that created it: through that thread's
// synchronisation context (queued, never inline), or at once on the reporting thread when the
// creating thread had none. Reports may come from any thread.
template <class T>
class Progress final : public IProgress<T> {
 public:
  explicit Progress(std::function<void(T)> handler)
      : context_(SynchronizationContext::Current()),
        handler_(std::make_shared<std::function<void(T)>>(std::move(handler))) {}

  void Report(T value) override {
    if (context_ == nullptr) {
      (*handler_)(std::move(value));
      return;
    }
    // The queued call keeps the handler alive on its own, so the sink may go first.
    context_->Post(
        [handler = handler_, value = std::move(value)]() mutable { (*handler)(std::move(value)); });
  }

 private:
  SynchronizationContext* context_;
  std::shared_ptr<std::function<void(T)>> handler_;
};

}  // namespace quintavel
