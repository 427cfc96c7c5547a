#pragma once

#include <QString>

#include "Domain/Entities/Record.h"

namespace quintavel {

// One record to write back: the record as the loaded journal holds it (with its source
// location) and the record to put in its place, normally a copy with changed fields, whose source
// location keeps the block's amount column and trailing blank line.
struct RecordModification {
  Record Old;
  Record Modified;

  bool operator==(const RecordModification&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
