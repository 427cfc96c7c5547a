#include "Desktop/DesktopApplication.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quintavel {
namespace {

TEST(DesktopApplicationTest, MainWindowIs1200By768TitledQuintavel) {
  QQmlApplicationEngine engine;
  QQuickWindow* window = DesktopApplication::LoadMainWindow(engine);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->size(), QSize(1200, 768));
  EXPECT_EQ(window->title(), "Quintavel");
  // Its content is the main view, filling it.
  auto* main_view = window->findChild<QQuickItem*>(QStringLiteral("mainView"));
  ASSERT_NE(main_view, nullptr);
  EXPECT_EQ(main_view->size(), QSizeF(1200, 768));
}

}  // namespace
}  // namespace quintavel
