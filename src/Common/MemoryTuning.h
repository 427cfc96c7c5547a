#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quintavel {

// Large blocks stay in the heap instead of being mapped and unmapped one by one: each change of
// the journal builds a new list of every record, and having fresh pages mapped for it every time
// costs more than the change itself. Freed memory up to the trim threshold is kept for reuse.
inline void KeepLargeBlocksInHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

}  // namespace quintavel
