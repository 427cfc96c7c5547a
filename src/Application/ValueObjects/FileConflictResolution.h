#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "Application/ValueObjects/HunkChoice.h"

namespace quintavel {

// The user's decisions for one file, handed back from the conflict screen to the sync engine.
struct FileConflictResolution {
  QString RelativePath;
  // One per hunk, in the order of the analysis' hunks. Compared by identity.
  std::shared_ptr<const std::vector<HunkChoice>> HunkChoices;

  bool operator==(const FileConflictResolution&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
