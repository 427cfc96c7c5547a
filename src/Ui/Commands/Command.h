#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariant>
#include <functional>
#include <type_traits>
#include <utility>

namespace quintavel {

// A synchronous command that a view binds to a button or a key: `Execute` runs the action when
// `CanExecute` allows it. The view model says when its enabling condition may have changed with
// `NotifyCanExecuteChanged`. An exception that escapes the action goes to the unhandled UI
// exception handler (it never unwinds through QML). Also the base of AsyncCommand, so a control
// can take either as `property Command command`.
//
// QML: `enabled: vm.saveCommand.canExecute; onClicked: vm.saveCommand.execute()`.
class Command : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Commands are made by their view models")
  Q_PROPERTY(bool canExecute READ CanExecute NOTIFY canExecuteChanged FINAL)
  Q_PROPERTY(bool isRunning READ IsRunning NOTIFY isRunningChanged FINAL)

 public:
  using Action = std::function<void(const QVariant&)>;
  using Predicate = std::function<bool(const QVariant&)>;

  // `can_execute` absent: always executable.
  explicit Command(Action execute, Predicate can_execute = {}, QObject* parent = nullptr);

  // Builds a command from a callable taking nothing or the parameter (`const QVariant&`), and an
  // optional enabling condition of the same two shapes.
  template <class F>
  static Command* Create(QObject* parent, F execute) {
    return new Command(MakeAction(std::move(execute)), {}, parent);
  }
  template <class F, class P>
  static Command* Create(QObject* parent, F execute, P can_execute) {
    return new Command(MakeAction(std::move(execute)), MakePredicate(std::move(can_execute)),
                       parent);
  }

  virtual bool CanExecute(const QVariant& parameter = QVariant()) const;
  // Runs the action when CanExecute(parameter) holds; otherwise does nothing.
  virtual void Execute(const QVariant& parameter = QVariant());
  // True while an asynchronous execution runs; a synchronous command is never seen running.
  virtual bool IsRunning() const { return false; }

  // Re-evaluates bindings to `canExecute`.
  void NotifyCanExecuteChanged() { emit canExecuteChanged(); }

  // The QML spelling of Execute.
  Q_INVOKABLE void execute(const QVariant& parameter = QVariant()) { Execute(parameter); }

  template <class F>
  static Action MakeAction(F execute) {
    if constexpr (std::is_invocable_v<F&, const QVariant&>) {
      return Action(std::move(execute));
    } else {
      static_assert(std::is_invocable_v<F&>, "a command runs f() or f(const QVariant&)");
      return [execute = std::move(execute)](const QVariant&) mutable { execute(); };
    }
  }
  template <class P>
  static Predicate MakePredicate(P can_execute) {
    if constexpr (std::is_same_v<P, Predicate>) {
      return can_execute;
    } else if constexpr (std::is_invocable_r_v<bool, const P&, const QVariant&>) {
      return Predicate(std::move(can_execute));
    } else {
      static_assert(std::is_invocable_r_v<bool, const P&>,
                    "a command's condition is bool f() or bool f(const QVariant&)");
      return [can_execute = std::move(can_execute)](const QVariant&) { return can_execute(); };
    }
  }

 signals:
  void canExecuteChanged();
  void isRunningChanged();

 protected:
  // The enabling condition alone (true when none was given).
  bool ConditionHolds(const QVariant& parameter) const;

 private:
  Action execute_;
  Predicate can_execute_;
};

}  // namespace quintavel
