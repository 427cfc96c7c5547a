#pragma once

#include <qcoro/qcorotask.h>

#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

struct Record;

// A file handed to the editor as a readable stream (dropped or pasted), with the name whose
// extension its stored name takes.
struct AttachmentUpload {
  std::shared_ptr<QIODevice> Stream;
  QString FileName;
};

// Attaches files to one record: stores each file, adds its stored name to the record unless the
// record has it already, and saves the record once.
//
// Each operation answers the record as it now stands: the same record when nothing was picked
// or taken, or when every store failed. A store that fails is skipped. A save that fails is
// answered as that failure, so the screen keeps showing what the journal holds.
class IAttachmentEditor {
 public:
  virtual ~IAttachmentEditor() = default;

  virtual QCoro::Task<Result<Record>> PickAndAttachAsync(Record record,
                                                         CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Record>> SnapAndAttachAsync(Record record,
                                                         CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Record>> AttachStreamsAsync(Record record,
                                                         std::vector<AttachmentUpload> items,
                                                         CancellationToken cancel = {}) = 0;
  // Whether a photo can be taken.
  virtual bool CanSnap() const = 0;
};

}  // namespace quintavel
