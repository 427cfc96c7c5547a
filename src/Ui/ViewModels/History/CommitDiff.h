#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

#include "Application/Contracts/Roles/CommitFileChange.h"
#include "Ui/ViewModels/DiffLine.h"

namespace quintavel {

// One line of a line diff of two texts.
struct LineDiffPiece {
  enum class Kind { Unchanged, Removed, Added };
  Kind PieceKind = Kind::Unchanged;
  // The new side's line for an unchanged piece, else the side's own line.
  QString Line;

  friend bool operator==(const LineDiffPiece&, const LineDiffPiece&) = default;
};

// The line diff the history screen shows: lines match when they are equal with the white space
// at both ends removed; the pieces are a shortest edit script (Myers' linear-space search) in file
// order, and each changed block lists min(removed, added) removed lines, as many added lines, then
// the rest of the longer side.
class LineDiff {
 public:
  // The lines of `text`, split at CR LF, CR and LF: none for an empty text, and an empty last
  // line after a final line break.
  static QStringList SplitLines(const QString& text);
  // `stop`, when given, is looked at now and then; once it is set the diff is abandoned and the
  // result is empty.
  static std::vector<LineDiffPiece> Compute(const QString& old_text, const QString& new_text,
                                            const std::atomic<bool>* stop = nullptr);
};

// What a commit changed, as the lines the diff panel shows.
struct CommitDiff {
  std::vector<DiffLine> Lines;
  // The length in characters of the longest line, for the panel's scroll width.
  int LongestLine = 0;

  // For every file in order: a header "--- path", then the changed lines with three lines of
  // context on each side, runs more than six unchanged lines apart separated by a gap line "···";
  // removed lines carry the old side's number, the others the new side's. A side without text
  // (absent, or not text) counts as empty.
  static CommitDiff Build(const std::vector<CommitFileChange>& changes,
                          const std::atomic<bool>* stop = nullptr);
};

}  // namespace quintavel
