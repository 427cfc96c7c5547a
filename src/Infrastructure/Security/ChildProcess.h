#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"

class QObject;
class QProcess;

namespace quintavel {

// One run of a program: started directly (no shell), each argument passed as it is.
struct ChildProcessStart {
  QString Program{};
  QStringList Arguments{};
  // Written to the child's standard input, which is then closed; without it the child reads
  // an empty input.
  std::optional<QByteArray> StandardInput{};
  // Whether standard output is kept; otherwise it is discarded. Standard error always is.
  bool ReadOutput = true;
};

struct ChildProcessOutcome {
  // The exit code; -1 when the child was ended by a signal.
  int ExitCode = -1;
  QByteArray Output;
};

// The child could not be started, written to or read from.
class ChildProcessException : public Exception {
 public:
  using Exception::Exception;
};

// Runs the child to its end without a time limit and gives its exit code and output. The child
// inherits this process's environment and working folder. The wait runs on a thread of its own,
// so any thread may call this. Cancelling ends the wait with OperationCancelled but
// leaves the child running; its resources are released when it ends.
QCoro::Task<ChildProcessOutcome> RunChildProcessAsync(ChildProcessStart start,
                                                      CancellationToken cancel = {});

// The one thread whose event loop hosts every child process: a QProcess made there gets its
// signals there, so a child that runs for long (a tool waiting for its user) holds no thread.
// Work on it never blocks for long.
QObject& ChildProcessHost();

// Starts `process` (program and arguments set) and completes once it runs (true) or failed to
// start (false), without blocking the thread for the start.
QCoro::Task<bool> StartChildProcessAsync(QProcess* process);

// Runs `work` on a thread of a small pool, never on the host: a waiter without a context of its
// own resumes on the thread that completes its wait, and must not hold the host's loop.
void RunAwayFromChildProcessHost(std::function<void()> work);

}  // namespace quintavel
