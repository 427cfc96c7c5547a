#include "Common/CapturedProcess.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <utility>

#include "Common/TaskCompletionSource.h"

namespace quintavel {

namespace {

struct RunState {
  QPointer<QProcess> process;
  qint64 group = 0;
  CapturedProcessOutput output;
  TaskCompletionSource<CapturedProcessOutput> done;
  std::chrono::milliseconds grace{};

  // On the main thread.
  void Stop() {
    if (!process || process->state() == QProcess::NotRunning || group <= 0) return;
    const auto target = static_cast<pid_t>(-group);
    ::kill(target, SIGTERM);
    // The group is killed after the grace even when its leader has gone, so that a child that
    // ignores the terminate signal does not outlive the run.
    QTimer::singleShot(grace, QCoreApplication::instance(), [target] { ::kill(target, SIGKILL); });
  }
};

}  // namespace

QCoro::Task<CapturedProcessOutput> RunCapturedProcessAsync(QString program, QStringList arguments,
                                                           CancellationToken cancel,
                                                           std::chrono::milliseconds stop_grace) {
  cancel.ThrowIfCancellationRequested();
  auto state = std::make_shared<RunState>();
  state->grace = stop_grace;
  // Deletes itself once the program has ended, also after a cancelled wait.
  auto* process = new QProcess();
  state->process = process;
  process->setProgram(program);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setChildProcessModifier([] { ::setsid(); });
  QObject::connect(process, &QProcess::readyReadStandardOutput, process, [state] {
    if (state->process) state->output.StandardOutput += state->process->readAllStandardOutput();
  });
  QObject::connect(process, &QProcess::readyReadStandardError, process, [state] {
    if (state->process) state->output.StandardError += state->process->readAllStandardError();
  });
  QObject::connect(process, &QProcess::finished, process,
                   [state](int exit_code, QProcess::ExitStatus status) {
                     QProcess* ended = state->process;
                     if (ended) {
                       state->output.StandardOutput += ended->readAllStandardOutput();
                       state->output.StandardError += ended->readAllStandardError();
                       ended->deleteLater();
                     }
                     state->output.ExitCode = status == QProcess::NormalExit ? exit_code : -1;
                     state->done.TrySetResult(state->output);
                   });
  QObject::connect(
      process, &QProcess::errorOccurred, process, [state](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        const QString reason =
            state->process ? state->process->errorString() : QStringLiteral("unknown reason");
        if (state->process) state->process->deleteLater();
        state->done.TrySetException(std::make_exception_ptr(ProcessStartException(reason)));
      });
  process->start();
  if (process->state() != QProcess::NotRunning) state->group = process->processId();

  // The cancel may come from any thread; the process is touched on the main thread only.
  CancellationTokenRegistration registration = cancel.Register([state] {
    // A local copy: ending the wait may end this registration, and this callback with it.
    std::shared_ptr<RunState> keep = state;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [keep] { keep->Stop(); }, Qt::QueuedConnection);
    keep->done.TrySetCancelled();
  });
  QCoro::Task<CapturedProcessOutput> finished = state->done.Task();
  CapturedProcessOutput output = co_await std::move(finished);
  co_return output;
}

}  // namespace quintavel
