#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Application/ValueObjects/ConflictFileContent.h"
#include "Application/ValueObjects/FileConflictAnalysis.h"
#include "Application/ValueObjects/HunkChoice.h"
#include "Application/ValueObjects/QuintavelConfig.h"

namespace quintavel {

// The three-way merge of the journal folder's settings file by its parts: each rule (by its
// name), each remote (by its id), each account map (by its kind and source account), each import
// profile (by its account, ignoring letter case) and each single setting. A part only one side
// changed takes that change; a part both sides changed differently (or one deleted while the
// other changed it, or both added differently) is a hunk whose two texts are that part alone.
class SettingsMerge {
 public:
  // Nothing when a side that has the file cannot be read as settings; a missing version counts
  // as a file without settings.
  static std::optional<SettingsMerge> Analyze(const QString& relative_path,
                                              const ConflictFileContent& sides);

  // Not a journal; one conflict slot per hunk, in hunk order.
  const FileConflictAnalysis& Analysis() const { return analysis_; }

  // The merged settings with the hunks resolved by `choices` (indexed by hunk; missing ones keep
  // the local side).
  QuintavelConfig Merged(const std::vector<ConflictChoice>& choices) const;
  // The same as the file's text.
  QString Text(const std::vector<ConflictChoice>& choices) const;

  struct Parts;

 private:
  explicit SettingsMerge(std::shared_ptr<const Parts> parts, FileConflictAnalysis analysis)
      : parts_(std::move(parts)), analysis_(std::move(analysis)) {}

  std::shared_ptr<const Parts> parts_;
  FileConflictAnalysis analysis_;
};

}  // namespace quintavel
