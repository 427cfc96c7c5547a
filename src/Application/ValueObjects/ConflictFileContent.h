#pragma once

#include <QString>
#include <optional>

namespace quintavel {

// The three versions of one conflicting file; a side without the file is absent.
struct ConflictFileContent {
  std::optional<QString> Ancestor;
  std::optional<QString> Ours;
  std::optional<QString> Theirs;

  bool operator==(const ConflictFileContent&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
