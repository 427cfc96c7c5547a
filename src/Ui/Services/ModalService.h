#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Subscriber.h"
#include "Common/Option.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Unit.h"
#include "Common/UserChoices.h"
#include "Domain/ValueObjects/Price.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/Services/IModalService.h"
#include "Ui/ViewModels/Modals/AttachmentViewModelFactory.h"
#include "Ui/ViewModels/Modals/FilesystemPick.h"
#include "Ui/ViewModels/Modals/ModalViewModel.h"
#include "Ui/ViewModels/Modals/PriceSaver.h"

namespace quintavel {

struct Record;
class IBus;
class IPriceRepo;
class ISettingsService;
class IJournalRepo;
struct ShowAddPriceCommand;
struct ShowAttachmentsCommand;

template <class T>
using SharedModal = std::shared_ptr<ModalViewModelOf<T>>;

// Makes a dialog that is deleted through the event loop once its last owner lets go.
template <class Modal, class... Args>
std::shared_ptr<Modal> MakeModal(Args&&... args) {
  return std::shared_ptr<Modal>(new Modal(std::forward<Args>(args)...), DeleteLater());
}

// How the modal service builds each dialog; the composition root fills it with the dialogs'
// view models. A command whose dialog is missing fails its reply (InvalidStateError)
// and shows nothing.
struct ModalDialogs {
  // The in-application picker, already showing its first folder (it has listed it).
  std::function<QCoro::Task<SharedModal<Option<FilesystemPick>>>(
      std::shared_ptr<IFileSystem> files, FilesystemPickRequest request, QString start_folder,
      QString title)>
      Picker;
  std::function<SharedModal<::quintavel::StorageChoice>(QString app_private_path)> StorageChoice;
  std::function<SharedModal<PermissionRevokedChoice>()> PermissionRevoked;
  std::function<SharedModal<Unit>(const AttachmentViewModelFactory& services, Record record)>
      Attachments;
  // `save` writes a confirmed price; a dialog that uses it shows a failed save and stays open.
  // A price answered without it is saved by the service.
  std::function<SharedModal<Option<Price>>(SharedTextList suggested, QString reporting,
                                           PriceSaver save)>
      AddPrice;
};

// The stack of modal dialogs over the main view and the one receiver of the six dialog commands
// of the bus. A handler builds its dialog, pushes it, waits for its answer, passes the answer
// (or the exception that ended the wait) to the command's reply, and then takes the dialog off
// the stack, in every case. Runs on the UI thread.
class ModalService final : public IModalService {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The modal service is made by the composition root")

 public:
  // Registers the handlers of PickFileCommand, PickFolderCommand, ShowStorageChoiceCommand,
  // ShowPermissionRevokedCommand, ShowAttachmentsCommand and ShowAddPriceCommand, in that order;
  // a second service on the same bus throws "Command ... already registered".
  ModalService(std::shared_ptr<IFileSystem> files, AttachmentViewModelFactory attachments,
               std::shared_ptr<IPriceRepo> prices, std::shared_ptr<ISettingsService> settings,
               std::shared_ptr<IJournalRepo> journal, IBus& bus, ModalDialogs dialogs = {},
               QObject* parent = nullptr);
  ~ModalService() override;

  ModalViewModel* Current() const override;
  bool HasModals() const override { return !stack_->IsEmpty(); }
  // Bottom first; the last is the top.
  const ObjectList<ModalViewModel>& Stack() const { return *stack_; }

  void SetDialogs(ModalDialogs dialogs) { dialogs_ = std::move(dialogs); }
  // Whether the in-application file and folder picker is there.
  bool HasPicker() const { return static_cast<bool>(dialogs_.Picker); }

  // Puts `modal` on top and gives its answer. The caller keeps it alive and removes it.
  template <class T>
  QCoro::Task<T> PushAsync(ModalViewModelOf<T>* modal) {
    QCoro::Task<T> answer = modal->Completion().Task();
    Push(modal);
    return answer;
  }

  // Shows `modal` until it answers, completes `reply` with the answer (or with the exception
  // that ended the wait), then removes the modal wherever it stands.
  template <class T>
  QCoro::Task<> ShowModalAsync(SharedModal<T> modal, TaskCompletionSource<T> reply) {
    try {
      T answer = co_await PushAsync(modal.get());
      reply.TrySetResult(std::move(answer));
    } catch (...) {
      reply.TrySetException(std::current_exception());
    }
    Remove(modal.get());
  }

  // The folder in which the picker opens when the command names none: the storage root of the
  // settings (unless empty or "app-private"), else the loaded journal's folder, else the working
  // folder. Never fails.
  QCoro::Task<QString> GetStorageRootAsync();
  // `folder`, unless it is the loaded journal's folder or inside it: then the folder that holds
  // the journal's (the home folder when there is none).
  QString OutsideOpenJournal(const QString& folder) const;

  QCoro::Task<> OnPickFile(PickFileCommand command);
  QCoro::Task<> OnPickFolder(PickFolderCommand command);
  QCoro::Task<> OnShowStorageChoice(ShowStorageChoiceCommand command);
  QCoro::Task<> OnShowPermissionRevoked(ShowPermissionRevokedCommand command);
  QCoro::Task<> OnShowAttachments(ShowAttachmentsCommand command);
  QCoro::Task<> OnShowAddPrice(ShowAddPriceCommand command);

 private:
  void Push(ModalViewModel* modal);
  void Remove(ModalViewModel* modal);
  void AnnounceStack();
  // Builds and initialises the picker for `request`, starting at `initial` or the storage root.
  QCoro::Task<SharedModal<Option<FilesystemPick>>> BuildPickerAsync(
      FilesystemPickRequest request, std::optional<FolderPath> initial, QString title);

  std::shared_ptr<IFileSystem> files_;
  AttachmentViewModelFactory attachments_;
  std::shared_ptr<IPriceRepo> prices_;
  std::shared_ptr<ISettingsService> settings_;
  std::shared_ptr<IJournalRepo> journal_;
  ModalDialogs dialogs_;
  ObjectList<ModalViewModel>* stack_;
  std::vector<Subscriber> registrations_;
};

}  // namespace quintavel
