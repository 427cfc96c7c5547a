/*
 * Connects the buttons of the two storage dialogs to their answers: each command runs a method
 * that completes its dialog.
 */
#include "Ui/ViewModels/Modals/StorageChoiceViewModel.h"

namespace quintavel {

StorageChoiceViewModel::StorageChoiceViewModel(QString app_private_path, QObject* parent)
    : ModalViewModelOf<StorageChoice>(parent), app_private_path_(std::move(app_private_path)) {}

Command* StorageChoiceViewModel::AllowCommand() {
  // The lambda holds a bare pointer to the dialog, so the command must not run once the dialog is
  // gone.
  return EnsureCommand(allow_command_, [this] { Allow(); });
}

Command* StorageChoiceViewModel::DenyCommand() {
  return EnsureCommand(deny_command_, [this] { Deny(); });
}

Command* PermissionRevokedViewModel::ReGrantCommand() {
  return EnsureCommand(re_grant_command_, [this] { ReGrant(); });
}

Command* PermissionRevokedViewModel::SwitchCommand() {
  return EnsureCommand(switch_command_, [this] { Switch(); });
}

}  // namespace quintavel
