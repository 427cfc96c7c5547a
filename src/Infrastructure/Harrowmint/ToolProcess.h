#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/TaskCompletionSource.h"

namespace quintavel {

struct ToolProcessStart {
  QString Program{};
  // Each passed as one argument; no shell is involved.
  QStringList Arguments{};
  // Empty: this process's working folder.
  QString WorkingDirectory{};
  // Added to this process's environment, replacing a variable of the same name.
  QList<QPair<QString, QString>> Environment{};
  // When set, the process tree is killed once the process has run this long (TimedOut()).
  std::optional<std::chrono::milliseconds> TimeLimit{};
  // What the tool creates is for this user only (files 0600, folders 0700).
  bool PrivateFiles = false;
};

enum class ToolStream { Output, Error };

// One run of the companion tool as a child process in a process group of its own, so that
// stopping it reaches everything it started (a browser, helper processes).
//
// Its output and error streams are read as they come and cut into lines at a line feed, a
// carriage return or the pair of both (a last line without an ending counts too); each line goes
// to the line handler on the thread that hosts every child process (ChildProcessHost), so a line
// handler must not block. The exit is reported only after both streams have been read to the end,
// so no line arrives after a wait for the exit has ended. Any thread may wait for, stop or release
// the process.
class ToolProcess {
 public:
  using LineHandler = std::function<void(ToolStream stream, const QString& line)>;
  // Called with the exit code after the last line, on a pool thread (not the host).
  using ExitHandler = std::function<void(int exit_code)>;

  // Starts the program. Throws ChildProcessException, with the reason, when it cannot start;
  // called on the host thread (from a line handler) it returns at once, and a program that
  // cannot start exits with -1 and the reason as its one error line.
  static std::shared_ptr<ToolProcess> Start(ToolProcessStart start, LineHandler on_line,
                                            ExitHandler on_exit = {});

  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  qint64 ProcessId() const { return pid_; }
  bool HasExited() const;
  // The time limit ran out and the tree was killed.
  bool TimedOut() const;
  // After the exit: the exit code, -1 when the process was ended by a signal.
  int ExitCode() const;

  // Completes with the exit code. Cancelling ends the wait with OperationCancelled and
  // leaves the process alone.
  QCoro::Task<int> WaitForExitAsync(CancellationToken cancel = {});
  // Blocks up to `timeout`; answers whether the process has exited.
  bool WaitForExit(std::chrono::milliseconds timeout);

  // Sends the interrupt signal to the process group at once and kills the group when the process
  // has not exited after `grace`; returns without waiting.
  void RequestStop(std::chrono::milliseconds grace);
  // RequestStop, then blocks until the process has exited (at most `grace` and a second more).
  bool Stop(std::chrono::milliseconds grace);

  // No line or exit handler is called once this returns.
  void DetachHandlers();

 private:
  struct Waiter;
  ToolProcess(LineHandler on_line, ExitHandler on_exit);
  // Runs on the host thread; `started` is called once the program runs or failed to start.
  static QCoro::Task<> RunAsync(std::shared_ptr<ToolProcess> self, ToolProcessStart start,
                                std::function<void(std::optional<QString>)> started);
  void Feed(ToolStream stream, const QByteArray& bytes);
  void Flush(ToolStream stream);
  void Deliver(ToolStream stream, const QByteArray& line);
  void CheckDeadlines();
  void SignalGroup(int signal_number);
  void Finish(int exit_code);

  struct LineState {
    QByteArray partial;
    bool after_carriage_return = false;
  };

  qint64 pid_ = 0;
  LineState output_;
  LineState error_;
  std::chrono::steady_clock::time_point started_at_{};
  std::optional<std::chrono::milliseconds> time_limit_{};

  // Recursive: a handler may detach the handlers (a waiter resumed on this thread does).
  std::recursive_mutex handler_mutex_;
  std::shared_ptr<LineHandler> on_line_;
  std::shared_ptr<ExitHandler> on_exit_;

  mutable std::mutex mutex_;
  std::condition_variable exited_condition_;
  bool exited_ = false;
  int exit_code_ = -1;
  bool timed_out_ = false;
  bool stop_requested_ = false;
  std::chrono::steady_clock::time_point kill_at_{};
  std::vector<std::shared_ptr<detail::CompletionState<int>>> waiters_;
};

}  // namespace quintavel
