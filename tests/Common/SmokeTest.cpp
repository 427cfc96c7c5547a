#include "Common/Tasks.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

namespace quintavel {
namespace {
TEST(Smoke, DelayCompletes) { testing::WaitFor(Delay(std::chrono::milliseconds(1))); }
}  // namespace
}  // namespace quintavel
