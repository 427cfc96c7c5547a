#include "Common/MemoryTuning.h"

#include <QThreadPool>

namespace quintavel {

void PrefaultAsync(const void* from, const void* to) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto kPage = static_cast<std::ptrdiff_t>(sysconf(_SC_PAGESIZE));
  // Shorter than a page, the stretch holds no whole page: nothing to queue.
  if (static_cast<const char*>(to) - static_cast<const char*>(from) < kPage) return;
  // One thread, apart from the shared pool: that one is busy with the work being waited for.
  static QThreadPool pool;
  static const bool one_thread = [] {
    pool.setMaxThreadCount(1);
    return true;
  }();
  (void)one_thread;
  pool.start([from, to] { PopulatePages(from, to); });
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace quintavel
