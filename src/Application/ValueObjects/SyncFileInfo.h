#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "Common/DateTimeOffset.h"

namespace quintavel {

// One file of a remote's listing.
struct SyncFileInfo {
  // Relative to the remote's root, "/" separators, no leading "/"; a file store keeps the
  // repository's data under ".git/".
  QString RelativePath;
  std::int64_t Size = 0;
  // The smallest value when the remote knows no date.
  DateTimeOffset LastModified;
  // A content tag where the store reports one (an entity tag, a blob SHA).
  std::optional<QString> Checksum;

  bool operator==(const SyncFileInfo&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
