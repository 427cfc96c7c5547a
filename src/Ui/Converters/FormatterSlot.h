#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "Application/Contracts/ICurrencyFormatter.h"

namespace quintavel {

// A process-wide place for the currency formatter a converter uses, read and set from any thread.
class FormatterSlot {
 public:
  std::shared_ptr<ICurrencyFormatter> Get() const {
    const std::lock_guard lock(mutex_);
    return formatter_;
  }
  void Set(std::shared_ptr<ICurrencyFormatter> formatter) {
    const std::lock_guard lock(mutex_);
    formatter_ = std::move(formatter);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<ICurrencyFormatter> formatter_;
};

}  // namespace quintavel
