#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// A stretch [From, To) of a block of bytes (or of any run of items).
struct ByteStretch {
  std::int64_t From = 0;
  std::int64_t To = 0;
};

// [0, size) cut into one stretch per thread of the global pool, or fewer so that each holds at
// least `fewest` items. All but the last are a whole number of `align` items long: with the
// default, 4 KB pages of a block of bytes, so no two threads filling a fresh block fault in the
// same page.
inline std::vector<ByteStretch> StretchesOf(std::int64_t size, std::int64_t fewest,
                                            std::int64_t align = 4096) {
  std::vector<ByteStretch> stretches;
  if (size <= 0) return stretches;
  const std::int64_t threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
  const std::int64_t count =
      std::clamp<std::int64_t>(size / std::max<std::int64_t>(fewest, 1), 1, threads);
  const std::int64_t step = ((size + count - 1) / count + align - 1) / align * align;
  for (std::int64_t from = 0; from < size; from += step) {
    stretches.push_back(ByteStretch{from, std::min(from + step, size)});
  }
  return stretches;
}

// Runs work(k, stretches[k]) for every stretch side by side on the global pool and returns when
// all have ended. The calling thread takes a share, so a pool thread may call it too. For passes
// over a large block that one thread cannot copy or read at memory speed; `work` must not throw.
template <class Work>
void RunOverStretches(const std::vector<ByteStretch>& stretches, const Work& work) {
  if (stretches.size() == 1) {
    work(std::size_t{0}, stretches.front());
    return;
  }
  std::vector<std::size_t> indices(stretches.size());
  for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = k;
  QtConcurrent::blockingMap(indices, [&](std::size_t& k) { work(k, stretches[k]); });
}

// The parts one after another in one new block. A large block is filled in stretches side by
// side, each thread faulting in and copying its own share.
QByteArray JoinSideBySide(const std::vector<QByteArrayView>& parts);

}  // namespace quintavel
