#include "Common/SideBySide.h"

#include <algorithm>
#include <cstring>

#include "Common/MemoryTuning.h"

namespace quintavel {

QByteArray JoinSideBySide(const std::vector<QByteArrayView>& parts) {
  qsizetype size = 0;
  for (const QByteArrayView part : parts) size += part.size();
  QByteArray joined;
  // Below this, one thread copies as fast as it can hand the work out.
  constexpr qsizetype kSideBySideFrom = qsizetype{8} << 20;
  if (size < kSideBySideFrom) {
    joined.reserve(size);
    // A whole file's bytes: filled from fresh pages, a large one would mostly fault them in.
    AdviseLargePages(joined.constData(), static_cast<std::size_t>(joined.capacity()));
    for (const QByteArrayView part : parts) joined.append(part);
    return joined;
  }
  joined.resize(size);
  char* const into = joined.data();
  AdviseLargePages(into, static_cast<std::size_t>(size));
  // Where each part starts in the joined block.
  std::vector<qsizetype> starts(parts.size() + 1, 0);
  for (std::size_t i = 0; i < parts.size(); ++i) starts[i + 1] = starts[i] + parts[i].size();
  constexpr qsizetype kFewestBytesPerStretch = qsizetype{2} << 20;
  RunOverStretches(
      StretchesOf(size, kFewestBytesPerStretch), [&](std::size_t, const ByteStretch& stretch) {
        PopulatePages(into + stretch.From, into + stretch.To);
        // The first part that reaches into the stretch, then each one after it.
        auto i = static_cast<std::size_t>(
            std::upper_bound(starts.begin(), starts.end(), stretch.From) - starts.begin() - 1);
        for (; i < parts.size() && starts[i] < stretch.To; ++i) {
          const qsizetype from = std::max<qsizetype>(starts[i], stretch.From);
          const qsizetype to = std::min<qsizetype>(starts[i + 1], stretch.To);
          if (to > from) {
            std::memcpy(into + from, parts[i].data() + (from - starts[i]),
                        static_cast<std::size_t>(to - from));
          }
        }
      });
  return joined;
}

}  // namespace quintavel
