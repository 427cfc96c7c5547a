#pragma once

#include <memory>
#include <utility>

#include "Common/AsyncLock.h"

namespace quintavel {

class JournalRepo;
struct JournalLifetime;

// The right to write a journal's files (see JournalRepo::BeginWriteAsync); held until destroyed or
// Release(). Apart from JournalRepo so that the writers' headers can name it without the whole
// repository.
class [[nodiscard]] JournalWriteTurn {
 public:
  JournalWriteTurn() = default;
  JournalWriteTurn(JournalWriteTurn&& other) noexcept
      : journal_(std::exchange(other.journal_, nullptr)),
        lifetime_(std::move(other.lifetime_)),
        held_(std::move(other.held_)) {}
  JournalWriteTurn& operator=(JournalWriteTurn&& other) noexcept {
    if (this != &other) {
      Release();
      journal_ = std::exchange(other.journal_, nullptr);
      lifetime_ = std::move(other.lifetime_);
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
  JournalWriteTurn(JournalRepo* journal, std::shared_ptr<JournalLifetime> lifetime,
                   AsyncLock::Releaser held)
      : journal_(journal), lifetime_(std::move(lifetime)), held_(std::move(held)) {}
  JournalRepo* journal_ = nullptr;
  // Keeps the write queue's lock while the turn holds its permit (the journal may end first).
  std::shared_ptr<JournalLifetime> lifetime_;
  AsyncLock::Releaser held_;
};

}  // namespace quintavel
