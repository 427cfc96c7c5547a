#include "Infrastructure/Security/ChildProcess.h"

#include <qcoro/qcoroprocess.h>

#include <QObject>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <utility>

#include "Common/HelperThreads.h"
#include "Common/LaterDeleted.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Tasks.h"

namespace quintavel {

QObject& ChildProcessHost() {
  static HelperThread host(QStringLiteral("Child processes"));
  return *host.Receiver();
}

void RunAwayFromChildProcessHost(std::function<void()> work) {
  static HelperPool threads(8);
  threads.Pool().start(std::move(work));
}

// QCoro's start() waits for the started signal alone, so a program that cannot start would never
// end the wait: the start error ends this one.
QCoro::Task<bool> StartChildProcessAsync(QProcess* process) {
  TaskCompletionSource<bool> outcome;
  QObject::connect(process, &QProcess::started, process,
                   [outcome]() mutable { outcome.TrySetResult(true); });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [outcome](QProcess::ProcessError error) mutable {
                     if (error == QProcess::FailedToStart) outcome.TrySetResult(false);
                   });
  process->start();
  if (process->state() == QProcess::Running) outcome.TrySetResult(true);
  if (process->state() == QProcess::NotRunning) outcome.TrySetResult(false);
  QCoro::Task<bool> waiting = outcome.Task();
  co_return co_await std::move(waiting);
}

namespace {

void CompleteElsewhere(std::shared_ptr<detail::CompletionState<ChildProcessOutcome>> state,
                       std::optional<ChildProcessOutcome> outcome, std::exception_ptr failure) {
  RunAwayFromChildProcessHost(
      [state = std::move(state), outcome = std::move(outcome), failure]() mutable {
        if (failure) {
          state->Complete(failure);
        } else {
          state->Complete(std::move(*outcome));
        }
      });
}

QCoro::Task<ChildProcessOutcome> RunToEnd(ChildProcessStart start) {
  // Released at the next turn: the coroutine ends inside one of the process's own signals.
  LaterDeleted<QProcess> process(new QProcess());
  process->setProgram(start.Program);
  process->setArguments(start.Arguments);
  process->setStandardErrorFile(QProcess::nullDevice());
  if (!start.ReadOutput) process->setStandardOutputFile(QProcess::nullDevice());
  if (!start.StandardInput) process->setStandardInputFile(QProcess::nullDevice());
  const bool started = co_await StartChildProcessAsync(process.get());
  if (!started) {
    throw ChildProcessException(
        QStringLiteral("Could not start %1: %2").arg(start.Program, process->errorString()));
  }
  if (start.StandardInput) {
    if (process->write(*start.StandardInput) != start.StandardInput->size()) {
      const QString message = process->errorString();
      process->kill();
      co_await qCoro(process.get()).waitForFinished(-1);
      throw ChildProcessException(
          QStringLiteral("Could not write to %1: %2").arg(start.Program, message));
    }
    process->closeWriteChannel();
  }
  co_await qCoro(process.get()).waitForFinished(-1);
  if (process->state() != QProcess::NotRunning || process->error() == QProcess::ReadError ||
      process->error() == QProcess::WriteError) {
    const QString message = process->errorString();
    process->kill();
    co_await qCoro(process.get()).waitForFinished(-1);
    throw ChildProcessException(QStringLiteral("Could not run %1: %2").arg(start.Program, message));
  }
  ChildProcessOutcome outcome;
  outcome.ExitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  if (start.ReadOutput) outcome.Output = process->readAllStandardOutput();
  co_return outcome;
}

QCoro::Task<> RunOnHost(std::shared_ptr<detail::CompletionState<ChildProcessOutcome>> state,
                        ChildProcessStart start) {
  try {
    ChildProcessOutcome outcome = co_await RunToEnd(std::move(start));
    CompleteElsewhere(std::move(state), std::move(outcome), nullptr);
  } catch (...) {
    CompleteElsewhere(std::move(state), std::nullopt, std::current_exception());
  }
}

}  // namespace

QCoro::Task<ChildProcessOutcome> RunChildProcessAsync(ChildProcessStart start,
                                                      CancellationToken cancel) {
  cancel.ThrowIfCancellationRequested();
  // Awaited directly (not through a task) so that a caller on a thread without a context is
  // resumed safely by whichever thread completes the wait.
  auto state = std::make_shared<detail::CompletionState<ChildProcessOutcome>>();
  auto registration =
      cancel.Register([state] { state->Complete(std::make_exception_ptr(OperationCancelled())); });
  QMetaObject::invokeMethod(
      &ChildProcessHost(),
      [state, start = std::move(start)]() mutable {
        FireAndForget(RunOnHost(state, std::move(start)));
      },
      Qt::QueuedConnection);
  co_return co_await detail::CompletionAwaiter<ChildProcessOutcome>(state);
}

}  // namespace quintavel
