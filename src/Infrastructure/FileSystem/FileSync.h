#pragma once

#include <QFileDevice>
#include <QString>

namespace quintavel {

// Flushes an open file's bytes to the disk; false when the platform reports a failure.
bool SyncFile(QFileDevice& file);
// Makes the names in `folder` (files created, renamed or removed there) durable. Best effort:
// platforms without folder syncing return true.
bool SyncFolder(const QString& folder);

// Whether `path`, with every symbolic link in it resolved (its missing tail taken as written),
// lies inside `folder` (links resolved too). Used to keep writes inside a journal's folder.
bool ResolvesInside(const QString& path, const QString& folder);

}  // namespace quintavel
