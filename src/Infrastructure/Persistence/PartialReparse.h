#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/RecordId.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/FileDigest.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"

namespace quintavel {

// Reads one changed journal file again only around the bytes that changed since it was last
// read, and builds the snapshot that reading the whole file again would give: the same records
// with the same ids, places and order, the same skipped lines. Nothing here changes the snapshot
// it starts from; kept records stay in the pieces of its list they lie in, shared with it.
//
// The steps, in order: find the changed stretch (by the digests of the old and the new bytes),
// parse that stretch of the new text, carry over the rest (the look-alike records' numbers and
// the skipped lines), place the new records among the kept ones. Any step may answer that it
// cannot tell exactly; the file is then read whole.
class PartialReparse {
 public:
  // The next snapshot. Its Accounts are the current ones when `AccountsKept`; otherwise empty,
  // to be rebuilt by the caller. Its append target is left to the caller.
  struct Outcome {
    std::shared_ptr<JournalSnapshot> Next;
    bool AccountsKept = false;
    // The ids of the records read again or numbered anew, with their dates: the ones that may
    // now meet a look-alike in another file.
    std::vector<std::pair<QDate, RecordId>> NewIds;
  };

  // The snapshot with the file at `path` (spelled as the caller names it) now holding `bytes`,
  // of which `digest` is the digest. An outcome without a snapshot: the bytes are those last
  // read. None: the file must be read whole.
  static std::optional<Outcome> Run(const JournalSnapshot& current, const QString& path,
                                    const QByteArray& bytes,
                                    const std::shared_ptr<const FileDigest>& digest,
                                    const JournalParser::Options& options);

  // The file's records in a snapshot.
  struct FileRecords {
    const RecordList* All = nullptr;
    std::shared_ptr<const JournalSnapshot::FilePositions> ByFile;
    // Their positions in All, in the order of the file's text.
    std::vector<std::size_t> InFile;
    // Per position in All: whether that record is the file's.
    std::vector<bool> OfFile;
    // The file's name as its records spell it; none when it has no records.
    std::optional<QString> Spelling;
  };
  static FileRecords RecordsOfFile(const JournalSnapshot& current, const QString& full_path);

  // The part of the file read again: from the header of the last record in the bytes both texts
  // share at their start (the top of the file when there is none) to the header of the first
  // record that lies wholly in the bytes they share at their end (the end of the file when there
  // is none).
  struct Stretch {
    // Where it starts, in both texts.
    qsizetype From = 0;
    // Where it ends in the old text and in the new one.
    qsizetype ToBefore = 0;
    qsizetype ToAfter = 0;
    // It runs to the end of the file.
    bool ToEnd = false;
    // The lines before From.
    int LinesBefore = 0;
    // The lines before ToBefore in the old text.
    int OldLinesBeforeEnd = 0;
    // What the bytes and the lines after the stretch moved by.
    qsizetype Shift = 0;
    int LineShift = 0;
    // The file's records whose text lay in the stretch: InFile[ReplacedBegin, ReplacedEnd).
    std::size_t ReplacedBegin = 0;
    std::size_t ReplacedEnd = 0;
  };
  // 1. None when the new text does not begin a line where the kept end starts.
  static std::optional<Stretch> FindChangedStretch(const FileDigest& before,
                                                   const FileDigest& after, QByteArrayView new_body,
                                                   const FileRecords& file);

  // What the stretch of the new text holds: records (numbered among themselves) and the lines
  // the parser reported.
  struct Region {
    std::vector<Record> Records;
    std::vector<SkippedParseResult> Skipped;
  };
  // 2. None when the stretch holds anything but records, comments and reported lines (a
  // directive changes more than the records), or ends inside a comment block.
  static std::optional<Region> ParseStretch(QByteArrayView new_body, const Stretch& stretch,
                                            const QString& file,
                                            const JournalParser::DecimalMarks& marks,
                                            const JournalParser::Options& options);

  // 3a. Look-alike records (the same content key, so the same date) are numbered through the
  // whole file in the order of its text. Gives the records read again their numbers among the
  // file's records of their dates, and answers the kept records whose number changed (a
  // look-alike before them came or went), by their position in the old list. None when a record
  // of those dates has a look-alike in another file: ids are unique across files in the order
  // of the walk, which only a whole reading settles.
  using Renumbered = QHash<std::size_t, RecordId>;
  static std::optional<Renumbered> NumberLookAlikes(const FileRecords& file, const Stretch& stretch,
                                                    std::vector<Record>& fresh);

  // 3b. The skipped lines after the edit: the file's lines before the stretch, those found in
  // it, and those after it moved by its line shift; the other files' as they were. None when
  // the snapshot did not keep enough of the file's lines to tell (it keeps the first few).
  struct SkippedLines {
    std::vector<JournalSnapshot::SkippedLine> Lines;
    QHash<QString, int> Counts;
  };
  static std::optional<SkippedLines> CarrySkippedLines(
      const JournalSnapshot& current, const QString& full_path, const QString& spelling,
      const Stretch& stretch, const std::vector<SkippedParseResult>& found);

  // 4. Where each record read again goes: the position in the old list of the kept record it
  // goes before (the list's size for the end), in the order they go in. Among the records of its
  // date, beside its neighbours in the file, else where its file stands among the files of that
  // date's other records.
  using Placed = std::vector<std::pair<std::size_t, const Record*>>;
  static Placed PlaceFresh(const JournalSnapshot& current, const FileRecords& file,
                           const Stretch& stretch, const std::vector<Record>& fresh);
};

}  // namespace quintavel
