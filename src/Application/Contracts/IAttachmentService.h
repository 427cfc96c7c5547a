#pragma once

#include <qcoro/qcorotask.h>

#include <QIODevice>
#include <QString>
#include <memory>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/ValueObjects/Attachment.h"

namespace quintavel {

// The files attached to records, kept in the "attachments" folder beside the main journal file
// under names made from their content, so the same bytes stored twice are one file. Writes no
// journal text: adding a stored name to a record is the caller's business.
class IAttachmentService {
 public:
  virtual ~IAttachmentService() = default;

  // Stores the file at `path`; only its extension is kept in the stored name.
  virtual QCoro::Task<Result<Attachment>> StoreAsync(QString path,
                                                     CancellationToken cancel = {}) = 0;
  // Reads `stream` to its end and closes it; `file_name` gives the extension only.
  virtual QCoro::Task<Result<Attachment>> StoreAsync(std::shared_ptr<QIODevice> stream,
                                                     QString file_name,
                                                     CancellationToken cancel = {}) = 0;
  // The stored file opened for reading; the caller closes it.
  virtual QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(
      Attachment attachment, CancellationToken cancel = {}) = 0;
  // A file already missing is no error.
  virtual QCoro::Task<Result<Unit>> DeleteAsync(Attachment attachment,
                                                CancellationToken cancel = {}) = 0;
  // The stored file's full path; a name that would lead outside the folder fails.
  virtual Result<QString> ResolvePath(const Attachment& attachment) const = 0;
};

}  // namespace quintavel
