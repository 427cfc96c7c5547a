#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>
#include <vector>

namespace demo {

// One commit of the demo's history: the whole tree (path -> bytes) and who made it, when.
struct Snapshot {
  std::map<QString, QByteArray> Files;
  QString Message;
  QDateTime When;  // UTC
};

// Writes the journal folder of the last snapshot, and a git repository holding every snapshot
// as one commit on "main", into a ZIP archive. Everything that could vary between runs (commit
// and reflog times, index stat fields, ZIP entry times) is fixed, so the same snapshots always
// give the same bytes. Throws std::runtime_error on failure.
void WriteArchive(const std::vector<Snapshot>& history, const QString& output_path);

}  // namespace demo
