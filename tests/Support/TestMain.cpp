// The main of every non-visual test program: a QCoreApplication whose thread plays the UI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Support/TestEnvironment.h"

int main(int argc, char** argv) {
  quintavel::testing::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  auto hooks = quintavel::testing::InstallTestHooks();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
