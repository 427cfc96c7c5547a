#pragma once

#include <exception>
#include <functional>

namespace quintavel {

// Where an exception goes that escapes a command or other UI-thread work that nobody
// awaits (a button's command, a fire-and-forget load). The shell installs one handler that shows
// the message in the main screen's error strip; without one the exception goes to the
// unobserved-exception handler of Common/Tasks.h, so it is never lost.
using UnhandledUiExceptionHandler = std::function<void(std::exception_ptr)>;
void SetUnhandledUiExceptionHandler(UnhandledUiExceptionHandler handler);
void ReportUnhandledUiException(std::exception_ptr error);

}  // namespace quintavel
