#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "Common/SynchronizationContext.h"

namespace quintavel::testing {

// Environment every test program needs before Qt starts: the offscreen platform and a private
// runtime folder (Qt warns without one).
void PrepareTestEnvironment();

// After the application object exists: the main thread's synchronisation context, Qt warnings
// as failures, unobserved task exceptions as failures. Returns the installed context.
std::unique_ptr<ScopedQtSynchronizationContext> InstallTestHooks();

// While alive, collects unobserved task exceptions instead of failing the test.
class ScopedUnobservedExceptions {
 public:
  ScopedUnobservedExceptions();
  ~ScopedUnobservedExceptions();
  std::vector<std::exception_ptr> Errors() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quintavel::testing
