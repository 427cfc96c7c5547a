#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {

struct JournalSnapshot;

// The decimal marks in force at places of the journal's files, as every writer takes them for the
// amounts it writes there: hledger reads an amount with the commodity directives before it in the
// include walk, so a record in a year file reads with what the entry file declared above the
// include line. Each file is read once, and none when the journal declares no decimal mark.
struct PlaceMarks {
  struct Place {
    QString File;
    // Where the record starts; kEnd for a record appended at the end of the file.
    qint64 Offset = 0;
  };
  static constexpr qint64 kEnd = -1;

  // One entry per place, in their order. A file that is not UTF-8 (a UTF-16 file, say) takes the
  // journal's marks as a whole.
  static QCoro::Task<Result<std::vector<JournalParser::DecimalMarks>>> ReadAsync(
      std::shared_ptr<const JournalSnapshot> snapshot, std::shared_ptr<IFileSystem> files,
      std::vector<Place> places, CancellationToken cancel = {});
};

}  // namespace quintavel
