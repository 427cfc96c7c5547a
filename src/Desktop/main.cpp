#include <QtQml/QQmlExtensionPlugin>

#include "Common/CryptoLibrary.h"
#include "Common/MemoryTuning.h"
#include "Desktop/DesktopApplication.h"
#include "Desktop/StartupTiming.h"

// The views are a static QML module linked into the program.
Q_IMPORT_QML_PLUGIN(Quintavel_UiPlugin)

int main(int argc, char** argv) {
  quintavel::StartupTiming::Mark("main entered");
  quintavel::KeepCryptoLibraryUntilExit();
  quintavel::KeepLargeBlocksInHeap();
  quintavel::DesktopApplication application(argc, argv);
  return application.Run();
}
