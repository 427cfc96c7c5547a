/*
 * Ranks files by their place in a list, so that records of one date sort by file and then by
 * offset, and groups record positions by file. Both look a file name up by the address of its text
 * first, because records of one file mostly share it, and resolve the full path only for an
 * address not met before. Grouping scans stretches of the list in parallel, then joins their runs
 * on the calling thread in list order. The remaining functions fill in parts of a snapshot.
 */
#include "Infrastructure/Persistence/JournalRecordOrder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <thread>
#include <vector>

#include "Common/SideBySide.h"

namespace quintavel::journal_order {

// Works on the text of the path alone: a relative path is taken from the working directory, and
// symbolic links are not resolved.
QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A file listed twice keeps its last rank, since a later insert replaces the earlier one.
RecordOrder::RecordOrder(const QStringList& files) {
  for (qsizetype i = 0; i < files.size(); ++i) {
    rank_by_path_.insert(FullPath(files[i]), static_cast<int>(i));
  }
}

bool RecordOrder::SameDateBefore(const Record& a, const Record& b) const {
  // Records without a source go last and are equal among themselves, which keeps this a valid
  // ordering for a sort.
  if (!a.Source || !b.Source) return a.Source && !b.Source;
  const QString& file_a = a.Source->File;
  const QString& file_b = b.Source->File;
  if (file_a.constData() != file_b.constData() && file_a != file_b) {
    const int rank_a = RankOf(file_a);
    const int rank_b = RankOf(file_b);
    // Equal ranks mean two spellings of one path or two unlisted files; the offsets then decide.
    if (rank_a != rank_b) return rank_a < rank_b;
  }
  return a.Source->StartOffset < b.Source->StartOffset;
}

// Fills the address cache although const, so one object must not be shared between threads without
// a lock. A file not in the list ranks after all listed ones.
int RecordOrder::RankOf(const QString& file) const {
  const auto known = rank_by_text_.constFind(file.constData());
  if (known != rank_by_text_.cend()) return *known;
  const int rank = rank_by_path_.value(FullPath(file), std::numeric_limits<int>::max());
  rank_by_text_.insert(file.constData(), rank);
  return rank;
}

namespace {

// The positions of one stretch of the list whose records name one file's text (one copy of the
// name: the records of one file share it, or a few copies, one per part of a long file read side
// by side), in list order, and whether their offsets rise.
struct TextRun {
  const QChar* Text = nullptr;
  std::size_t First = 0;
  std::vector<std::size_t> Positions;
  std::int64_t FirstOffset = 0;
  std::int64_t LastOffset = 0;
  bool Rising = true;
};

std::vector<TextRun> RunsOf(const RecordList& records, std::size_t begin, std::size_t end) {
  std::vector<TextRun> runs;
  // The texts met are looked up by address before any is compared.
  QHash<const QChar*, std::size_t> by_text;
  const QChar* last_text = nullptr;
  TextRun* last = nullptr;
  for (std::size_t i = begin; i < end; ++i) {
    const Record& record = records[i];
    if (!record.Source) continue;
    const QChar* text = record.Source->File.constData();
    const std::int64_t offset = record.Source->StartOffset;
    if (text != last_text) {
      auto known = by_text.constFind(text);
      if (known == by_text.cend()) {
        known = by_text.insert(text, runs.size());
        runs.push_back(TextRun{text, i, {}, offset, offset, true});
      }
      last_text = text;
      // Taken again after each possible push_back, which may move the runs and leave an older
      // pointer dangling.
      last = &runs[*known];
    }
    if (!last->Positions.empty()) {
      last->Rising = last->Rising && offset > last->LastOffset;
    }
    last->Positions.push_back(i);
    last->LastOffset = offset;
  }
  return runs;
}

}  // namespace

JournalSnapshot::FilePositions PositionsByFile(const RecordList& records) {
  // A long list is looked through in stretches side by side, each stretch's runs then joined in
  // order; the first edit after a load makes these positions.
  constexpr std::size_t kRecordsPerStretch = 65'536;
  constexpr std::size_t kMostStretches = 16;
  const std::size_t count = records.size();
  // With 200,000 records and 8 hardware threads, 200,000 / 65,536 gives 3 stretches, starting at
  // 0, 66,666 and 133,333. A short list, or a thread count reported as 0, gives 1.
  const std::size_t stretches = std::clamp<std::size_t>(
      std::min<std::size_t>(count / kRecordsPerStretch, std::thread::hardware_concurrency()), 1,
      kMostStretches);
  std::vector<std::vector<TextRun>> runs(stretches);
  RunSideBySide(stretches, [&](std::size_t k) {
    // Each call writes only its own slot, so no lock is needed.
    runs[k] = RunsOf(records, count * k / stretches, count * (k + 1) / stretches);
  });

  struct File {
    std::vector<std::size_t> Positions;
    std::int64_t LastOffset = 0;
    bool Sorted = true;
  };
  QHash<const QChar*, File*> by_text;
  QHash<QString, File*> by_spelling;
  // A std::map because its elements never move: the two hashes above keep pointers into it while
  // it grows.
  std::map<QString, File> by_path;
  for (std::vector<TextRun>& stretch : runs) {
    for (TextRun& run : stretch) {
      auto known = by_text.constFind(run.Text);
      if (known == by_text.cend()) {
        const QString& file = records[run.First].Source->File;
        auto spelled = by_spelling.constFind(file);
        // Two spellings of one path lead to the same File, so their positions are joined.
        if (spelled == by_spelling.cend()) {
          spelled = by_spelling.insert(file, &by_path[FullPath(file)]);
        }
        known = by_text.insert(run.Text, *spelled);
      }
      File& into = **known;
      // If one run ends at offset 90, a next run starting at 95 keeps the file sorted; one
      // starting at 80 makes it need the sort below.
      into.Sorted = into.Sorted && run.Rising &&
                    (into.Positions.empty() || run.FirstOffset > into.LastOffset);
      into.LastOffset = run.LastOffset;
      if (into.Positions.empty()) {
        into.Positions = std::move(run.Positions);
      } else {
        into.Positions.insert(into.Positions.end(), run.Positions.begin(), run.Positions.end());
      }
      run.Positions = {};
    }
  }
  JournalSnapshot::FilePositions positions;
  for (auto& [path, file] : by_path) {
    // A file in date order lists its records in the list's order already.
    if (!file.Sorted) {
      std::sort(file.Positions.begin(), file.Positions.end(),
                [&records](std::size_t a, std::size_t b) {
                  return records[a].Source->StartOffset < records[b].Source->StartOffset;
                });
    }
    positions.insert(path,
                     std::make_shared<const std::vector<std::size_t>>(std::move(file.Positions)));
  }
  return positions;
}

std::shared_ptr<const JournalSnapshot::FilePositions> PositionsOf(const JournalSnapshot& snapshot) {
  if (snapshot.RecordsOfFile) return snapshot.RecordsOfFile;
  // The result is not stored in the snapshot, so each call without ready positions scans all the
  // records again.
  return std::make_shared<const JournalSnapshot::FilePositions>(PositionsByFile(snapshot.Records));
}

void AddSkipped(JournalSnapshot& state, const SkippedParseResult& skipped) {
  int& count = state.SkippedLineCounts[skipped.File];
  // The count goes on rising past the limit, so it stays the true total while the kept lines stop.
  if (count++ < JournalSnapshot::kSkippedLinesKeptPerFile) {
    state.SkippedLines.push_back(JournalSnapshot::SkippedLine{skipped.File, skipped.LineNumber,
                                                              skipped.Reason, skipped.Context});
  }
}

void CarryOverFileState(const JournalSnapshot& current, const QString& full_path,
                        std::shared_ptr<const FileDigest> digest, JournalSnapshot& next) {
  next.DeclaredAccounts = current.DeclaredAccounts;
  next.DecimalMarks = current.DecimalMarks;
  next.MarksFromOutside = current.MarksFromOutside;
  next.IdsMadeUnique = current.IdsMadeUnique;
  next.Prices = current.Prices;
  next.Rates = current.Rates;
  next.LoadedFiles = current.LoadedFiles;
  next.LoadProblems = current.LoadProblems;
  next.LeftOutFiles = current.LeftOutFiles;
  next.MainJournalPath = current.MainJournalPath;
  next.FileDigests = current.FileDigests;
  // Must follow the copy of the digests, which would otherwise overwrite the new one with the old.
  next.FileDigests.insert(full_path, std::move(digest));
}

}  // namespace quintavel::journal_order
