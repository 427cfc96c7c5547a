#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <functional>

namespace quintavel {

// Replaces a file's content all at once: the bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the old file (the folder synced after). A
// failure at any step leaves the old file as it was and no temporary file behind.
class AtomicFileWriter {
 public:
  // Runs once the new bytes are in the temporary file (flushed, the file still open), just before
  // it replaces the old one; an exception it throws abandons the write. Tests use it to make a
  // write fail midway.
  using BeforeCommit = std::function<void(QFileDevice& temporary)>;

  AtomicFileWriter() = default;
  explicit AtomicFileWriter(BeforeCommit before_commit);

  // Creates or replaces `path`. Throws Exception with the platform's message on failure.
  void Write(const QString& path, QByteArrayView bytes) const;

 private:
  BeforeCommit before_commit_;
};

}  // namespace quintavel
