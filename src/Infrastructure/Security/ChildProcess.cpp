#include "Infrastructure/Security/ChildProcess.h"

#include <QProcess>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <utility>

#include "Common/TaskCompletionSource.h"

namespace quintavel {

namespace {

// Children may run for long (a tool waiting for its user); each blocks one thread of this pool
// while it runs, so the pool is separate from the one that runs computations.
QThreadPool& ChildProcessThreads() {
  static QThreadPool* pool = [] {
    auto* threads = new QThreadPool();
    threads->setMaxThreadCount(64);
    return threads;
  }();
  return *pool;
}

ChildProcessOutcome RunToEnd(const ChildProcessStart& start) {
  QProcess process;
  process.setProgram(start.Program);
  process.setArguments(start.Arguments);
  process.setStandardErrorFile(QProcess::nullDevice());
  if (!start.ReadOutput) process.setStandardOutputFile(QProcess::nullDevice());
  if (!start.StandardInput) process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(-1)) {
    throw ChildProcessException(
        QStringLiteral("Could not start %1: %2").arg(start.Program, process.errorString()));
  }
  if (start.StandardInput) {
    if (process.write(*start.StandardInput) != start.StandardInput->size()) {
      throw ChildProcessException(
          QStringLiteral("Could not write to %1: %2").arg(start.Program, process.errorString()));
    }
    process.closeWriteChannel();
  }
  process.waitForFinished(-1);
  if (process.state() != QProcess::NotRunning || process.error() == QProcess::ReadError ||
      process.error() == QProcess::WriteError) {
    const QString message = process.errorString();
    process.kill();
    process.waitForFinished(-1);
    throw ChildProcessException(QStringLiteral("Could not run %1: %2").arg(start.Program, message));
  }
  ChildProcessOutcome outcome;
  outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  if (start.ReadOutput) outcome.Output = process.readAllStandardOutput();
  return outcome;
}

}  // namespace

QCoro::Task<ChildProcessOutcome> RunChildProcessAsync(ChildProcessStart start,
                                                      CancellationToken cancel) {
  cancel.ThrowIfCancellationRequested();
  // Awaited directly (not through a task) so that a caller on a thread without a context is
  // resumed safely by whichever thread completes the wait.
  auto state = std::make_shared<detail::CompletionState<ChildProcessOutcome>>();
  auto registration = cancel.Register(
      [state] { state->Complete(std::make_exception_ptr(OperationCancelledException())); });
  ChildProcessThreads().start([state, start = std::move(start)] {
    try {
      state->Complete(RunToEnd(start));
    } catch (...) {
      state->Complete(std::current_exception());
    }
  });
  co_return co_await detail::CompletionAwaiter<ChildProcessOutcome>(state);
}

}  // namespace quintavel
