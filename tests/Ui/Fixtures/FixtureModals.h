#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "Common/UserChoices.h"
#include "Ui/ViewModels/Modals/ModalViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel::testing {

// A dialog that the test answers, fails or leaves open.
template <class T>
class TestModal : public ModalViewModelOf<T> {
 public:
  void Answer(T value) { this->Complete(std::move(value)); }
  // Ends the wait for the answer with an exception.
  void Break(std::exception_ptr error) {
    TaskCompletionSource<T> completion = this->Completion();
    completion.TrySetException(std::move(error));
  }
};

// A dialog with a title, for the views.
class TitledModal : public ModalViewModelOf<StorageChoice> {
  Q_OBJECT
  Q_PROPERTY(QString title READ Title CONSTANT FINAL)

 public:
  explicit TitledModal(QString title) : title_(std::move(title)) {}
  QString Title() const { return title_; }
  void Answer(StorageChoice choice) { Complete(choice); }

 private:
  QString title_;
};

// A screen, a screen derived from it, and an object that is no view model.
class FixtureScreenViewModel : public ViewModelBase {
  Q_OBJECT
  Q_PROPERTY(QString title READ Title CONSTANT FINAL)

 public:
  QString Title() const { return QStringLiteral("Groceries"); }
};

class DerivedScreenViewModel : public FixtureScreenViewModel {
  Q_OBJECT
};

}  // namespace quintavel::testing
