#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "Common/CancellationToken.h"
#include "Ui/Commands/Command.h"

namespace quintavel {

// A command over a coroutine. While one execution runs, `isRunning` is true and the command
// refuses a second start (`canExecute` is false meanwhile). `Execute` starts it without waiting
// and hands an exception that ends it to the unhandled UI exception handler; `ExecuteAsync`
// gives the run to a caller that awaits it (and sees its exception). `Cancel` cancels the token
// the running execution was given.
//
// Keep the work in a member coroutine of the view model and let the command call it
// (`[this] { return SaveAsync(); }`): a lambda coroutine's captures die with the lambda.
class AsyncCommand : public quintavel::Command {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Commands are made by their view models")

 public:
  using AsyncAction = std::function<QCoro::Task<>(QVariant, CancellationToken)>;

  explicit AsyncCommand(AsyncAction execute, Predicate can_execute = {}, QObject* parent = nullptr);

  // Builds a command from a callable returning QCoro::Task<> and taking nothing, the parameter
  // (QVariant), a CancellationToken, or both in that order; and an optional condition as for
  // Command::Create.
  template <class F>
  static AsyncCommand* Create(QObject* parent, F execute) {
    return new AsyncCommand(MakeAsyncAction(std::move(execute)), {}, parent);
  }
  template <class F, class P>
  static AsyncCommand* Create(QObject* parent, F execute, P can_execute) {
    return new AsyncCommand(MakeAsyncAction(std::move(execute)),
                            MakePredicate(std::move(can_execute)), parent);
  }

  // False while running, else the condition.
  bool CanExecute(const QVariant& parameter = QVariant()) const override;
  void Execute(const QVariant& parameter = QVariant()) override;
  bool IsRunning() const override { return running_; }

  // Runs once when CanExecute(parameter) holds, else completes at once without running.
  // The exception of the run reaches the awaiting caller.
  QCoro::Task<> ExecuteAsync(QVariant parameter = QVariant());

  // Requests cancellation of the running execution; nothing when none runs.
  Q_INVOKABLE void cancel() { Cancel(); }
  void Cancel();

  template <class F>
  static AsyncAction MakeAsyncAction(F execute) {
    if constexpr (std::is_invocable_v<F&, QVariant, CancellationToken>) {
      return AsyncAction(std::move(execute));
    } else if constexpr (std::is_invocable_v<F&, QVariant>) {
      return [execute = std::move(execute)](QVariant parameter, CancellationToken) mutable {
        return execute(std::move(parameter));
      };
    } else if constexpr (std::is_invocable_v<F&, CancellationToken>) {
      return [execute = std::move(execute)](QVariant, CancellationToken cancel) mutable {
        return execute(std::move(cancel));
      };
    } else {
      static_assert(std::is_invocable_v<F&>,
                    "an async command runs f(), f(QVariant), f(CancellationToken) or "
                    "f(QVariant, CancellationToken)");
      return
          [execute = std::move(execute)](QVariant, CancellationToken) mutable { return execute(); };
    }
  }

 private:
  void SetRunning(bool running);

  AsyncAction execute_;
  bool running_ = false;
  std::shared_ptr<CancellationTokenSource> cancel_source_;
};

}  // namespace quintavel
