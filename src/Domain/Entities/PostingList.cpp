/*
 * Lays out posting lists in raw memory and frees them. A list is a header with its postings right
 * behind it, placed either after an owner in one allocation or end to end with others in an
 * arena's chunks. Both ways run CheckSize, take the room and then call Build, which cannot fail.
 * An owner's count starts at one for its creator, and the last Unref destroys every list it holds.
 */
#include "Domain/Entities/PostingList.h"

#include <limits>
#include <memory>
#include <type_traits>

namespace quintavel {

// Nothing can throw once a list's room is taken, so a chunk never holds a list half built.
static_assert(std::is_nothrow_move_constructible_v<Posting>);

// Constant-initialised, so a PostingList made while other statics are being set up already has a
// list to point to.
constinit const PostingSpan PostingSpan::kEmpty(nullptr, 0);

namespace {

void CheckSize(std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("Too many postings in one list");
  }
}

}  // namespace

const PostingSpan* PostingSpan::Build(std::byte* at, PostingListOwner* owner,
                                      std::span<Posting> postings) noexcept {
  // Both callers run CheckSize first, so the size survives the cast to 32 bits.
  auto* span = new (at) PostingSpan(owner, static_cast<std::uint32_t>(postings.size()));
  std::uninitialized_move(postings.begin(), postings.end(),
                          reinterpret_cast<Posting*>(at + sizeof(PostingSpan)));
  return span;
}

void PostingListOwner::DestroyLists(std::byte* from, std::size_t bytes) noexcept {
  std::byte* at = from;
  std::byte* const end = from + bytes;
  while (at < end) {
    const PostingSpan* span = std::launder(reinterpret_cast<const PostingSpan*>(at));
    // Read before the header is destroyed, since the step to the next list depends on it.
    const std::size_t size = span->size();
    std::destroy_n(const_cast<Posting*>(span->data()), size);
    span->~PostingSpan();
    at += PostingSpan::BytesFor(size);
  }
}

void PostingListOwner::Destroy(const PostingListOwner* owner) noexcept {
  auto* self = const_cast<PostingListOwner*>(owner);
  DestroyLists(self->InlineLists(), self->inline_bytes_);
  for (Chunk* chunk = self->chunks_; chunk;) {
    Chunk* next = chunk->Next;
    DestroyLists(chunk->Lists(), chunk->Used);
    chunk->~Chunk();
    ::operator delete(chunk);
    chunk = next;
  }
  self->~PostingListOwner();
  ::operator delete(self);
}

PostingList::PostingList(std::vector<Posting> postings) {
  CheckSize(postings.size());
  const std::size_t list_bytes = PostingSpan::BytesFor(postings.size());
  // One allocation: the owner, then the list.
  auto* owner = new (::operator new(sizeof(PostingListOwner) + list_bytes)) PostingListOwner();
  owner->inline_bytes_ = list_bytes;
  // The count of one that a new owner starts with becomes this list's reference, so there is no
  // Ref here.
  span_ = PostingSpan::Build(owner->InlineLists(), owner, postings);
}

PostingListArena::~PostingListArena() {
  if (owner_) owner_->Unref();
}

std::byte* PostingListArena::Room(std::size_t bytes) {
  using Chunk = PostingListOwner::Chunk;
  // On a 64-bit build with 64-byte postings, a two-posting list takes 16 + 2 * 64 = 144 bytes, and
  // 28 of these fit in the 4080 bytes left after the chunk's header.
  constexpr std::size_t kChunkRoom = kChunkBytes - sizeof(Chunk);
  if (!owner_) owner_ = new (::operator new(sizeof(PostingListOwner))) PostingListOwner();
  if (current_ && kChunkRoom - current_->Used >= bytes) {
    std::byte* at = current_->Lists() + current_->Used;
    current_->Used += bytes;
    return at;
  }
  // A list too long for a chunk gets one of its own; the chunk being filled stays so.
  const bool alone = bytes > kChunkRoom;
  auto* chunk = new (::operator new(alone ? sizeof(Chunk) + bytes : kChunkBytes))
      Chunk{owner_->chunks_, bytes};
  owner_->chunks_ = chunk;
  if (!alone) current_ = chunk;
  return chunk->Lists();
}

PostingList PostingListArena::Add(std::span<Posting> postings) {
  if (postings.empty()) return PostingList();
  CheckSize(postings.size());
  std::byte* at = Room(PostingSpan::BytesFor(postings.size()));
  // Counted only once the room is there, so an allocation that throws leaves no extra reference.
  owner_->Ref();
  return PostingList(PostingSpan::Build(at, owner_, postings));
}

}  // namespace quintavel
