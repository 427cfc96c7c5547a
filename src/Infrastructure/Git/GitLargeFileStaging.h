#pragma once

// Staging of a large working file with its blob compressed in parts side by side (used by
// GitService's commit; not part of its interface).

#include <git2.h>

#include <QByteArray>
#include <QByteArrayView>

namespace quintavel::git {

// Files at least this long are staged by StageLargeFile; shorter ones take libgit2's own way.
inline constexpr qint64 kLargeFileBytes = 512 * 1024;

// The loose object of a blob of `content`: zlib's stream of "blob <length>\0" and the content,
// made in parts of at least `part_bytes` on up to `parts` threads at once (each part is primed
// with the 32 KB before it and ends on a byte boundary, so the parts join into one stream).
QByteArray CompressLooseBlob(QByteArrayView content, int parts, qsizetype part_bytes = 256 * 1024);

// Stages the working file at `path` (relative to the working folder) in `index`: its blob
// written straight into the object store as a loose object, its entry replaced with the file's
// stat data as libgit2 records them. Takes only a regular, non-executable file of at least
// kLargeFileBytes that the index holds as such and that no filter changes on its way in (no
// attributes or line-ending conversion apply), read whole once with its stat data unchanged
// across the read; false (nothing done) for any other, which the caller stages through
// libgit2. Throws GitException or Exception when the object or the entry cannot be written.
bool StageLargeFile(git_repository* repository, git_index* index, const char* path);

}  // namespace quintavel::git
