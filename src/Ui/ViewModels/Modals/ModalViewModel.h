#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <memory>
#include <utility>

#include "Common/TaskCompletionSource.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// A dialog shown over the main view by the modal service. Escape (and a dialog's own Cancel
// button) calls Cancel, which ends the dialog with its default answer.
class ModalViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Dialogs are made by the modal service")

 public:
  explicit ModalViewModel(QObject* parent = nullptr) : ViewModelBase(parent) {}

  virtual void Cancel() = 0;
  Q_INVOKABLE void cancel() { Cancel(); }
};

// A dialog that answers a T. The concrete dialog completes `Completion` when the user confirms;
// Cancel completes it with T's default value (an empty option, an enumeration's first member).
// The first completion wins: a cancel after a confirm, or a second confirm, changes nothing.
template <class T>
class ModalViewModelOf : public quintavel::ModalViewModel {
 public:
  using ResultType = T;

  explicit ModalViewModelOf(QObject* parent = nullptr) : ModalViewModel(parent) {}

  const TaskCompletionSource<T>& Completion() const { return completion_; }
  bool IsCompleted() const { return completion_.IsCompleted(); }
  void Cancel() override { Complete(T{}); }

 protected:
  // Ends the dialog with `value`; false when it had already ended.
  bool Complete(T value) { return completion_.TrySetResult(std::move(value)); }

 private:
  TaskCompletionSource<T> completion_;
};

// Dialogs are deleted through the event loop: the view that shows one may still be bound to it
// for the rest of the event in which the dialog ended.
struct DeleteLater {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};
template <class T>
using ModalPtr = std::unique_ptr<ModalViewModelOf<T>, DeleteLater>;

}  // namespace quintavel
