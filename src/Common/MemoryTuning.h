#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quintavel {

// Large blocks stay in the heap instead of being mapped and unmapped one by one: having fresh
// pages mapped for every large list a change builds costs more than the change itself. Freed
// memory at the end of a heap goes back once it passes a few megabytes: every thread of the pool
// has a heap of its own, and the end of a thread's heap goes back only as that thread frees (a
// trim gives back the main heap's end alone), so each heap kept the most it ever held. With
// twenty heaps, that was 140 MB more after twenty edits at a hundred thousand records than after
// one, and half the program's memory was freed blocks.
inline void KeepLargeBlocksInHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

// Grows this thread's own heap by `bytes` once, the first time the thread calls it. A thread's
// heap other than the main one is grown by a system call (`mprotect`) each time it runs out,
// page by page as small blocks are taken, and each such call holds the whole process's address
// space lock, which the other threads' page faults wait for. Freed at once, the heap keeps that
// reach: past the trim threshold above its pages go back, but growing into them again takes
// page faults only, not the call.
inline void ReserveThreadHeap(std::size_t bytes) {
#if defined(__GLIBC__)
  thread_local bool reserved = false;
  if (reserved) return;
  reserved = true;
  void* block = malloc(bytes);
  // Kept from being optimised away with the free that follows.
  asm volatile("" : : "r"(block) : "memory");
  free(block);
#else
  (void)bytes;
#endif
}

// Asks for large pages behind a large block about to be filled (a whole file's bytes, the list
// of every record): one fault then maps 2 MB instead of 4 KB, and filling the block is no longer
// mostly page faults. Only the whole large pages inside the block are affected; a hint only.
inline void AdviseLargePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// Advises the system (`madvise`) on the whole pages inside [from, to): the stretch is rounded
// inwards to the system's own page size, never beyond.
inline void AdviseWholePages(const void* from, const void* to, int advice) {
#if defined(__linux__)
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
#else
  (void)from;
  (void)to;
  (void)advice;
#endif
}

// Gives the memory behind [from, to) of a block back to the system while the block stays
// allocated: its contents are lost (the pages read as zeros if touched again). Only the whole
// pages inside the stretch are given back. For the owner of the block alone, once nothing reads
// that stretch again.
inline void DiscardPages(const void* from, const void* to) {
#if defined(MADV_DONTNEED)
  AdviseWholePages(from, to, MADV_DONTNEED);
#else
  (void)from;
  (void)to;
#endif
}

// Maps in the pages behind [from, to) now, in one call, ahead of filling them: cheaper than a
// fault per page. A hint only: a kernel without this advice refuses it, and the pages fault in
// as they are written.
inline void PopulatePages(const void* from, const void* to) {
#if defined(MADV_POPULATE_WRITE)
  AdviseWholePages(from, to, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

// Gives the memory freed since the last call back to the system once the program has stopped
// freeing for a moment (two seconds after the last call): the heaps keep freed blocks for reuse
// (KeepLargeBlocksInHeap), which an edit wants, but what a whole load freed (the files' text,
// every parsing thread's lists) would otherwise stay with the program for as long as it runs.
// Called after each load; costs the caller nothing (a thread of its own does the work).
void GiveBackFreedMemorySoon();

// Maps in the pages behind [from, to) on a thread of its own, ahead of a thread about to fill
// them: the first write to a fresh page costs a fault, and the filling thread (the one that hands
// on a load's records in order) is the one the others wait for. Contents are left as they are; a
// stretch freed or moved meanwhile only has its pages mapped in for nothing. A hint only.
void PrefaultAsync(const void* from, const void* to);

}  // namespace quintavel
