#include "Ui/Commands/UnhandledUiException.h"

#include <utility>

#include "Common/Tasks.h"

namespace quintavel {

namespace {
// Set and read on the UI thread only.
UnhandledUiExceptionHandler& Handler() {
  static UnhandledUiExceptionHandler handler;
  return handler;
}
}  // namespace

void SetUnhandledUiExceptionHandler(UnhandledUiExceptionHandler handler) {
  Handler() = std::move(handler);
}

void ReportUnhandledUiException(std::exception_ptr error) {
  // A copy: the handler may replace itself while it runs.
  const UnhandledUiExceptionHandler handler = Handler();
  if (handler) {
    handler(std::move(error));
  } else {
    ReportUnobservedException(std::move(error));
  }
}

}  // namespace quintavel
