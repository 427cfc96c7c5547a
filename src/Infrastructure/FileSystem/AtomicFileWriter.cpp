#include "Infrastructure/FileSystem/AtomicFileWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QThreadPool>
#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/WriteFaults.h"

namespace quintavel {

namespace {

#ifdef Q_OS_UNIX
// Holds the file about to be replaced open across the rename: the file system then frees its old
// blocks only when the last descriptor closes, which is done on the thread pool. Freeing a
// large file's blocks takes milliseconds the writer would otherwise wait for.
class OldFileHold {
 public:
  explicit OldFileHold(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  OldFileHold(const OldFileHold&) = delete;
  OldFileHold& operator=(const OldFileHold&) = delete;
  ~OldFileHold() {
    if (fd_ >= 0) ::close(fd_);
  }
  void LetGoLater() {
    if (fd_ < 0) return;
    const int fd = std::exchange(fd_, -1);
    QThreadPool::globalInstance()->start([fd] { ::close(fd); });
  }

 private:
  int fd_;
};
#else
class OldFileHold {
 public:
  explicit OldFileHold(const QString&) {}
  void LetGoLater() {}
};
#endif

// Writes `bytes` to `file`. A large file goes in stretches, each handed to the disk as soon as it
// is written: the disk then works while the next stretch is copied, and the sync after waits
// only for the last ones. (The hand-over only starts the writing; the sync still checks it all.)
bool WriteInStretches(QFileDevice& file, QByteArrayView bytes) {
  constexpr qsizetype kStretch = qsizetype{2} << 20;
  for (qsizetype at = 0; at < bytes.size(); at += kStretch) {
    const qsizetype length = std::min(kStretch, bytes.size() - at);
    if (file.write(bytes.data() + at, length) != length) return false;
#ifdef Q_OS_LINUX
    if (bytes.size() > kStretch) {
      if (!file.flush()) return false;
      ::sync_file_range(file.handle(), at, length, SYNC_FILE_RANGE_WRITE);
    }
#endif
  }
  return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(BeforeCommit before_commit)
    : before_commit_(std::move(before_commit)) {}

void AtomicFileWriter::Write(const QString& path, QByteArrayView bytes) const {
  // Until commit() the bytes live in a temporary file; destroying an uncommitted QSaveFile
  // removes it, so every early exit below keeps the old file.
  WriteFaults::BeforeWrite(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw Exception(file.errorString());
  if (!WriteInStretches(file, bytes) || !SyncFile(file)) throw Exception(file.errorString());
  if (before_commit_) before_commit_(file);
  OldFileHold old(path);
  if (!file.commit()) throw Exception(file.errorString());
  old.LetGoLater();
  // The rename itself must survive a power cut too.
  const qsizetype slash = path.lastIndexOf(u'/');
  SyncFolder(slash <= 0 ? (slash == 0 ? QStringLiteral("/") : QString()) : path.left(slash));
}

}  // namespace quintavel
