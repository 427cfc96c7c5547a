#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "Application/ValueObjects/ConflictFileContent.h"
#include "Application/ValueObjects/FileConflictAnalysis.h"
#include "Application/ValueObjects/HunkChoice.h"
#include "Application/ValueObjects/ParsedBlock.h"
#include "Infrastructure/Sync/JournalMerge.h"

namespace quintavel {

// The three-way analysis of the files a sync merge changed on both sides. Journal files are merged
// record by record (JournalMerge): a record is paired with its ancestor by identity, wherever
// either side moved it, a change only one side made is taken at once, and only what both sides
// changed differently (or one deleted and the other changed) becomes a numbered hunk for the
// user. Other files are one hunk each. Reconstruct rebuilds a file from the user's choices.
// Holds no state; any thread may call it.
class ConflictAnalysisService {
 public:
  // How one side changed the ancestor's blocks.
  struct GapAnalysis {
    // Ancestor block index -> the side's block that replaces it.
    std::map<int, QString> Modifications;
    // Ancestor position p (0 to the block count) -> the side's blocks inserted before block p
    // (at the end when p is the block count), in order.
    std::map<int, QStringList> Insertions;

    bool operator==(const GapAnalysis&) const = default;
  };

  // Block-by-block analysis of a journal file's three versions; IsJournal is true. A missing
  // ancestor (a file created on both sides) counts as an empty one.
  FileConflictAnalysis AnalyzeJournal(QString relative_path,
                                      const ConflictFileContent& content) const;
  // The same for several journal files at once, so that a record moved from one file into
  // another (re-dated into another year) is still one record; one analysis per file, in order.
  std::vector<FileConflictAnalysis> AnalyzeJournals(
      const std::vector<JournalFileVersions>& files) const;
  // The whole file as one EditEdit hunk without parsed blocks.
  static FileConflictAnalysis CreateFileLevelAnalysis(QString relative_path, bool is_journal,
                                                      const ConflictFileContent& content);
  // The resolved text: the slots in order, each hunk taking the side chosen at its index (the
  // local side when `choices` has no entry for it), one blank line between blocks and a final
  // line break.
  static QString Reconstruct(const FileConflictAnalysis& analysis,
                             const std::vector<ConflictChoice>& choices);

  // The steps, public so that they can be checked one by one.

  // The blocks of a text: runs of lines that are not blank, "\r" cut off line ends, joined with
  // "\n". Blank lines (also white space only) separate; leading and trailing ones make no block.
  static QStringList SplitIntoBlocks(const std::optional<QString>& text);
  // The longest common subsequence of two block lists as ascending (ancestor, side) index pairs.
  // Among equally long ones it takes the one a backward walk finds that drops an ancestor block
  // on a tie.
  static std::vector<std::pair<int, int>> ComputeLcs(const QStringList& ancestor,
                                                     const QStringList& side);
  static GapAnalysis ComputeGapBlocks(const QStringList& ancestor, const QStringList& side,
                                      const std::vector<std::pair<int, int>>& pairs);
  // What one block is: its first transaction or (before any transaction) account declaration;
  // nothing for an absent or blank text.
  static std::optional<ParsedBlock> TryParseBlock(const std::optional<QString>& text);
};

}  // namespace quintavel
