#include "Infrastructure/Attachments/AttachmentEditor.h"

#include <algorithm>

#include "Domain/Entities/RecordList.h"

namespace quintavel {

AttachmentEditor::AttachmentEditor(std::shared_ptr<IAttachmentService> attachments,
                                   std::shared_ptr<RecordRepo> records,
                                   std::shared_ptr<IDialogService> dialogs,
                                   std::shared_ptr<ICamera> camera)
    : attachments_(std::move(attachments)),
      records_(std::move(records)),
      dialogs_(std::move(dialogs)),
      camera_(std::move(camera)) {}

Record AttachmentEditor::AddIfNew(const Record& record, const Result<Attachment>& stored) {
  if (!stored.IsOk()) return record;
  const std::vector<Attachment>& current = *record.Attachments();
  const bool present = std::any_of(current.begin(), current.end(), [&](const Attachment& each) {
    return each.FileName == stored.Value().FileName;
  });
  if (present) return record;
  std::vector<Attachment> extended = current;
  extended.push_back(stored.Value());
  return record.WithAttachments(std::move(extended));
}

QCoro::Task<Result<Record>> AttachmentEditor::PickAndAttachAsync(Record record,
                                                                 CancellationToken cancel) {
  QString title = QStringLiteral("Attach file");
  Result<std::optional<PickedLocation>> picked =
      co_await dialogs_->PickFileAsync(std::move(title), QStringList(), std::nullopt, cancel);
  if (!picked.IsOk() || !picked.Value()) co_return record;
  Result<Record> attached = co_await AttachAsync(record, picked.Value()->Path, cancel);
  co_return attached;
}

QCoro::Task<Result<Record>> AttachmentEditor::SnapAndAttachAsync(Record record,
                                                                 CancellationToken cancel) {
  Result<std::optional<QString>> photo = co_await camera_->TakePhotoAsync(cancel);
  if (!photo.IsOk() || !photo.Value()) co_return record;
  Result<Record> attached = co_await AttachAsync(record, *photo.Value(), cancel);
  co_return attached;
}

QCoro::Task<Result<Record>> AttachmentEditor::AttachStreamsAsync(
    Record record, std::vector<AttachmentUpload> items, CancellationToken cancel) {
  Record current = record;
  for (AttachmentUpload& item : items) {
    Result<Attachment> stored =
        co_await attachments_->StoreAsync(std::move(item.Stream), std::move(item.FileName), cancel);
    current = AddIfNew(current, stored);
  }
  Result<Record> saved = co_await SaveAsync(std::move(current), cancel);
  co_return saved;
}

QCoro::Task<Result<Record>> AttachmentEditor::AttachAsync(Record record, QString path,
                                                          CancellationToken cancel) {
  Result<Attachment> stored = co_await attachments_->StoreAsync(std::move(path), cancel);
  Record updated = AddIfNew(record, stored);
  Result<Record> saved = co_await SaveAsync(std::move(updated), cancel);
  co_return saved;
}

QCoro::Task<Result<Record>> AttachmentEditor::SaveAsync(Record record, CancellationToken cancel) {
  Result<Record> saved =
      co_await records_->UpdateAsync(record, std::nullopt, true, std::nullopt, cancel);
  if (!saved.IsOk()) co_return saved.Error();
  co_return record;
}

}  // namespace quintavel
