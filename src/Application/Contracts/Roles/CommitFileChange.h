#pragma once

#include <QString>
#include <optional>

namespace quintavel {

// One file changed by a commit. A side is absent when the file did not exist there, when the
// commit has no parent (old side) or when git counts that content as binary.
struct CommitFileChange {
  QString Path;  // relative to the journal folder, "/" between folders
  std::optional<QString> OldContent;
  std::optional<QString> NewContent;

  bool operator==(const CommitFileChange&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
