#include "Support/QmlViewTest.h"

#include <gtest/gtest.h>

namespace quintavel::testing {
namespace {

using MainViewTest = QmlViewTest;

TEST_F(MainViewTest, LoadsWithoutWarningsWithoutAViewModel) {
  EXPECT_NE(LoadView(QStringLiteral("MainView")), nullptr);
}

}  // namespace
}  // namespace quintavel::testing
