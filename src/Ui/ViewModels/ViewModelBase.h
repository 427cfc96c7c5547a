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

// What a wait through WhileAlive throws when its view model was destroyed meanwhile. A
// cancellation, and told apart from one the work itself raised (a sync the user cancelled), so a
// catch block can let it pass without keeping a pointer of its own to test.
class ViewModelDestroyedException : public OperationCancelled {
 public:
  ViewModelDestroyedException() = default;
};

namespace detail {
// Rethrows `error` for a view model that outlived its wait. Another view model's end is, to one
// that lives on, only a cancellation of what it awaited: ViewModelDestroyedException always
// speaks of the view model whose wait threw it.
[[noreturn]] inline void RethrowToLiveOwner(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ViewModelDestroyedException&) {
    throw OperationCancelled();
  }
}

// Awaits `task`, then throws ViewModelDestroyedException instead of handing back its outcome when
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
    if (!owner) throw ViewModelDestroyedException();
    if (error) RethrowToLiveOwner(error);
  } else {
    std::optional<T> value;
    try {
      value.emplace(co_await std::move(task));
    } catch (...) {
      error = std::current_exception();
    }
    if (!owner) throw ViewModelDestroyedException();
    if (error) RethrowToLiveOwner(error);
    co_return std::move(*value);
  }
}
}  // namespace detail

// What WhileAliveKeepingAnswer hands back: the task's value, and whether its view model was still
// there when the wait ended.
template <class T>
struct KeptAnswer {
  T Value;
  bool Alive;
};

namespace detail {
template <class T>
QCoro::Task<KeptAnswer<T>> AwaitKeepingAnswer(QPointer<QObject> owner, QCoro::Task<T> task) {
  std::exception_ptr error;
  std::optional<T> value;
  try {
    value.emplace(co_await std::move(task));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (!owner) throw ViewModelDestroyedException();
    RethrowToLiveOwner(error);
  }
  KeptAnswer<T> answer{std::move(*value), !owner.isNull()};
  co_return answer;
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
// that ends after the destruction throws ViewModelDestroyedException (an
// OperationCancelled) into the coroutine instead of resuming it on a dangling `this`.
// Catch blocks in member coroutines must let that exception pass (or not touch members): a block
// that handles a cancellation of the work itself catches ViewModelDestroyedException first and
// rethrows it. WhileAliveKeepingAnswer is for the rare wait whose answer must outlive the view
// model. StartAsync runs a member coroutine nobody awaits and drops such a cancellation quietly.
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

  // For the catch (...) block of a screen's work, which lets a cancellation pass and says any
  // other failure in ErrorMessage: rethrows a cancellation (the user's, or this view model's end,
  // before the block touches a member), else answers `prefix` followed by the failure's message.
  //
  //   } catch (...) {
  //     SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to load: ")));
  //   }
  //
  // Only inside a catch block.
  static QString CaughtFailureMessage(const QString& prefix = {});

 signals:
  void PropertyChanging(const QString& name);
  void PropertyChanged(const QString& name);

 protected:
  // See the class comment: awaits `task` and throws ViewModelDestroyedException when this view
  // model was destroyed meanwhile.
  template <class T>
  QCoro::Task<T> WhileAlive(QCoro::Task<T> task) {
    return detail::AwaitWhileAlive<T>(QPointer<QObject>(this), std::move(task));
  }

  // For the rare wait whose answer the caller needs even when this view model is destroyed
  // meanwhile (a row replaced by the reload that its own save starts): awaits `task` and hands back
  // its value with Alive false instead of throwing. The coroutine then returns the value and
  // touches no member. A failure ends the wait as in WhileAlive.
  template <class T>
  QCoro::Task<KeptAnswer<T>> WhileAliveKeepingAnswer(QCoro::Task<T> task) {
    return detail::AwaitKeepingAnswer<T>(QPointer<QObject>(this), std::move(task));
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
