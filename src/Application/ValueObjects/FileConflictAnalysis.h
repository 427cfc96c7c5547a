#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "Application/ValueObjects/AlignmentSlot.h"
#include "Application/ValueObjects/ConflictHunk.h"

namespace quintavel {

// The block-by-block analysis of one file that both sides changed. A file analysed as a whole
// has one EditEdit hunk (index 0) with the three whole texts and one Conflict slot pointing to it.
struct FileConflictAnalysis {
  // Relative to the journal folder.
  QString RelativePath;
  bool IsJournal = false;
  // Lists compare by identity.
  std::shared_ptr<const std::vector<ConflictHunk>> Hunks;
  // The file's blocks in order.
  std::shared_ptr<const std::vector<AlignmentSlot>> Slots;

  bool operator==(const FileConflictAnalysis&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
