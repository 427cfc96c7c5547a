#include "Common/MemoryTuning.h"

#include <QThreadPool>

namespace quintavel {

void PrefaultAsync(const void* from, const void* to) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(kPage - 1);
  if (end <= begin) return;
  // One thread, apart from the shared pool: that one is busy with the work being waited for.
  static QThreadPool pool;
  static const bool one_thread = [] {
    pool.setMaxThreadCount(1);
    return true;
  }();
  (void)one_thread;
  pool.start([begin, end] {
    // A kernel without this advice refuses it, and the pages fault in as they are written.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  });
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace quintavel
