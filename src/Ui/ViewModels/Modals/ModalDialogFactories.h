#pragma once

#include "Ui/Services/ModalService.h"

namespace quintavel {

// The application's dialogs for the modal service: the in-application picker, the storage
// questions, the attachments dialog and the add-price dialog.
ModalDialogs MakeModalDialogs();

}  // namespace quintavel
