#include "Infrastructure/Harrowmint/ToolProcess.h"

#include <qcoro/qcoroprocess.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <utility>

#include "Common/LaterDeleted.h"
#include "Common/Tasks.h"
#include "Infrastructure/Security/ChildProcess.h"

namespace quintavel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollInterval{20};

// The groups of the tools asked to stop that have not ended yet. The kill that follows the grace
// comes from this process: should it end first, the groups are killed on the way out, so a tool
// that ignores the interrupt does not outlive the program. Never destroyed (used at exit).
struct StoppingGroups {
  std::mutex mutex;
  std::set<qint64> groups;
};

void KillStoppingGroups();

StoppingGroups& Stopping() {
  static StoppingGroups* groups = [] {
    auto* made = new StoppingGroups();
    std::atexit(KillStoppingGroups);
    return made;
  }();
  return *groups;
}

void KillStoppingGroups() {
  StoppingGroups& stopping = Stopping();
  std::lock_guard lock(stopping.mutex);
  for (const qint64 group : stopping.groups) ::kill(static_cast<pid_t>(-group), SIGKILL);
}

}  // namespace

ToolProcess::ToolProcess(LineHandler on_line, ExitHandler on_exit)
    : on_line_(on_line ? std::make_shared<LineHandler>(std::move(on_line)) : nullptr),
      on_exit_(on_exit ? std::make_shared<ExitHandler>(std::move(on_exit)) : nullptr) {}

std::shared_ptr<ToolProcess> ToolProcess::Start(ToolProcessStart start, LineHandler on_line,
                                                ExitHandler on_exit) {
  std::shared_ptr<ToolProcess> process(new ToolProcess(std::move(on_line), std::move(on_exit)));
  QObject& host = ChildProcessHost();
  if (QThread::currentThread() == host.thread()) {
    // A handler on the host starts a tool: the host runs the start, so it is not waited for
    // here. A program that cannot start ends at once, with exit code -1 and the reason as its
    // one error line.
    std::weak_ptr<ToolProcess> weak = process;
    auto reported = [weak](std::optional<QString> failure) {
      const std::shared_ptr<ToolProcess> failed = weak.lock();
      if (!failure || !failed) return;
      failed->Deliver(ToolStream::Error, failure->toUtf8());
      RunAwayFromChildProcessHost([failed] { failed->Finish(-1); });
    };
    FireAndForget(RunAsync(process, std::move(start), std::move(reported)));
    return process;
  }
  auto started = std::make_shared<std::promise<std::optional<QString>>>();
  std::future<std::optional<QString>> outcome = started->get_future();
  auto run = [process, start = std::move(start), started]() mutable {
    FireAndForget(RunAsync(process, std::move(start), [started](std::optional<QString> failure) {
      started->set_value(std::move(failure));
    }));
  };
  QMetaObject::invokeMethod(&host, std::move(run), Qt::QueuedConnection);
  // Only as long as the program takes to be executed; the host thread does not wait for it.
  if (std::optional<QString> failure = outcome.get()) {
    throw ChildProcessException(*failure);
  }
  return process;
}

QCoro::Task<> ToolProcess::RunAsync(std::shared_ptr<ToolProcess> self, ToolProcessStart start,
                                    std::function<void(std::optional<QString>)> started) {
  // Released at the next turn: the run resumes inside one of the process's own signals.
  LaterDeleted<QProcess> process(new QProcess());
  process->setProgram(start.Program);
  process->setArguments(start.Arguments);
  if (!start.WorkingDirectory.isEmpty()) process->setWorkingDirectory(start.WorkingDirectory);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : start.Environment) environment.insert(name, value);
  process->setProcessEnvironment(environment);
  process->setInputChannelMode(QProcess::ForwardedInputChannel);
  // A session of its own: the process leads a new group that its children join, so one signal
  // to the group reaches the whole tree.
  const bool private_files = start.PrivateFiles;
  process->setChildProcessModifier([private_files] {
    ::setsid();
    if (private_files) ::umask(077);
  });
  QProcess* raw = process.get();
  ToolProcess* tool = self.get();
  // The stream handlers go with the run, before the process object does.
  QObject run_handlers;
  QObject::connect(raw, &QProcess::readyReadStandardOutput, &run_handlers,
                   [tool, raw] { tool->Feed(ToolStream::Output, raw->readAllStandardOutput()); });
  QObject::connect(raw, &QProcess::readyReadStandardError, &run_handlers,
                   [tool, raw] { tool->Feed(ToolStream::Error, raw->readAllStandardError()); });

  const bool running = co_await StartChildProcessAsync(raw);
  if (!running) {
    started(QStringLiteral("Could not start %1: %2").arg(start.Program, process->errorString()));
    co_return;
  }
  self->started_at_ = Clock::now();
  self->time_limit_ = start.TimeLimit;
  {
    std::lock_guard lock(self->mutex_);
    self->pid_ = process->processId();
  }
  started(std::nullopt);

  QTimer poll;
  poll.setInterval(kPollInterval);
  QObject::connect(&poll, &QTimer::timeout, &poll, [tool] { tool->CheckDeadlines(); });
  poll.start();
  co_await qCoro(raw).waitForFinished(-1);
  poll.stop();

  self->Feed(ToolStream::Output, process->readAllStandardOutput());
  self->Feed(ToolStream::Error, process->readAllStandardError());
  self->Flush(ToolStream::Output);
  self->Flush(ToolStream::Error);
  const int exit_code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  // The exit handler and the waiters may block or start the next tool: not on the host.
  RunAwayFromChildProcessHost([self, exit_code] { self->Finish(exit_code); });
}

void ToolProcess::Feed(ToolStream stream, const QByteArray& bytes) {
  LineState& state = stream == ToolStream::Output ? output_ : error_;
  for (const char byte : bytes) {
    if (state.after_carriage_return) {
      state.after_carriage_return = false;
      if (byte == '\n') continue;
    }
    if (byte == '\n' || byte == '\r') {
      Deliver(stream, state.partial);
      state.partial.clear();
      state.after_carriage_return = byte == '\r';
    } else {
      state.partial.append(byte);
    }
  }
}

void ToolProcess::Flush(ToolStream stream) {
  LineState& state = stream == ToolStream::Output ? output_ : error_;
  if (!state.partial.isEmpty()) Deliver(stream, state.partial);
  state.partial.clear();
}

void ToolProcess::Deliver(ToolStream stream, const QByteArray& line) {
  std::lock_guard lock(handler_mutex_);
  // A copy: the handler may detach itself while it runs.
  if (const std::shared_ptr<LineHandler> handler = on_line_)
    (*handler)(stream, QString::fromUtf8(line));
}

void ToolProcess::SignalGroup(int signal_number) {
  if (pid_ > 0) ::kill(static_cast<pid_t>(-pid_), signal_number);
}

void ToolProcess::CheckDeadlines() {
  std::lock_guard lock(mutex_);
  if (exited_) return;
  const Clock::time_point now = Clock::now();
  if (time_limit_ && !timed_out_ && now - started_at_ >= *time_limit_) {
    timed_out_ = true;
    stop_requested_ = true;
    SignalGroup(SIGKILL);
    return;
  }
  if (stop_requested_ && now >= kill_at_) SignalGroup(SIGKILL);
}

void ToolProcess::Finish(int exit_code) {
  std::vector<std::shared_ptr<detail::CompletionState<int>>> waiters;
  {
    std::lock_guard lock(mutex_);
    // What the process started may outlive it; a stopped tree goes as a whole.
    if (stop_requested_) {
      SignalGroup(SIGKILL);
      StoppingGroups& stopping = Stopping();
      std::lock_guard groups_lock(stopping.mutex);
      stopping.groups.erase(pid_);
    }
    exited_ = true;
    exit_code_ = exit_code;
    waiters.swap(waiters_);
  }
  exited_condition_.notify_all();
  {
    std::lock_guard lock(handler_mutex_);
    if (const std::shared_ptr<ExitHandler> handler = on_exit_) (*handler)(exit_code);
  }
  for (const auto& waiter : waiters) waiter->Complete(exit_code);
}

bool ToolProcess::HasExited() const {
  std::lock_guard lock(mutex_);
  return exited_;
}

bool ToolProcess::TimedOut() const {
  std::lock_guard lock(mutex_);
  return timed_out_;
}

int ToolProcess::ExitCode() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

QCoro::Task<int> ToolProcess::WaitForExitAsync(CancellationToken cancel) {
  cancel.ThrowIfCancellationRequested();
  auto waiter = std::make_shared<detail::CompletionState<int>>();
  {
    std::lock_guard lock(mutex_);
    if (exited_) co_return exit_code_;
    waiters_.push_back(waiter);
  }
  auto registration = cancel.Register(
      [waiter] { waiter->Complete(std::make_exception_ptr(OperationCancelled())); });
  co_return co_await detail::CompletionAwaiter<int>(waiter);
}

bool ToolProcess::WaitForExit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return exited_condition_.wait_for(lock, timeout, [this] { return exited_; });
}

void ToolProcess::RequestStop(std::chrono::milliseconds grace) {
  std::lock_guard lock(mutex_);
  if (exited_ || stop_requested_) return;
  stop_requested_ = true;
  kill_at_ = Clock::now() + grace;
  if (pid_ > 0) {
    StoppingGroups& stopping = Stopping();
    std::lock_guard groups_lock(stopping.mutex);
    stopping.groups.insert(pid_);
  }
  SignalGroup(SIGINT);
}

bool ToolProcess::Stop(std::chrono::milliseconds grace) {
  RequestStop(grace);
  return WaitForExit(grace + std::chrono::seconds(1));
}

void ToolProcess::DetachHandlers() {
  std::lock_guard lock(handler_mutex_);
  on_line_ = nullptr;
  on_exit_ = nullptr;
}

}  // namespace quintavel
