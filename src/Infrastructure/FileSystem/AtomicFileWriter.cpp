#include "Infrastructure/FileSystem/AtomicFileWriter.h"

#include <QSaveFile>
#include <utility>

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/WriteFaults.h"

namespace quintavel {

AtomicFileWriter::AtomicFileWriter(BeforeCommit before_commit)
    : before_commit_(std::move(before_commit)) {}

void AtomicFileWriter::Write(const QString& path, QByteArrayView bytes) const {
  // Until commit() the bytes live in a temporary file; destroying an uncommitted QSaveFile
  // removes it, so every early exit below keeps the old file.
  WriteFaults::BeforeWrite(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw Exception(file.errorString());
  if (file.write(bytes.data(), bytes.size()) != bytes.size() || !SyncFile(file)) {
    throw Exception(file.errorString());
  }
  if (before_commit_) before_commit_(file);
  if (!file.commit()) throw Exception(file.errorString());
  // The rename itself must survive a power cut too.
  const qsizetype slash = path.lastIndexOf(u'/');
  SyncFolder(slash <= 0 ? (slash == 0 ? QStringLiteral("/") : QString()) : path.left(slash));
}

}  // namespace quintavel
