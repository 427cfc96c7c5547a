#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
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

// Runs what a test left queued once its fixture is gone, as the program's event loop goes on
// after a screen closes: a wait its view model's end cancelled resumes and its coroutine ends
// here, inside the test that started it, instead of being dropped with the queue at exit.
// Called before the result is printed (gtest ends listeners in reverse order), so a failure the
// queued work reports counts for this test.
class DrainQueuedWorkAfterEachTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override {
    // A resumed coroutine may queue the next step of its caller: a few rounds take a chain.
    for (int round = 0; round < 8; ++round) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }
};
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
  ::testing::UnitTest::GetInstance()->listeners().Append(new DrainQueuedWorkAfterEachTest);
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
