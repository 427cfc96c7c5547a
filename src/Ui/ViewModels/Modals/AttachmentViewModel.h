#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <variant>
#include <vector>

#include "Common/AsyncLock.h"
#include "Common/OutOfLine.h"
#include "Common/Unit.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/Attachment.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Modals/ModalViewModel.h"

namespace quintavel {

class IAttachmentEditor;
class IAttachmentService;
class IBus;
class IOpensAttachments;
class IRevealsFiles;
class IRecordRepo;
struct AttachmentUpload;

// One entry of the attachments list: "Attachment <position>", whatever the file is called.
class AttachmentItem final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the attachments dialog")
  Q_PROPERTY(QString label READ Label CONSTANT FINAL)
  Q_PROPERTY(QString fileName READ FileName CONSTANT FINAL)

 public:
  AttachmentItem(::quintavel::Attachment attachment, int position, QObject* parent = nullptr)
      : QObject(parent),
        attachment_(std::move(attachment)),
        label_(QStringLiteral("Attachment %1").arg(position)) {}

  const ::quintavel::Attachment& Attachment() const { return attachment_; }
  const QString& Label() const { return label_; }
  const QString& FileName() const { return attachment_.FileName; }

 private:
  ::quintavel::Attachment attachment_;
  QString label_;
};

// What the preview area shows.
struct EmptyPreview {
  bool operator==(const EmptyPreview&) const = default;
};
struct GenericPreview {
  bool operator==(const GenericPreview&) const = default;
};
struct ImagePreview {
  QImage Bitmap;
  // The same decoded picture, not an equal-looking one.
  bool operator==(const ImagePreview& other) const {
    return Bitmap.cacheKey() == other.Bitmap.cacheKey();
  }
};
struct TextPreview {
  QString Content;
  bool operator==(const TextPreview&) const = default;
};
using AttachmentPreview = std::variant<EmptyPreview, GenericPreview, ImagePreview, TextPreview>;

// The files attached to one record: preview, open, reveal, remove (two clicks) and add (picked
// or dropped). Every change is written to the journal at once, one write after another; a write
// that fails is shown in `ErrorMessage` and the list goes back to what the journal holds.
class AttachmentViewModel final : public ModalViewModelOf<Unit> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Dialogs are made by the modal service")
  Q_PROPERTY(quintavel::ObjectListModel* items READ ItemsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::AttachmentItem* selected READ Selected NOTIFY selectedChanged FINAL)
  Q_PROPERTY(
      int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY selectedChanged FINAL)
  Q_PROPERTY(QString previewKind READ PreviewKind NOTIFY previewChanged FINAL)
  Q_PROPERTY(QString previewText READ PreviewText NOTIFY previewChanged FINAL)
  // A variant for QML, whose tools have no image type.
  Q_PROPERTY(QVariant previewImage READ PreviewImageValue NOTIFY previewChanged FINAL)
  Q_PROPERTY(bool isRemoveArmed READ IsRemoveArmed NOTIFY isRemoveArmedChanged FINAL)
  Q_PROPERTY(
      bool isDropActive READ IsDropActive WRITE SetDropActive NOTIFY isDropActiveChanged FINAL)
  Q_PROPERTY(bool isSaving READ IsSaving NOTIFY isSavingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool canReveal READ CanReveal CONSTANT FINAL)
  Q_PROPERTY(bool canSnap READ CanSnap CONSTANT FINAL)
  Q_PROPERTY(QString openLabel READ OpenLabel CONSTANT FINAL)
  Q_PROPERTY(QString openIcon READ OpenIcon CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* openCommand READ OpenCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* revealCommand READ RevealCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* removeCommand READ RemoveCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* attachCommand READ AttachCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* snapPhotoCommand READ SnapPhotoCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* closeCommand READ CloseCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)

 public:
  // Previews read at most this much of a text file (the rest is left out) and give up on other
  // files beyond it; images beyond kImageReadLimit are not decoded.
  static constexpr qint64 kTextReadLimit = 1 << 20;
  static constexpr qint64 kImageReadLimit = 32 << 20;

  // `revealer` may be null. Selects the first attachment, which starts its preview.
  AttachmentViewModel(::quintavel::Record record, std::shared_ptr<IRecordRepo> records,
                      std::shared_ptr<IAttachmentService> attachments,
                      std::shared_ptr<IOpensAttachments> opener,
                      std::shared_ptr<IRevealsFiles> revealer, std::shared_ptr<IBus> bus,
                      std::shared_ptr<IAttachmentEditor> editor, QObject* parent = nullptr);
  ~AttachmentViewModel() override;

  // The record as the dialog shows it (removals still being saved included).
  const ::quintavel::Record& Record() const;
  const ObjectList<AttachmentItem>& Items() const { return *items_; }
  ObjectListModel* ItemsModel() const { return items_; }
  AttachmentItem* Selected() const { return selected_; }
  void SetSelected(AttachmentItem* item);
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  const AttachmentPreview& Preview() const { return preview_; }
  QString PreviewKind() const;
  QString PreviewText() const;
  QImage PreviewImage() const;
  QVariant PreviewImageValue() const { return PreviewImage(); }
  bool IsRemoveArmed() const { return remove_armed_; }
  bool IsDropActive() const { return drop_active_; }
  void SetDropActive(bool active);
  // A write of this dialog is running or waiting for its turn.
  bool IsSaving() const { return writes_ > 0; }
  const QString& ErrorMessage() const { return error_message_; }
  bool CanReveal() const { return revealer_ != nullptr; }
  bool CanSnap() const;
  QString OpenLabel() const;
  QString OpenIcon() const;

  Command* OpenCommand();
  Command* RevealCommand();
  Command* RemoveCommand();
  Command* AttachCommand();
  Command* SnapPhotoCommand();
  Command* CloseCommand();
  Command* DismissErrorCommand();

  QCoro::Task<> OpenAsync();
  QCoro::Task<> RevealAsync();
  // First call arms, the second removes the selected attachment from the list and saves.
  void Remove();
  QCoro::Task<> AttachAsync();
  QCoro::Task<> SnapPhotoAsync();
  // Attaches the local files among `paths`, in order; folders and missing files are left out.
  QCoro::Task<> AttachStorageFilesAsync(QStringList paths);
  void Close() { Cancel(); }
  // Ends the dialog once the writes it started have finished, so that whoever reloads after it
  // reads what the dialog wrote.
  void Cancel() override;

  // The dropped items that are files (local file URLs naming an existing file), in order.
  static QStringList DroppedFiles(const QList<QUrl>& urls);
  // What the view's drop area calls with the dropped URLs.
  Q_INVOKABLE void attachDropped(const QList<QUrl>& urls);

  // Whether bytes of an unknown kind read as text: not empty, no zero byte, valid UTF-8.
  static bool LooksLikeText(const QByteArray& bytes);
  // The preview of the selected attachment is still being read.
  bool IsPreviewLoading() const { return preview_loading_; }
  // Resolves once every write this dialog started has finished.
  QCoro::Task<> WhenWritesDoneAsync();

 signals:
  void selectedChanged();
  void previewChanged();
  void isRemoveArmedChanged();
  void isDropActiveChanged();
  void isSavingChanged();
  void errorMessageChanged();

 private:
  enum class Select { First, Last };
  void Rebuild(Select select);
  void SetPreview(AttachmentPreview preview);
  void SetRemoveArmed(bool armed);
  void SetErrorMessage(QString message);
  QCoro::Task<> LoadPreviewAsync(::quintavel::Attachment attachment);
  QCoro::Task<> SaveRemovalAsync(::quintavel::Attachment removed);
  // Runs `add` on the stored record in this dialog's write turn and follows its result.
  QCoro::Task<> ApplyAddAsync(int kind, QStringList paths);
  QCoro::Task<> CloseAfterWritesAsync();
  // The shown record: the stored one less the removals still waiting; rebuilds the list when
  // its attachments changed.
  void FollowStored(Select select);
  // Counts a write from its request to its end, however it ends; a dialog destroyed meanwhile
  // is left alone.
  class WriteGuard {
   public:
    explicit WriteGuard(AttachmentViewModel* owner) : owner_(owner) {}
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ~WriteGuard() {
      if (owner_) owner_->EndWrite();
    }

   private:
    QPointer<AttachmentViewModel> owner_;
  };
  [[nodiscard]] WriteGuard BeginWrite();
  void EndWrite();
  void ApplySelection(AttachmentItem* item);

  // Out of line, so that this header does without the record type.
  OutOfLine<::quintavel::Record> record_;
  // The record as the journal holds it after this dialog's last successful write.
  OutOfLine<::quintavel::Record> stored_;
  // Removed in the list, not yet written, in the order they were removed.
  std::vector<::quintavel::Attachment> pending_removals_;
  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IAttachmentService> attachments_;
  std::shared_ptr<IOpensAttachments> opener_;
  std::shared_ptr<IRevealsFiles> revealer_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<IAttachmentEditor> editor_;
  ObjectList<AttachmentItem>* items_;
  AttachmentItem* selected_ = nullptr;
  AttachmentPreview preview_ = EmptyPreview{};
  bool remove_armed_ = false;
  bool drop_active_ = false;
  QString error_message_;
  int writes_ = 0;
  // One write at a time, in the order they were asked for.
  std::shared_ptr<AsyncLock> write_turn_ = std::make_shared<AsyncLock>();
  // Counts preview loads; a load that finishes after a newer one started is dropped.
  quint64 preview_load_ = 0;
  bool preview_loading_ = false;
  AsyncCommand* open_command_ = nullptr;
  AsyncCommand* reveal_command_ = nullptr;
  Command* remove_command_ = nullptr;
  AsyncCommand* attach_command_ = nullptr;
  AsyncCommand* snap_photo_command_ = nullptr;
  Command* close_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
};

}  // namespace quintavel
