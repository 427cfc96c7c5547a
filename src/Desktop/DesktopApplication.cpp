#include "Desktop/DesktopApplication.h"

#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Ui/Assets/ApplicationFonts.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>
#include <QtGlobal>

namespace quintavel {

DesktopApplication::DesktopApplication(int& argc, char** argv) : application_(argc, argv) {
  QApplication::setApplicationName(QStringLiteral("Quintavel"));
  SetUnobservedExceptionHandler([](std::exception_ptr error) {
    qCritical("Unobserved task exception: %s", qUtf8Printable(ExceptionMessage(error)));
  });
}

// Members go in reverse order: the window and engine before the application object.
DesktopApplication::~DesktopApplication() = default;

int DesktopApplication::Run() {
  // A missing font is logged and the application goes on with a fallback.
  LoadApplicationFonts();
  // Chosen explicitly: the platform default differs between machines.
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  engine_ = std::make_unique<QQmlApplicationEngine>();
  if (LoadMainWindow(*engine_) == nullptr) {
    qCritical("Quintavel cannot start: the main window failed to load.");
    return 1;
  }
  return QApplication::exec();
}

QQuickWindow* DesktopApplication::LoadMainWindow(QQmlApplicationEngine& engine) {
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  const qsizetype loaded_before = engine.rootObjects().size();
  engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quintavel/Ui/Views/MainWindow.qml")));
  const auto roots = engine.rootObjects();
  return roots.size() > loaded_before ? qobject_cast<QQuickWindow*>(roots.constLast()) : nullptr;
}

}  // namespace quintavel
