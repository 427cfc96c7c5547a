#pragma once

#include <QtQml/qqmlregistration.h>

#include "Ui/ViewModels/Modals/ModalViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// What views see of the modal stack: the top dialog and whether any is open. The main view
// shows `current` over the shell while `hasModals` holds.
class IModalService : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The modal service is made by the composition root")
  Q_PROPERTY(quintavel::ModalViewModel* current READ Current NOTIFY currentChanged FINAL)
  Q_PROPERTY(bool hasModals READ HasModals NOTIFY hasModalsChanged FINAL)

 public:
  using ViewModelBase::ViewModelBase;

  virtual ModalViewModel* Current() const = 0;
  virtual bool HasModals() const = 0;

 signals:
  void currentChanged();
  void hasModalsChanged();
};

}  // namespace quintavel
