#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <initializer_list>
#include <utility>

#include "Ui/Commands/AsyncCommand.h"
#include "Ui/Commands/Command.h"

namespace quintavel {

// The base of every screen's view model. Properties are Q_PROPERTYs in camelCase with a
// parameterless NOTIFY signal; C++ names them as the screen does ("ErrorMessage"). Announcing a
// change by that name emits the generic PropertyChanged(name) and the Qt notify signal of the
// property "errorMessage" (or "ErrorMessage"), so QML bindings and tests follow the same event.
//
//   void SetErrorMessage(QString message) {
//     SetProperty(error_message_, std::move(message), "ErrorMessage", {"HasError"});
//   }
//   Command* DismissErrorCommand() {
//     return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
//   }
class ViewModelBase : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("View models are made by the composition root")

 public:
  explicit ViewModelBase(QObject* parent = nullptr);

  // Announces that `name` changed: PropertyChanged(name), then the property's notify signal.
  void OnPropertyChanged(const QString& name);
  void OnPropertyChanging(const QString& name);

 signals:
  void PropertyChanging(const QString& name);
  void PropertyChanged(const QString& name);

 protected:
  // Stores `value` in `field` and announces `name` and then each of `dependents`; does nothing
  // and answers false when the value is unchanged.
  template <class T, class U>
  bool SetProperty(T& field, U&& value, const QString& name,
                   std::initializer_list<QString> dependents = {}) {
    if (field == value) return false;
    OnPropertyChanging(name);
    field = std::forward<U>(value);
    OnPropertyChanged(name);
    for (const QString& dependent : dependents) OnPropertyChanged(dependent);
    return true;
  }

  // Commands are made on first use and kept in `slot`; the view model owns them.
  template <class F>
  Command* EnsureCommand(Command*& slot, F execute) {
    if (!slot) slot = Command::Create(this, std::move(execute));
    return slot;
  }
  template <class F, class P>
  Command* EnsureCommand(Command*& slot, F execute, P can_execute) {
    if (!slot) slot = Command::Create(this, std::move(execute), std::move(can_execute));
    return slot;
  }
  template <class F>
  AsyncCommand* EnsureAsyncCommand(AsyncCommand*& slot, F execute) {
    if (!slot) slot = AsyncCommand::Create(this, std::move(execute));
    return slot;
  }
  template <class F, class P>
  AsyncCommand* EnsureAsyncCommand(AsyncCommand*& slot, F execute, P can_execute) {
    if (!slot) slot = AsyncCommand::Create(this, std::move(execute), std::move(can_execute));
    return slot;
  }
};

}  // namespace quintavel
