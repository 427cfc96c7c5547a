/*
 * Fills the table of functions that build the application's dialogs, one function per dialog. Each
 * call makes a new view model from the arguments given, and its caller gets the answer through the
 * dialog's completion. The picker's function returns a task, because its first folder listing has
 * to be awaited; the others return the finished dialog directly.
 */
#include "Ui/ViewModels/Modals/ModalDialogFactories.h"

#include "Domain/Entities/Record.h"
#include "Ui/ViewModels/Modals/AddPriceViewModel.h"
#include "Ui/ViewModels/Modals/AttachmentViewModel.h"
#include "Ui/ViewModels/Modals/FilesystemViewModel.h"
#include "Ui/ViewModels/Modals/StorageChoiceViewModel.h"

namespace quintavel {

namespace {

// Lists the start folder before the picker is shown, so it opens filled.
QCoro::Task<SharedModal<Option<FilesystemPick>>> MakePicker(std::shared_ptr<IFileSystem> files,
                                                            FilesystemPickRequest request,
                                                            QString start, QString title) {
  // Held by its concrete type, since InitializeAsync is not part of the modal base class; the
  // return converts it to the shared base pointer.
  std::shared_ptr<FilesystemViewModel> picker = MakeModal<FilesystemViewModel>(
      std::move(files), std::move(request), std::move(start), std::move(title));
  co_await picker->InitializeAsync();
  co_return picker;
}

}  // namespace

ModalDialogs MakeModalDialogs() {
  ModalDialogs dialogs;
  dialogs.Picker = [](std::shared_ptr<IFileSystem> files, FilesystemPickRequest request,
                      QString start, QString title) {
    // This lambda is no coroutine itself: it moves its arguments into MakePicker's by-value
    // parameters, which live in the coroutine's frame until the picker is ready.
    return MakePicker(std::move(files), std::move(request), std::move(start), std::move(title));
  };
  dialogs.StorageChoice = [](QString app_private_path) -> SharedModal<StorageChoice> {
    return MakeModal<StorageChoiceViewModel>(std::move(app_private_path));
  };
  dialogs.PermissionRevoked = []() -> SharedModal<PermissionRevokedChoice> {
    return MakeModal<PermissionRevokedViewModel>();
  };
  dialogs.Attachments = [](const AttachmentViewModelFactory& services,
                           Record record) -> SharedModal<Unit> {
    return MakeModal<AttachmentViewModel>(std::move(record), services.Records, services.Attachments,
                                          services.Opener, services.Revealer, services.Bus,
                                          services.Editor);
  };
  dialogs.AddPrice = [](SharedTextList suggested, QString reporting,
                        PriceSaver save) -> SharedModal<Option<Price>> {
    return MakeModal<AddPriceViewModel>(std::move(suggested), std::move(reporting),
                                        std::move(save));
  };
  return dialogs;
}

}  // namespace quintavel
