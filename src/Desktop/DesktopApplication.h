#pragma once

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "Application/ValueObjects/JournalLocation.h"
#include "Common/SynchronizationContext.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace quintavel {

class MainViewModel;
class StartupTiming;
class UiComposition;

// The application's start-up: the Qt application object, the main thread's synchronisation
// context, fonts, the view tables, the composition root, the main window on the main view model,
// the pickers, the last-chance exception handlers, and the start-up continuation (settings,
// theme, terms, the last journal).
class DesktopApplication final {
 public:
  // The environment variable that names a journal folder (or entry file) to open at start-up.
  static constexpr const char* kJournalVariable = "QUINTAVEL_JOURNAL";

  // `argc` must outlive the object (QApplication keeps a reference to it).
  DesktopApplication(int& argc, char** argv);
  ~DesktopApplication();
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  // Shows the main window and runs the event loop; gives the process exit code (1 when the
  // window fails to load).
  int Run();

  // The journal to open at start-up: the first argument that is not an option, else
  // QUINTAVEL_JOURNAL, made absolute; none when neither is given.
  static std::optional<JournalLocation> StartupJournal(const QStringList& arguments);

  // Loads the main window into `engine` over `view_model` (none shows an empty main view);
  // nullptr when it fails (the engine logs the QML errors).
  static QQuickWindow* LoadMainWindow(QQmlApplicationEngine& engine,
                                      MainViewModel* view_model = nullptr);

 private:
  void InstallPickers();
  void InstallExceptionHandlers();
  QCoro::Task<> CompleteStartupAsync();

  QApplication application_;
  ScopedQtSynchronizationContext synchronization_context_;
  std::unique_ptr<UiComposition> composition_;
  std::shared_ptr<MainViewModel> main_view_model_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  QPointer<QQuickWindow> window_;
  std::unique_ptr<StartupTiming> timing_;
};

}  // namespace quintavel
