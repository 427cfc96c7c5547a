#pragma once

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace quintavel {

// Runs work(0) .. work(count - 1) at once, each on a thread of its own (0 on the calling thread),
// and rethrows the first failure once all have ended. For long CPU-bound passes split in a few
// stretches; short or waiting work belongs on the pool (RunOnPoolAsync).
template <class Work>
void RunSideBySide(std::size_t count, const Work& work) {
  std::vector<std::exception_ptr> failures(count);
  const auto guarded = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(count > 0 ? count - 1 : 0);
    for (std::size_t k = 1; k < count; ++k) helpers.emplace_back(guarded, k);
    if (count > 0) guarded(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace quintavel
