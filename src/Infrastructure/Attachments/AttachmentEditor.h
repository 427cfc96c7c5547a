#pragma once

#include <memory>

#include "Application/Contracts/IAttachmentEditor.h"
#include "Application/Contracts/IAttachmentService.h"
#include "Application/Contracts/ICamera.h"
#include "Application/Contracts/IDialogService.h"
#include "Infrastructure/Persistence/RecordRepo.h"

namespace quintavel {

// Attaches picked, photographed or dropped files to one record (see IAttachmentEditor). Each
// operation awaits its stores one after the other and then saves the record once through the
// record repository, which rewrites its text and publishes "Update record: " + payee. The save
// runs even when nothing was added; a failed save is answered as that failure.
class AttachmentEditor final : public IAttachmentEditor {
 public:
  AttachmentEditor(std::shared_ptr<IAttachmentService> attachments,
                   std::shared_ptr<RecordRepo> records, std::shared_ptr<IDialogService> dialogs,
                   std::shared_ptr<ICamera> camera);

  QCoro::Task<Result<Record>> PickAndAttachAsync(Record record,
                                                 CancellationToken cancel = {}) override;
  QCoro::Task<Result<Record>> SnapAndAttachAsync(Record record,
                                                 CancellationToken cancel = {}) override;
  QCoro::Task<Result<Record>> AttachStreamsAsync(Record record, std::vector<AttachmentUpload> items,
                                                 CancellationToken cancel = {}) override;
  bool CanSnap() const override { return camera_->IsAvailable(); }

  // `record` with the stored attachment appended, unless the store failed or the record has an
  // attachment of that name already (then `record` itself).
  static Record AddIfNew(const Record& record, const Result<Attachment>& stored);

 private:
  QCoro::Task<Result<Record>> AttachAsync(Record record, QString path, CancellationToken cancel);
  // Saves `record` in place of its stored version; answers it, or the save's failure.
  QCoro::Task<Result<Record>> SaveAsync(Record record, CancellationToken cancel);

  std::shared_ptr<IAttachmentService> attachments_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<IDialogService> dialogs_;
  std::shared_ptr<ICamera> camera_;
};

}  // namespace quintavel
