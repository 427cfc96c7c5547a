#pragma once

#include <utility>

#include "Common/AsyncLock.h"

namespace quintavel {

class JournalRepo;

// The right to write a journal's files (see JournalRepo::BeginWriteAsync); held until destroyed or
// Release(). Apart from JournalRepo so that the writers' headers can name it without the whole
// repository.
class [[nodiscard]] JournalWriteTurn {
 public:
  JournalWriteTurn() = default;
  JournalWriteTurn(JournalWriteTurn&& other) noexcept
      : journal_(std::exchange(other.journal_, nullptr)), held_(std::move(other.held_)) {}
  JournalWriteTurn& operator=(JournalWriteTurn&& other) noexcept {
    if (this != &other) {
      Release();
      journal_ = std::exchange(other.journal_, nullptr);
      held_ = std::move(other.held_);
    }
    return *this;
  }
  JournalWriteTurn(const JournalWriteTurn&) = delete;
  JournalWriteTurn& operator=(const JournalWriteTurn&) = delete;
  ~JournalWriteTurn() { Release(); }
  void Release() noexcept;
  bool IsHeld() const { return journal_ != nullptr; }

 private:
  friend class JournalRepo;
  JournalWriteTurn(JournalRepo* journal, AsyncLock::Releaser held)
      : journal_(journal), held_(std::move(held)) {}
  JournalRepo* journal_ = nullptr;
  AsyncLock::Releaser held_;
};

}  // namespace quintavel
