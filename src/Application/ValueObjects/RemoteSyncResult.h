#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quintavel {

// The outcome of a successful sync run (a failed run is a failed Result instead).
struct RemoteSyncResult {
  // Journal files uploaded to a file store; 0 for git remotes. A failed sync is the Result's
  // error, not a value of this.
  std::int32_t FilesUploaded = 0;

  bool operator==(const RemoteSyncResult&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
