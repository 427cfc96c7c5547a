#pragma once

#include <QStringList>

namespace quintavel {

// A merge left in progress for its caller to finish: the paths git could not merge, and every
// path either side changed since the two branches parted (relative, "/" between folders).
struct PendingMerge {
  QStringList Conflicted;
  QStringList Changed;

  bool operator==(const PendingMerge&) const = default;
};

}  // namespace quintavel
