#include "Desktop/DesktopApplication.h"

#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtGlobal>
#include <exception>
#include <iostream>

#include "Application/Contracts/IHarrowmintService.h"
#include "Application/Contracts/ISettingsService.h"
#include "Application/Contracts/IUpdateService.h"
#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Composition/UiComposition.h"
#include "Desktop/StartupTiming.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Infrastructure/Pricing/AutoPriceFetcher.h"
#include "Infrastructure/Updates/ReleaseFolderUpdater.h"
#include "Ui/Assets/ApplicationFonts.h"
#include "Ui/Commands/UnhandledUiException.h"
#include "Ui/Services/ModalPickers.h"
#include "Ui/Services/ModalService.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/Themes/ThemeService.h"
#include "Ui/ViewModels/MainViewModel.h"

namespace quintavel {

namespace {

// The open-file or select-folder dialog for one item, awaited without blocking the event loop.
QCoro::Task<std::optional<PickedLocation>> PickAsync(QPointer<QWidget> parent, QString title,
                                                     QStringList extensions, bool folder) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
  if (folder) dialog.setOption(QFileDialog::ShowDirsOnly);
  QStringList patterns;
  for (const QString& extension : extensions) {
    if (extension != QLatin1String("*")) patterns << QStringLiteral("*.") + extension;
  }
  if (!folder && !patterns.isEmpty() && patterns.size() == extensions.size()) {
    dialog.setNameFilter(QStringLiteral("Files (") + patterns.join(u' ') + u')');
  }
  dialog.open();
  const int outcome = co_await qCoro(&dialog, &QDialog::finished);
  if (outcome != QDialog::Accepted || dialog.selectedFiles().isEmpty()) co_return std::nullopt;
  const QString path = dialog.selectedFiles().constFirst();
  if (path.isEmpty()) co_return std::nullopt;
  co_return PickedLocation{path, std::nullopt, QFileInfo(path).fileName()};
}

// The last word before the process ends on an exception nobody caught.
void OnTerminate() {
  QString message = QStringLiteral("Quintavel crashed");
  if (const std::exception_ptr error = std::current_exception()) {
    message = ExceptionMessage(error);
  }
  std::cerr << "Quintavel crashed: " << message.toStdString() << std::endl;
  try {
    if (QThread::currentThread() == qApp->thread()) {
      QMessageBox::critical(nullptr, QStringLiteral("Quintavel crashed"),
                            message.replace(u'\n', u' '));
    }
  } catch (...) {
    // Showing the alert failed: nothing more can be done.
  }
  std::abort();
}

}  // namespace

DesktopApplication::DesktopApplication(int& argc, char** argv) : application_(argc, argv) {
  QApplication::setApplicationName(QStringLiteral("Quintavel"));
  QApplication::setApplicationVersion(QStringLiteral(QUINTAVEL_VERSION));
  SetUnobservedExceptionHandler([](std::exception_ptr error) {
    qCritical("Unobserved task exception: %s", qUtf8Printable(ExceptionMessage(error)));
  });
}

// Members go in reverse order: the window and engine, then the services, then the application.
DesktopApplication::~DesktopApplication() {
  timing_.reset();
  engine_.reset();
  main_view_model_.reset();
  composition_.reset();
}

std::optional<JournalLocation> DesktopApplication::StartupJournal(const QStringList& arguments) {
  QString given;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (!arguments[i].startsWith(u'-')) {
      given = arguments[i];
      break;
    }
  }
  if (given.isEmpty()) given = qEnvironmentVariable(kJournalVariable);
  if (given.isEmpty()) return std::nullopt;
  return JournalLocation::LocalPath{QFileInfo(given).absoluteFilePath()};
}

int DesktopApplication::Run() {
  // A missing font is logged and the application goes on with a fallback.
  LoadApplicationFonts();
  // Chosen explicitly: the platform default differs between machines.
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  ViewRegistry::Register();

  composition_ = std::make_unique<UiComposition>();
  // Before anything else: what an earlier update left behind goes.
  composition_->Resolve<ReleaseFolderUpdater>()->RunStartHook();
  main_view_model_ = composition_->Resolve<MainViewModel>();
  QQmlEngine::setObjectOwnership(main_view_model_.get(), QQmlEngine::CppOwnership);
  main_view_model_->SetStartupJournal(StartupJournal(QCoreApplication::arguments()));
  // The journal is read while the window below is made, on a thread of its own.
  main_view_model_->BeginStartupJournalRead();
  composition_->Resolve<AutoPriceFetcher>()->Start();
  ViewLocator::SetUseMobileViews([view_model = QPointer<MainViewModel>(main_view_model_.get())] {
    return view_model && view_model->IsPhoneLayout();
  });

  StartupTiming::Mark("composition made");

  engine_ = std::make_unique<QQmlApplicationEngine>();
  window_ = LoadMainWindow(*engine_, main_view_model_.get());
  if (!window_) {
    qCritical("Quintavel cannot start: the main window failed to load.");
    return 1;
  }
  StartupTiming::Mark("window made");
  timing_ = StartupTiming::Watch(window_, main_view_model_.get(), composition_->Resolve<IBus>());
  InstallPickers();
  InstallExceptionHandlers();
  FireAndForget(CompleteStartupAsync());
  return QApplication::exec();
}

QQuickWindow* DesktopApplication::LoadMainWindow(QQmlApplicationEngine& engine,
                                                 MainViewModel* view_model) {
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  if (view_model) {
    engine.setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(view_model)}});
  }
  const qsizetype loaded_before = engine.rootObjects().size();
  engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quintavel/Ui/Views/MainWindow.qml")));
  const auto roots = engine.rootObjects();
  return roots.size() > loaded_before ? qobject_cast<QQuickWindow*>(roots.constLast()) : nullptr;
}

void DesktopApplication::InstallPickers() {
  auto dialogs = composition_->Resolve<DesktopDialogService>();
  // The dialogs are widgets; the window is a Qt Quick window, so they have no widget parent and
  // are application-modal instead.
  dialogs->SetFilePicker([](QString title, QStringList extensions) {
    return PickAsync(nullptr, std::move(title), std::move(extensions), /*folder=*/false);
  });
  // Folders are picked in the window (the modal service's picker); the system's dialog stands
  // in while the program has no picker dialog.
  dialogs->SetFolderPicker(ModalFolderPicker(
      composition_->Resolve<IBus>(),
      std::dynamic_pointer_cast<ModalService>(composition_->Resolve<IModalService>()),
      [](QString title) { return PickAsync(nullptr, std::move(title), {}, /*folder=*/true); }));
}

void DesktopApplication::InstallExceptionHandlers() {
  QPointer<MainViewModel> view_model(main_view_model_.get());
  // C++ exceptions carry no stack trace: the strip shows the message.
  SetUnhandledUiExceptionHandler([view_model](std::exception_ptr error) {
    if (view_model) view_model->SetErrorMessage(ExceptionMessage(error));
  });
  SetUnobservedExceptionHandler([view_model](std::exception_ptr error) {
    const QString message = ExceptionMessage(error);
    qWarning("Unobserved task exception: %s", qUtf8Printable(message));
    if (!view_model) return;
    QMetaObject::invokeMethod(
        view_model.data(),
        [view_model, message] {
          if (view_model) view_model->SetErrorMessage(message);
        },
        Qt::QueuedConnection);
  });
  std::set_terminate(OnTerminate);
}

QCoro::Task<> DesktopApplication::CompleteStartupAsync() {
  QPointer<MainViewModel> view_model(main_view_model_.get());
  auto settings_service = composition_->Resolve<ISettingsService>();
  const Settings settings = co_await settings_service->LoadAsync();
  ThemeService::Current().ApplyTheme(
      settings.Theme.value_or(QString::fromUtf16(ThemeService::kDefaultTheme)));
  // The companion tool's installation check runs the tool for its version: on the pool, so it
  // never holds up the window.
  std::shared_ptr<IHarrowmintService> tool = composition_->Resolve<IHarrowmintService>();
  const std::optional<QString> tool_location = settings.HarrowmintLocation;
  QThreadPool::globalInstance()->start([tool, tool_location] {
    if (tool->CustomExecutablePath() != tool_location) {
      tool->SetCustomExecutablePath(tool_location);
    } else {
      tool->CheckInstallation();
    }
  });
  if (view_model) co_await view_model->InitializeAsync();
  StartupTiming::Mark("start-up continuation ended");
  // Does nothing unless the program runs from a release it installed itself.
  if (settings.AutoUpdateEnabled) composition_->Resolve<IUpdateService>()->StartBackgroundUpdates();
}

}  // namespace quintavel
