#include "Infrastructure/Persistence/JournalRecordOrder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace quintavel::journal_order {

QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

RecordOrder::RecordOrder(const QStringList& files) {
  for (qsizetype i = 0; i < files.size(); ++i) {
    rank_by_path_.insert(FullPath(files[i]), static_cast<int>(i));
  }
}

bool RecordOrder::SameDateBefore(const Record& a, const Record& b) const {
  if (!a.Source || !b.Source) return a.Source && !b.Source;
  const QString& file_a = a.Source->File;
  const QString& file_b = b.Source->File;
  if (file_a.constData() != file_b.constData() && file_a != file_b) {
    const int rank_a = RankOf(file_a);
    const int rank_b = RankOf(file_b);
    if (rank_a != rank_b) return rank_a < rank_b;
  }
  return a.Source->StartOffset < b.Source->StartOffset;
}

int RecordOrder::RankOf(const QString& file) const {
  const auto known = rank_by_text_.constFind(file.constData());
  if (known != rank_by_text_.cend()) return *known;
  const int rank = rank_by_path_.value(FullPath(file), std::numeric_limits<int>::max());
  rank_by_text_.insert(file.constData(), rank);
  return rank;
}

JournalSnapshot::FilePositions PositionsByFile(const RecordList& records) {
  // The records of one file share their file name's text, or a few copies of it (one per part
  // of a long file read side by side): the texts met are looked up by address before any is
  // compared or made absolute.
  QHash<const QChar*, std::vector<std::size_t>*> by_text;
  QHash<QString, std::vector<std::size_t>*> by_spelling;
  std::map<QString, std::vector<std::size_t>> by_path;
  const QChar* last_text = nullptr;
  std::vector<std::size_t>* last = nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].Source) continue;
    const QString& file = records[i].Source->File;
    if (file.constData() != last_text) {
      auto known = by_text.constFind(file.constData());
      if (known == by_text.cend()) {
        auto spelled = by_spelling.constFind(file);
        if (spelled == by_spelling.cend()) {
          spelled = by_spelling.insert(file, &by_path[FullPath(file)]);
        }
        known = by_text.insert(file.constData(), *spelled);
      }
      last_text = file.constData();
      last = *known;
    }
    last->push_back(i);
  }
  JournalSnapshot::FilePositions positions;
  for (auto& [path, in_file] : by_path) {
    const auto by_offset = [&records](std::size_t a, std::size_t b) {
      return records[a].Source->StartOffset < records[b].Source->StartOffset;
    };
    // A file in date order lists its records in the list's order already: then the check is all
    // the work (the first edit after a load makes these positions).
    if (!std::is_sorted(in_file.begin(), in_file.end(), by_offset)) {
      std::sort(in_file.begin(), in_file.end(), by_offset);
    }
    positions.insert(path, std::make_shared<const std::vector<std::size_t>>(std::move(in_file)));
  }
  return positions;
}

std::shared_ptr<const JournalSnapshot::FilePositions> PositionsOf(const JournalSnapshot& snapshot) {
  if (snapshot.RecordsOfFile) return snapshot.RecordsOfFile;
  return std::make_shared<const JournalSnapshot::FilePositions>(PositionsByFile(snapshot.Records));
}

void AddSkipped(JournalSnapshot& state, const SkippedParseResult& skipped) {
  int& count = state.SkippedLineCounts[skipped.File];
  if (count++ < JournalSnapshot::kSkippedLinesKeptPerFile) {
    state.SkippedLines.push_back(JournalSnapshot::SkippedLine{skipped.File, skipped.LineNumber,
                                                              skipped.Reason, skipped.Context});
  }
}

void CarryOverFileState(const JournalSnapshot& current, const QString& full_path,
                        std::shared_ptr<const FileDigest> digest, JournalSnapshot& next) {
  next.DeclaredAccounts = current.DeclaredAccounts;
  next.DecimalMarks = current.DecimalMarks;
  next.Prices = current.Prices;
  next.Rates = current.Rates;
  next.LoadedFiles = current.LoadedFiles;
  next.LoadProblems = current.LoadProblems;
  next.MainJournalPath = current.MainJournalPath;
  next.FileDigests = current.FileDigests;
  next.FileDigests.insert(full_path, std::move(digest));
}

}  // namespace quintavel::journal_order
