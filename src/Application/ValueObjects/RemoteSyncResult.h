#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quintavel {

// The outcome of a successful sync run (a failed run is a failed Result instead).
struct RemoteSyncResult {
  bool Success = true;
  // Journal files uploaded to a file store; 0 for git remotes.
  std::int32_t FilesUploaded = 0;
  std::int32_t FilesDownloaded = 0;
  std::optional<QString> ErrorMessage;

  bool operator==(const RemoteSyncResult&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
