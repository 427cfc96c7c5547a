#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <mutex>

#include "Common/CryptoLibrary.h"
#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Support/QtMessageCapture.h"

namespace quintavel::testing {

namespace {
void FailOnUnobserved(std::exception_ptr error) {
  ADD_FAILURE() << "Unobserved task exception: " << ExceptionMessage(error).toStdString();
}
}  // namespace

void PrepareTestEnvironment() {
  KeepCryptoLibraryUntilExit();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // The owner's alone, as a runtime folder must be, and removed when the test program ends
    // (every test program makes one).
    static QTemporaryDir runtime(QDir::tempPath() +
                                 QStringLiteral("/quintavel-test-runtime-XXXXXX"));
    if (runtime.isValid()) {
      QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
  }
}

std::unique_ptr<ScopedQtSynchronizationContext> InstallTestHooks() {
  auto context = std::make_unique<ScopedQtSynchronizationContext>();
  InstallFailOnQtWarnings();
  SetUnobservedExceptionHandler(&FailOnUnobserved);
  return context;
}

struct ScopedUnobservedExceptions::State {
  std::mutex mutex;
  std::vector<std::exception_ptr> errors;
};

ScopedUnobservedExceptions::ScopedUnobservedExceptions() : state_(std::make_shared<State>()) {
  SetUnobservedExceptionHandler([state = state_](std::exception_ptr error) {
    std::lock_guard lock(state->mutex);
    state->errors.push_back(error);
  });
}

ScopedUnobservedExceptions::~ScopedUnobservedExceptions() {
  SetUnobservedExceptionHandler(&FailOnUnobserved);
}

std::vector<std::exception_ptr> ScopedUnobservedExceptions::Errors() const {
  std::lock_guard lock(state_->mutex);
  return state_->errors;
}

}  // namespace quintavel::testing
