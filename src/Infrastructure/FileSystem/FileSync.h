#pragma once

#include <QFileDevice>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quintavel {

// Flushes an open file's bytes to the disk; false when the platform reports a failure.
bool SyncFile(QFileDevice& file);
// Makes the names in `folder` (files created, renamed or removed there) durable. Best effort:
// platforms without folder syncing return true.
bool SyncFolder(const QString& folder);

// Whether `path`, with every symbolic link in it resolved (its missing tail taken as written),
// lies inside `folder` (links resolved too). Used to keep writes inside a journal's folder.
bool ResolvesInside(const QString& path, const QString& folder);

// What the file system tells of a file without reading it: which file it is, its size and when
// it last changed (to the nanosecond where the file system keeps that). Two equal stamps taken
// a moment apart say nobody wrote the file between them as far as the file system can tell.
struct FileStamp {
  quint64 Device = 0;
  quint64 Inode = 0;
  qint64 Size = 0;
  qint64 ModifiedNs = 0;
  qint64 ChangedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// None when the file cannot be looked at (or on a platform without these facts).
std::optional<FileStamp> StampOf(const QString& path);

}  // namespace quintavel
