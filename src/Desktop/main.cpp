#include "Desktop/DesktopApplication.h"

#include <QtQml/QQmlExtensionPlugin>

// The views are a static QML module linked into the program.
Q_IMPORT_QML_PLUGIN(Quintavel_UiPlugin)

int main(int argc, char** argv) {
  quintavel::DesktopApplication application(argc, argv);
  return application.Run();
}
