/*
 * Splits a long read into stretches that run at once, each using pread with its own offset, so the
 * descriptor's file position is neither used nor moved. A stretch writes only its own part of the
 * buffer and its own count, which is why no lock is needed.
 */
#include "Infrastructure/FileSystem/SideBySideRead.h"

#include <cstddef>
#include <vector>

#include "Common/MemoryTuning.h"
#include "Common/SideBySide.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>

#include <cerrno>
#endif

namespace quintavel {

qint64 ReadSideBySide(int fd, qint64 start, char* into, qint64 size) {
#if defined(Q_OS_UNIX)
  constexpr qint64 kFewestBytesPerStretch = qint64{1} << 20;
  const std::vector<ByteStretch> stretches = StretchesOf(size, kFewestBytesPerStretch);
  std::vector<qint64> read(stretches.size(), 0);
  RunOverStretches(stretches, [&](std::size_t k, const ByteStretch& stretch) {
    char* const begin = into + stretch.From;
    const qint64 length = stretch.To - stretch.From;
    PopulatePages(begin, begin + length);
    qint64& done = read[k];
    while (done < length) {
      const ssize_t got = ::pread(fd, begin + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(start + stretch.From + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
  });
  qint64 total = 0;
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    total += read[k];
    // Counting stops at the first short stretch: bytes read by later ones lie beyond a gap, so
    // they are left out of the total.
    if (read[k] < stretches[k].To - stretches[k].From) break;
  }
  return total;
#else
  Q_UNUSED(fd);
  Q_UNUSED(start);
  Q_UNUSED(into);
  Q_UNUSED(size);
  return 0;
#endif
}

}  // namespace quintavel
