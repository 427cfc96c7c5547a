// The main of the test programs that load views: a QApplication on the offscreen platform (as
// the program is one, for its file pickers), the application's fonts and style, the QML module.
#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <iostream>

#include "Support/TestEnvironment.h"
#include "Ui/Assets/ApplicationFonts.h"

Q_IMPORT_QML_PLUGIN(Quintavel_UiPlugin)

int main(int argc, char** argv) {
  quintavel::testing::PrepareTestEnvironment();
  QApplication app(argc, argv);
  auto hooks = quintavel::testing::InstallTestHooks();
  if (!quintavel::LoadApplicationFonts()) {
    std::cerr << "The application fonts did not load\n";
    return 1;
  }
  // The style the application uses.
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
