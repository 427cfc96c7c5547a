#pragma once

#include <QtGlobal>

namespace quintavel {

// Reads `size` bytes of the open file `fd` from `start` into `into`, in stretches side by side on
// the thread pool: from the page cache into a fresh block, a long file's read is bound by page
// faults and copying, which several threads do at once. Returns the bytes read from `start` on
// without a gap: fewer than `size` when the file ended sooner or a read failed (the caller goes
// on from there, and sees the failure itself). Platforms without positioned reads read nothing.
qint64 ReadSideBySide(int fd, qint64 start, char* into, qint64 size);

// Files shorter than this are read by one thread: below it, handing the stretches out and back
// costs what sharing saves.
inline constexpr qint64 kReadSideBySideFrom = qint64{4} << 20;

}  // namespace quintavel
