#include "Common/MemoryTuning.h"

#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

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

void GiveBackFreedMemorySoon() {
#if defined(__GLIBC__)
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kQuiet{2000};
  struct Trimmer {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Clock::time_point> due;
  };
  // Never destroyed: its thread may still wait on it while the program exits.
  static Trimmer* const trimmer = [] {
    auto* made = new Trimmer;
    std::thread([made] {
      std::unique_lock lock(made->mutex);
      for (;;) {
        if (!made->due) {
          made->wake.wait(lock);
        } else if (Clock::now() < *made->due) {
          made->wake.wait_until(lock, *made->due);
        } else {
          made->due.reset();
          lock.unlock();
          malloc_trim(0);
          lock.lock();
        }
      }
    }).detach();
    return made;
  }();
  {
    std::lock_guard guard(trimmer->mutex);
    trimmer->due = Clock::now() + kQuiet;
  }
  trimmer->wake.notify_one();
#endif
}

}  // namespace quintavel
