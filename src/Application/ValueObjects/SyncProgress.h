#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quintavel {

// One progress report of a sync or a clone. Phases without files report no file and 0 of 0.
struct SyncProgress {
  // The step: "Preparing", "Committing local changes", "Fetching from remote", ...
  QString Phase;
  // The file just transferred, in per-file phases.
  std::optional<QString> CurrentFile;
  std::int32_t CompletedFiles = 0;
  std::int32_t TotalFiles = 0;

  bool operator==(const SyncProgress&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
