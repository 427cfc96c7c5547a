#pragma once

#include <QString>

#include "Common/DateTimeOffset.h"

namespace quintavel {

// One entry of the journal's history.
struct GitCommitInfo {
  QString Sha;               // full SHA-1, 40 lower-case hexadecimal digits
  QString Message;           // the commit's summary
  DateTimeOffset Timestamp;  // the author's time
  bool IsCurrent = false;    // the commit that HEAD's branch points at
  QString Author;

  bool operator==(const GitCommitInfo&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
