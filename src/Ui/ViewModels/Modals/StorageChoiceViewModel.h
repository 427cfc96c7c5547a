#pragma once

#include <QString>

#include "Common/UserChoices.h"
#include "Ui/ViewModels/Modals/ModalViewModel.h"

namespace quintavel {

// Asks where the user's data lives: a shared folder (which needs a permission) or the
// application's private folder. Escape answers Deny: a question about granting access is never
// answered "yes" by dismissing it.
class StorageChoiceViewModel final : public ModalViewModelOf<StorageChoice> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Dialogs are made by the modal service")
  Q_PROPERTY(QString appPrivatePath READ AppPrivatePath CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* allowCommand READ AllowCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* denyCommand READ DenyCommand CONSTANT FINAL)

 public:
  explicit StorageChoiceViewModel(QString app_private_path, QObject* parent = nullptr);

  const QString& AppPrivatePath() const { return app_private_path_; }
  Command* AllowCommand();
  Command* DenyCommand();

  void Allow() { Complete(StorageChoice::Allow); }
  void Deny() { Complete(StorageChoice::Deny); }
  void Cancel() override { Deny(); }

 private:
  QString app_private_path_;
  Command* allow_command_ = nullptr;
  Command* deny_command_ = nullptr;
};

// Tells the user that access to the shared folder is gone: ask for it again, or move to the
// private folder.
class PermissionRevokedViewModel : public ModalViewModelOf<PermissionRevokedChoice> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Dialogs are made by the modal service")
  Q_PROPERTY(quintavel::Command* reGrantCommand READ ReGrantCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* switchCommand READ SwitchCommand CONSTANT FINAL)

 public:
  explicit PermissionRevokedViewModel(QObject* parent = nullptr)
      : ModalViewModelOf<PermissionRevokedChoice>(parent) {}

  Command* ReGrantCommand();
  Command* SwitchCommand();

  void ReGrant() { Complete(PermissionRevokedChoice::ReGrant); }
  void Switch() { Complete(PermissionRevokedChoice::SwitchToPrivate); }

 private:
  Command* re_grant_command_ = nullptr;
  Command* switch_command_ = nullptr;
};

}  // namespace quintavel
