#pragma once

#include <QHashFunctions>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "Domain/Entities/Posting.h"

namespace quintavel {

class PostingListOwner;

// One list of postings, as it lies in memory: this header, then the postings themselves right
// after it. Immutable; seen only through a PostingList. Reads like a const std::vector<Posting>.
class PostingSpan {
 public:
  using value_type = Posting;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const Posting&;
  using const_reference = const Posting&;
  using pointer = const Posting*;
  using const_pointer = const Posting*;
  using iterator = const Posting*;
  using const_iterator = const Posting*;
  using reverse_iterator = std::reverse_iterator<const Posting*>;
  using const_reverse_iterator = std::reverse_iterator<const Posting*>;

  PostingSpan(const PostingSpan&) = delete;
  PostingSpan& operator=(const PostingSpan&) = delete;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const Posting* data() const noexcept {
    return std::launder(reinterpret_cast<const Posting*>(this + 1));
  }
  const Posting* begin() const noexcept { return data(); }
  const Posting* end() const noexcept { return data() + size_; }
  const Posting* cbegin() const noexcept { return begin(); }
  const Posting* cend() const noexcept { return end(); }
  reverse_iterator rbegin() const noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() const noexcept { return reverse_iterator(begin()); }
  const Posting& front() const noexcept { return data()[0]; }
  const Posting& back() const noexcept { return data()[size_ - 1]; }
  const Posting& operator[](std::size_t i) const noexcept { return data()[i]; }
  const Posting& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("PostingSpan::at");
    return data()[i];
  }

  // NOLINTNEXTLINE(google-explicit-constructor): the postings, for any reader of a span.
  operator std::span<const Posting>() const noexcept { return {data(), size_}; }
  // A copy to change.
  std::vector<Posting> ToVector() const { return {begin(), end()}; }

  // By value, posting by posting (the lists of records compare by identity: see PostingList).
  friend bool operator==(const PostingSpan& a, const PostingSpan& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const PostingSpan& a, const std::vector<Posting>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  friend class PostingList;
  friend class PostingListOwner;
  friend class PostingListArena;
  constexpr PostingSpan(PostingListOwner* owner, std::uint32_t size) noexcept
      : owner_(owner), size_(size) {}

  // The bytes of a list of `size` postings, header included.
  static constexpr std::size_t BytesFor(std::size_t size) noexcept {
    return sizeof(PostingSpan) + size * sizeof(Posting);
  }
  // Builds a list in the BytesFor(postings.size()) bytes at `at`, moving the postings in.
  static const PostingSpan* Build(std::byte* at, PostingListOwner* owner,
                                  std::span<Posting> postings) noexcept;

  // Null for the empty list, which is never freed.
  PostingListOwner* owner_;
  std::uint32_t size_;

  static const PostingSpan kEmpty;
};
static_assert(sizeof(PostingSpan) % alignof(Posting) == 0 &&
              alignof(PostingSpan) >= alignof(Posting));

// The memory of one or more posting lists, freed with every posting in it when the last list
// that refers to it goes. A parse puts all its lists in one owner, in large chunks, so that
// copying its records touches one reference count that stays in cache; a list made anywhere else
// has an owner of its own, in the same allocation as the list.
class PostingListOwner {
 public:
  PostingListOwner(const PostingListOwner&) = delete;
  PostingListOwner& operator=(const PostingListOwner&) = delete;

  void Ref() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Unref() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy(this);
  }
  // For tests and checks: how many lists (and arenas) hold the owner.
  std::size_t RefCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

 private:
  friend class PostingList;
  friend class PostingListArena;
  // A block of lists end to end, after this header.
  struct Chunk {
    Chunk* Next;
    std::size_t Used;
    std::byte* Lists() noexcept { return reinterpret_cast<std::byte*>(this + 1); }
  };

  PostingListOwner() noexcept = default;
  ~PostingListOwner() = default;
  std::byte* InlineLists() noexcept { return reinterpret_cast<std::byte*>(this + 1); }
  static void DestroyLists(std::byte* from, std::size_t bytes) noexcept;
  static void Destroy(const PostingListOwner* owner) noexcept;

  mutable std::atomic<std::size_t> refs_{1};
  // Chunks of the lists added by an arena, the newest first.
  Chunk* chunks_ = nullptr;
  // The bytes of the lists that follow this header in its own allocation.
  std::size_t inline_bytes_ = 0;
};
static_assert(sizeof(PostingListOwner) % alignof(PostingSpan) == 0);

// A record's postings: an immutable list of them behind one pointer, shared between copies and
// compared (and hashed) by identity, as the other lists of a record are. Never null: a new list
// is the empty list, which owns nothing, so copying it touches no counter.
class PostingList {
 public:
  PostingList() noexcept : span_(&PostingSpan::kEmpty) {}
  // A list of its own holding these postings, in one allocation.
  explicit PostingList(std::vector<Posting> postings);
  PostingList(const PostingList& other) noexcept : span_(other.span_) {
    if (const PostingListOwner* owner = span_->owner_) owner->Ref();
  }
  PostingList(PostingList&& other) noexcept : span_(other.span_) {
    other.span_ = &PostingSpan::kEmpty;
  }
  PostingList& operator=(PostingList other) noexcept {
    std::swap(span_, other.span_);
    return *this;
  }
  ~PostingList() {
    if (const PostingListOwner* owner = span_->owner_) owner->Unref();
  }

  // The list's identity: the same for every copy.
  const PostingSpan* get() const noexcept { return span_; }
  const PostingSpan& operator*() const noexcept { return *span_; }
  const PostingSpan* operator->() const noexcept { return span_; }
  explicit operator bool() const noexcept { return span_ != nullptr; }
  // The postings, to change in a copy.
  std::vector<Posting> ToVector() const { return span_->ToVector(); }
  // Where the list's memory is held; null for the empty list.
  const PostingListOwner* Owner() const noexcept { return span_->owner_; }

  friend bool operator==(const PostingList& a, const PostingList& b) noexcept {
    return a.span_ == b.span_;
  }

 private:
  friend class PostingListArena;
  // Takes over the reference the caller holds to the list's owner.
  explicit PostingList(const PostingSpan* adopted) noexcept : span_(adopted) {}

  const PostingSpan* span_;
};

// By identity, as equality.
inline std::size_t qHash(const PostingList& list, std::size_t seed = 0) noexcept {
  return ::qHash(static_cast<const void*>(list.get()), seed);
}

// Puts the posting lists of one parse into chunks of one owner, each list whole in one chunk
// (a list larger than a chunk gets one of its own). For one thread.
class PostingListArena {
 public:
  // The bytes of one chunk's allocation. A load runs hundreds of parses (one per part of a
  // file), each leaving its last chunk part empty: small chunks keep that room small (with 32 KB
  // it was a third of the postings' memory).
  static constexpr std::size_t kChunkBytes = std::size_t{4} << 10;

  PostingListArena() noexcept = default;
  PostingListArena(const PostingListArena&) = delete;
  PostingListArena& operator=(const PostingListArena&) = delete;
  ~PostingListArena();

  // A list of these postings, moved out of `postings` (which keeps its room, its elements moved
  // from). The empty list for none.
  PostingList Add(std::span<Posting> postings);

 private:
  std::byte* Room(std::size_t bytes);

  PostingListOwner* owner_ = nullptr;
  // The chunk being filled.
  PostingListOwner::Chunk* current_ = nullptr;
};

}  // namespace quintavel
