#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"

namespace quintavel {

struct CapturedProcessOutput {
  // -1 when the process was ended by a signal.
  int ExitCode = -1;
  QByteArray StandardOutput{};
  QByteArray StandardError{};
};

// The program could not be started; the message is the system's reason.
class ProcessStartException : public Exception {
 public:
  using Exception::Exception;
};

// Runs a program to its end on the calling thread's event loop (call it from the application's
// main thread) and gives both of its streams as read, in full. Both streams are read as they
// come, so neither pipe can fill up and stall the program. Its standard input is the null
// device; environment and working folder are this process's.
//
// The program leads a process group of its own. Cancelling ends the wait at once with
// OperationCancelled and stops the whole group: the terminate signal at once, the kill
// signal after `stop_grace`.
QCoro::Task<CapturedProcessOutput> RunCapturedProcessAsync(
    QString program, QStringList arguments, CancellationToken cancel = {},
    std::chrono::milliseconds stop_grace = std::chrono::seconds(3));

}  // namespace quintavel
