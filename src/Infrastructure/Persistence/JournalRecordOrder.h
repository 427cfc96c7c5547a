#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "Domain/Entities/RecordFwd.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/FileDigest.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"

// What the loaded journal's load, whole-file re-read and partial re-read share: how records of
// one date are ordered, where each file's records stand, and what a re-read of one file carries
// over from the snapshot before it.
namespace quintavel::journal_order {

// Absolute, with "." and ".." folded away: how the journal compares files.
QString FullPath(const QString& path);

// Records of one date stand in the order of their files in the walk (the entry file first, then
// each file as an include first reaches it), then by their place in the file. A load, a file
// read again and an edit's partial reading all give this one order, so the same journal never
// shows its records of one day in two orders.
class RecordOrder {
 public:
  explicit RecordOrder(const QStringList& files);

  // Whether `a` comes before `b`.
  bool Before(const Record& a, const Record& b) const {
    if (a.Date != b.Date) return a.Date < b.Date;
    return SameDateBefore(a, b);
  }
  bool SameDateBefore(const Record& a, const Record& b) const;

 private:
  // The records of one file share their name's text: it is looked up by address first.
  int RankOf(const QString& file) const;

  QHash<QString, int> rank_by_path_;
  mutable QHash<const QChar*, int> rank_by_text_;
};

// The positions of each file's records in `records`, by the file's full path, in the order of
// the file's text.
JournalSnapshot::FilePositions PositionsByFile(const RecordList& records);

// RecordsOfFile of `snapshot`, made from its records when the snapshot has none yet.
std::shared_ptr<const JournalSnapshot::FilePositions> PositionsOf(const JournalSnapshot& snapshot);

// Counts a line the parser reported and keeps the first few of each file.
void AddSkipped(JournalSnapshot& state, const SkippedParseResult& skipped);

// What a re-read of one records file leaves as it was, and the digest of the file's new bytes.
void CarryOverFileState(const JournalSnapshot& current, const QString& full_path,
                        std::shared_ptr<const FileDigest> digest, JournalSnapshot& next);

}  // namespace quintavel::journal_order
