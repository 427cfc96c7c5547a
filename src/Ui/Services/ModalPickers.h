#pragma once

#include <memory>

#include "Application/Contracts/IDialogService.h"
#include "Common/Bus/IBus.h"

namespace quintavel {

class ModalService;

// The folder picker of the dialog service as the in-application picker over the main view: it
// sends PickFolderCommand on the bus (the modal service shows the picker) and answers the chosen
// folder, or nothing when the user cancels. While the modal service has no picker dialog the
// `fallback` picker (the system's) is asked instead.
IDialogService::FolderPicker ModalFolderPicker(std::shared_ptr<IBus> bus,
                                               std::weak_ptr<ModalService> modals,
                                               IDialogService::FolderPicker fallback);

}  // namespace quintavel
