#pragma once

#include "Common/SynchronizationContext.h"

#include <QApplication>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace quintavel {

// The application's start-up: the Qt application object, the main thread's synchronisation
// context, fonts, and the main window.
class DesktopApplication final {
 public:
  // `argc` must outlive the object (QApplication keeps a reference to it).
  DesktopApplication(int& argc, char** argv);
  ~DesktopApplication();
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  // Shows the main window and runs the event loop; gives the process exit code (1 when the
  // window fails to load).
  int Run();

  // Loads the main window into `engine`; nullptr when it fails (the engine logs the QML errors).
  static QQuickWindow* LoadMainWindow(QQmlApplicationEngine& engine);

 private:
  QApplication application_;
  ScopedQtSynchronizationContext synchronization_context_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
};

}  // namespace quintavel
