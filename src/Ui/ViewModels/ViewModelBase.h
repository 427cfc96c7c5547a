#pragma once

#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"
#include "Ui/Commands/AsyncCommand.h"
#include "Ui/Commands/Command.h"

namespace quintavel {

namespace detail {
// Awaits `task`, then throws OperationCancelledException instead of handing back its outcome when
// `owner` was destroyed meanwhile. A free coroutine: its frame holds no pointer into the owner.
template <class T>
QCoro::Task<T> AwaitWhileAlive(QPointer<QObject> owner, QCoro::Task<T> task) {
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    try {
      co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
    if (!owner) throw OperationCancelledException();
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> value;
    try {
      value.emplace(co_await std::move(task));
    } catch (...) {
      error = std::current_exception();
    }
    if (!owner) throw OperationCancelledException();
    if (error) std::rethrow_exception(error);
    co_return std::move(*value);
  }
}
}  // namespace detail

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
//
// A view model may be destroyed while one of its member coroutines waits. Every wait of a member
// coroutine goes through WhileAlive, and the token it passes on is LifetimeToken():
//
//   QCoro::Task<> LoadAsync() {
//     auto records = co_await WhileAlive(repo_->GetAllAsync(LifetimeToken()));
//     SetRecords(std::move(records));   // runs only while the view model exists
//   }
//
// The destructor cancels LifetimeToken(), so work that honours the token stops early, and a wait
// that ends after the destruction throws OperationCancelledException into the coroutine instead
// of resuming it on a dangling `this`. Catch blocks in member coroutines must let that exception
// pass (or not touch members). StartAsync runs a member coroutine nobody awaits and drops such a
// cancellation quietly.
class ViewModelBase : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("View models are made by the composition root")

 public:
  explicit ViewModelBase(QObject* parent = nullptr);
  // Cancels LifetimeToken().
  ~ViewModelBase() override;

  // Announces that `name` changed: PropertyChanged(name), then the property's notify signal. A
  // name that matches no Q_PROPERTY (neither "errorMessage" nor "ErrorMessage") is announced by
  // name alone and logs a warning: a misspelt name would otherwise leave the view stale.
  void OnPropertyChanged(const QString& name);
  void OnPropertyChanging(const QString& name);

  // Cancelled when the view model is destroyed.
  CancellationToken LifetimeToken() const { return lifetime_.Token(); }

  // Starts a member coroutine without awaiting it. A cancellation that ends it is dropped; any
  // other exception goes to the unhandled UI exception handler (the shell's error strip).
  static void StartAsync(QCoro::Task<> task);

 signals:
  void PropertyChanging(const QString& name);
  void PropertyChanged(const QString& name);

 protected:
  // See the class comment: awaits `task` and throws OperationCancelledException when this view
  // model was destroyed meanwhile.
  template <class T>
  QCoro::Task<T> WhileAlive(QCoro::Task<T> task) {
    return detail::AwaitWhileAlive<T>(QPointer<QObject>(this), std::move(task));
  }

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

 private:
  CancellationTokenSource lifetime_;
};

}  // namespace quintavel
