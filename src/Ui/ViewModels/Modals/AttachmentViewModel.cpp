#include "Ui/ViewModels/Modals/AttachmentViewModel.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <algorithm>

#include "Application/Contracts/IAttachmentEditor.h"
#include "Application/Contracts/IAttachmentService.h"
#include "Application/Contracts/IOpensAttachments.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IRevealsFiles.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Common/OffThread.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"

namespace quintavel {

namespace {

enum class AddKind { Pick, Snap, Files };

// `record` without the first attachment named like `removed`.
Record WithoutFirst(const Record& record, const Attachment& removed) {
  std::vector<Attachment> kept = *record.Attachments();
  const auto found = std::find(kept.begin(), kept.end(), removed);
  if (found == kept.end()) return record;
  kept.erase(found);
  return record.WithAttachments(std::move(kept));
}

// Text with a byte-order mark honoured and undecodable bytes replaced.
QString DecodeText(const QByteArray& bytes) {
  auto encoding = QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8),
                         QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (!text.isEmpty() && text.front() == QChar(0xFEFF)) text.remove(0, 1);
  return text;
}

// Decodes off the UI thread; a null image when the bytes are no picture.
QImage DecodeImage(QByteArray bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // A preview needs no more pixels than a large screen has.
  constexpr int kMaxSide = 2048;
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
    reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
  }
  return reader.read();
}

// Decodes on a pool thread and resumes on the caller's thread.
QCoro::Task<QImage> DecodeImageAsync(QByteArray bytes) {
  return RunOnPoolAsync([bytes = std::move(bytes)] { return DecodeImage(bytes); });
}

}  // namespace

AttachmentViewModel::AttachmentViewModel(::quintavel::Record record,
                                         std::shared_ptr<IRecordRepo> records,
                                         std::shared_ptr<IAttachmentService> attachments,
                                         std::shared_ptr<IOpensAttachments> opener,
                                         std::shared_ptr<IRevealsFiles> revealer,
                                         std::shared_ptr<IBus> bus,
                                         std::shared_ptr<IAttachmentEditor> editor, QObject* parent)
    : ModalViewModelOf<Unit>(parent),
      record_(record),
      stored_(std::move(record)),
      records_(std::move(records)),
      attachments_(std::move(attachments)),
      opener_(std::move(opener)),
      revealer_(std::move(revealer)),
      bus_(std::move(bus)),
      editor_(std::move(editor)),
      items_(new ObjectList<AttachmentItem>(ObjectListModel::Ownership::Owning, this)) {
  Rebuild(Select::First);
}

AttachmentViewModel::~AttachmentViewModel() = default;

const ::quintavel::Record& AttachmentViewModel::Record() const { return *record_; }

void AttachmentViewModel::Rebuild(Select select) {
  std::vector<AttachmentItem*> made;
  int position = 0;
  for (const Attachment& attachment : *record_->Attachments()) {
    made.push_back(new AttachmentItem(attachment, ++position));
  }
  // The old selection goes with its list: forget it before the list drops it.
  selected_ = nullptr;
  items_->Reset(std::move(made));
  AttachmentItem* chosen = nullptr;
  if (!items_->IsEmpty()) {
    chosen = items_->At(select == Select::First ? 0 : items_->Count() - 1);
  }
  // Announced even when both are none, so the preview follows the new list.
  ApplySelection(chosen);
}

void AttachmentViewModel::SetSelected(AttachmentItem* item) {
  if (selected_ != item) ApplySelection(item);
}

void AttachmentViewModel::ApplySelection(AttachmentItem* item) {
  selected_ = item;
  OnPropertyChanged(QStringLiteral("Selected"));
  SetRemoveArmed(false);
  if (!item) {
    ++preview_load_;
    preview_loading_ = false;
    SetPreview(EmptyPreview{});
    return;
  }
  SetPreview(GenericPreview{});
  StartAsync(LoadPreviewAsync(item->Attachment()));
}

int AttachmentViewModel::SelectedIndex() const {
  return selected_ ? items_->IndexOf(selected_) : -1;
}

void AttachmentViewModel::SetSelectedIndex(int index) {
  SetSelected(index >= 0 && index < items_->Count() ? items_->At(index) : nullptr);
}

void AttachmentViewModel::SetPreview(AttachmentPreview preview) {
  if (preview_ == preview) return;
  preview_ = std::move(preview);
  OnPropertyChanged(QStringLiteral("PreviewKind"));
}

QString AttachmentViewModel::PreviewKind() const {
  switch (preview_.index()) {
    case 0:
      return QStringLiteral("Empty");
    case 2:
      return QStringLiteral("Image");
    case 3:
      return QStringLiteral("Text");
    default:
      return QStringLiteral("Generic");
  }
}

QString AttachmentViewModel::PreviewText() const {
  const auto* text = std::get_if<TextPreview>(&preview_);
  return text ? text->Content : QString();
}

QImage AttachmentViewModel::PreviewImage() const {
  const auto* image = std::get_if<ImagePreview>(&preview_);
  return image ? image->Bitmap : QImage();
}

void AttachmentViewModel::SetRemoveArmed(bool armed) {
  SetProperty(remove_armed_, armed, QStringLiteral("IsRemoveArmed"));
}

void AttachmentViewModel::SetDropActive(bool active) {
  SetProperty(drop_active_, active, QStringLiteral("IsDropActive"));
}

void AttachmentViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

bool AttachmentViewModel::CanSnap() const { return editor_ && editor_->CanSnap(); }

QString AttachmentViewModel::OpenLabel() const {
  return opener_ ? ToText(opener_->Action()) : ToText(AttachmentAction::Open);
}

QString AttachmentViewModel::OpenIcon() const {
  switch (opener_ ? opener_->Action() : AttachmentAction::Open) {
    case AttachmentAction::Share:
      return QStringLiteral("ShareVariant");
    case AttachmentAction::Download:
      return QStringLiteral("Download");
    default:
      return QStringLiteral("OpenInNew");
  }
}

Command* AttachmentViewModel::OpenCommand() {
  return EnsureAsyncCommand(open_command_, [this] { return OpenAsync(); });
}

Command* AttachmentViewModel::RevealCommand() {
  return EnsureAsyncCommand(reveal_command_, [this] { return RevealAsync(); });
}

Command* AttachmentViewModel::RemoveCommand() {
  return EnsureCommand(remove_command_, [this] { Remove(); });
}

Command* AttachmentViewModel::AttachCommand() {
  return EnsureAsyncCommand(attach_command_, [this] { return AttachAsync(); });
}

Command* AttachmentViewModel::SnapPhotoCommand() {
  return EnsureAsyncCommand(snap_photo_command_, [this] { return SnapPhotoAsync(); });
}

Command* AttachmentViewModel::CloseCommand() {
  return EnsureCommand(close_command_, [this] { Close(); });
}

Command* AttachmentViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}

QCoro::Task<> AttachmentViewModel::LoadPreviewAsync(Attachment attachment) {
  const quint64 load = ++preview_load_;
  preview_loading_ = true;
  Result<std::shared_ptr<QIODevice>> opened =
      co_await WhileAlive(attachments_->OpenReadAsync(attachment, LifetimeToken()));
  if (!opened.IsOk() || !opened.Value()) {
    if (load == preview_load_) preview_loading_ = false;
    co_return;
  }
  const std::shared_ptr<QIODevice> stream = opened.Value();
  const AttachmentKind kind = attachment.Kind();
  const qint64 limit = kind == AttachmentKind::Image ? kImageReadLimit : kTextReadLimit;
  QByteArray bytes = stream->read(limit + 1);
  stream->close();
  const bool whole = bytes.size() <= limit;
  if (!whole) bytes.truncate(limit);

  AttachmentPreview preview = GenericPreview{};
  if (kind == AttachmentKind::Image) {
    if (whole) {
      QImage image = co_await WhileAlive(DecodeImageAsync(std::move(bytes)));
      if (!image.isNull()) preview = ImagePreview{std::move(image)};
    }
  } else if (kind == AttachmentKind::Text) {
    preview = TextPreview{DecodeText(bytes)};
  } else if (whole && LooksLikeText(bytes)) {
    preview = TextPreview{QString::fromUtf8(bytes)};
  }
  // The selection moved on meanwhile: the newer load owns the preview.
  if (load != preview_load_) co_return;
  preview_loading_ = false;
  SetPreview(std::move(preview));
}

bool AttachmentViewModel::LooksLikeText(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.contains('\0')) return false;
  QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = strict.decode(bytes);
  return !strict.hasError();
}

QCoro::Task<> AttachmentViewModel::OpenAsync() {
  if (!selected_ || !opener_) co_return;
  co_await WhileAlive(opener_->OpenAsync(selected_->Attachment()));
}

QCoro::Task<> AttachmentViewModel::RevealAsync() {
  if (!selected_ || !revealer_) co_return;
  co_await WhileAlive(revealer_->RevealAsync(selected_->Attachment()));
}

void AttachmentViewModel::Remove() {
  if (!selected_) return;
  if (!remove_armed_) {
    SetRemoveArmed(true);
    return;
  }
  const Attachment removed = selected_->Attachment();
  pending_removals_.push_back(removed);
  record_ = WithoutFirst(*record_, removed);
  Rebuild(Select::First);
  StartAsync(SaveRemovalAsync(removed));
}

AttachmentViewModel::WriteGuard AttachmentViewModel::BeginWrite() {
  if (++writes_ == 1) OnPropertyChanged(QStringLiteral("IsSaving"));
  return WriteGuard(this);
}

void AttachmentViewModel::EndWrite() {
  if (--writes_ == 0) OnPropertyChanged(QStringLiteral("IsSaving"));
}

void AttachmentViewModel::FollowStored(Select select) {
  ::quintavel::Record shown = *stored_;
  for (const Attachment& removed : pending_removals_) shown = WithoutFirst(shown, removed);
  const bool changed = *shown.Attachments() != *record_->Attachments();
  record_ = std::move(shown);
  if (changed) Rebuild(select);
}

QCoro::Task<> AttachmentViewModel::SaveRemovalAsync(Attachment removed) {
  const WriteGuard writing = BeginWrite();
  std::shared_ptr<AsyncLock> turn = write_turn_;
  AsyncLock::Releaser held = co_await WhileAlive(turn->LockAsync(LifetimeToken()));
  ::quintavel::Record target = WithoutFirst(*stored_, removed);
  Result<::quintavel::Record> saved = co_await WhileAlive(
      records_->UpdateAsync(target, *stored_, false, std::nullopt, LifetimeToken()));
  pending_removals_.erase(std::find(pending_removals_.begin(), pending_removals_.end(), removed));
  if (!saved.IsOk()) {
    SetErrorMessage(QStringLiteral("The attachment could not be removed: ") +
                    saved.Error().Message);
    FollowStored(Select::First);
    co_return;
  }
  stored_ = std::move(target);
  FollowStored(Select::First);

  // The stored file goes only when no record refers to it any more.
  Result<IRecordRepo::SharedRecords> all =
      co_await WhileAlive(records_->GetAllAsync(LifetimeToken()));
  if (all.IsOk() && all.Value()) {
    const RecordList& list = *all.Value();
    const bool used = std::any_of(list.begin(), list.end(), [&](const ::quintavel::Record& r) {
      return std::any_of(r.Attachments()->begin(), r.Attachments()->end(),
                         [&](const Attachment& a) { return a.FileName == removed.FileName; });
    });
    if (!used) co_await WhileAlive(attachments_->DeleteAsync(removed, LifetimeToken()));
  }
  const JournalChangedEvent changed(QStringLiteral("Update record: ") + stored_->Payee);
  co_await WhileAlive(bus_->PublishCore(changed));
}

QCoro::Task<> AttachmentViewModel::AttachAsync() {
  QStringList no_paths;  // the picker asks for them
  co_await ApplyAddAsync(static_cast<int>(AddKind::Pick), std::move(no_paths));
}

QCoro::Task<> AttachmentViewModel::SnapPhotoAsync() {
  QStringList no_paths;  // the camera makes the file
  co_await ApplyAddAsync(static_cast<int>(AddKind::Snap), std::move(no_paths));
}

QCoro::Task<> AttachmentViewModel::AttachStorageFilesAsync(QStringList paths) {
  QStringList files = DroppedFiles([&] {
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    return urls;
  }());
  if (files.isEmpty()) co_return;
  co_await ApplyAddAsync(static_cast<int>(AddKind::Files), std::move(files));
}

QCoro::Task<> AttachmentViewModel::ApplyAddAsync(int kind, QStringList paths) {
  const WriteGuard writing = BeginWrite();
  std::shared_ptr<AsyncLock> turn = write_turn_;
  AsyncLock::Releaser held = co_await WhileAlive(turn->LockAsync(LifetimeToken()));
  SetErrorMessage({});
  Result<::quintavel::Record> added = *stored_;
  switch (static_cast<AddKind>(kind)) {
    case AddKind::Pick:
      added = co_await WhileAlive(editor_->PickAndAttachAsync(*stored_, LifetimeToken()));
      break;
    case AddKind::Snap:
      added = co_await WhileAlive(editor_->SnapAndAttachAsync(*stored_, LifetimeToken()));
      break;
    case AddKind::Files: {
      std::vector<AttachmentUpload> uploads;
      for (const QString& path : paths) {
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) continue;
        uploads.push_back(AttachmentUpload{file, QFileInfo(path).fileName()});
      }
      if (!uploads.empty()) {
        added = co_await WhileAlive(
            editor_->AttachStreamsAsync(*stored_, std::move(uploads), LifetimeToken()));
      }
      break;
    }
  }
  if (!added.IsOk()) {
    SetErrorMessage(QStringLiteral("The file could not be attached: ") + added.Error().Message);
  } else if (*added.Value().Attachments() != *stored_->Attachments()) {
    stored_ = added.Value();
    FollowStored(Select::Last);
  }
}

void AttachmentViewModel::Cancel() {
  if (writes_ == 0) {
    Complete(Unit{});
  } else {
    StartAsync(CloseAfterWritesAsync());
  }
}

QCoro::Task<> AttachmentViewModel::CloseAfterWritesAsync() {
  co_await WhenWritesDoneAsync();
  Complete(Unit{});
}

QCoro::Task<> AttachmentViewModel::WhenWritesDoneAsync() {
  std::shared_ptr<AsyncLock> turn = write_turn_;
  AsyncLock::Releaser held = co_await WhileAlive(turn->LockAsync(LifetimeToken()));
}

QStringList AttachmentViewModel::DroppedFiles(const QList<QUrl>& urls) {
  QStringList files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isFile()) files << path;
  }
  return files;
}

void AttachmentViewModel::attachDropped(const QList<QUrl>& urls) {
  const QStringList files = DroppedFiles(urls);
  if (files.isEmpty()) return;
  StartAsync(ApplyAddAsync(static_cast<int>(AddKind::Files), files));
}

}  // namespace quintavel
