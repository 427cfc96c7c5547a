#include "Ui/Commands/AsyncCommand.h"

#include <QPointer>
#include <exception>

#include "Common/Exceptions.h"
#include "Ui/Commands/UnhandledUiException.h"

namespace quintavel {

namespace {
// Lets a started execution run on without an awaiter; its exception goes to the UI handler. A
// cancelled run (the user's cancel, or its view model destroyed) is no failure.
QCoro::Task<> ReportFailure(QCoro::Task<> run) {
  try {
    co_await std::move(run);
  } catch (const OperationCancelled&) {
    // Cancelled: nothing failed.
  } catch (...) {
    ReportUnhandledUiException(std::current_exception());
  }
}
}  // namespace

AsyncCommand::AsyncCommand(AsyncAction execute, Predicate can_execute, QObject* parent)
    : Command(Action(), std::move(can_execute), parent), execute_(std::move(execute)) {}

bool AsyncCommand::CanExecute(const QVariant& parameter) const {
  return !running_ && ConditionHolds(parameter);
}

void AsyncCommand::Execute(const QVariant& parameter) {
  if (!CanExecute(parameter)) return;
  ReportFailure(ExecuteAsync(parameter));
}

QCoro::Task<> AsyncCommand::ExecuteAsync(QVariant parameter) {
  if (!CanExecute(parameter)) co_return;
  QPointer<AsyncCommand> self(this);
  auto source = std::make_shared<CancellationTokenSource>();
  cancel_source_ = source;
  SetRunning(true);
  std::exception_ptr error;
  try {
    QCoro::Task<> run = execute_(std::move(parameter), source->Token());
    co_await std::move(run);
  } catch (...) {
    error = std::current_exception();
  }
  // The view model (and its commands) may be gone by now.
  if (self) {
    if (cancel_source_ == source) cancel_source_.reset();
    SetRunning(false);
  }
  if (error) std::rethrow_exception(error);
}

void AsyncCommand::Cancel() {
  if (cancel_source_) cancel_source_->Cancel();
}

void AsyncCommand::SetRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  emit isRunningChanged();
  emit canExecuteChanged();
}

}  // namespace quintavel
