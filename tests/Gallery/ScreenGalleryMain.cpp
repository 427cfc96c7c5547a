// Draws the main window with the demo journal loaded, at a desktop, a tablet and a phone width, in
// a dark and a light theme, to PNG files for looking at them:
// `quintavel_screen_gallery <output folder> [shot name ...]` (offscreen; with names, only those
// shots). Exits non-zero when a view fails to load, the demo does not load, a picture cannot be
// written, or anything logs a Qt warning. Shots come from the files under Screens/.
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <iostream>
#include <memory>

#include "Application/Contracts/IHarrowmintService.h"
#include "Application/Contracts/ISettingsService.h"
#include "Common/Exceptions.h"
#include "Common/SynchronizationContext.h"
#include "Common/Tasks.h"
#include "Composition/CompositionModules.h"
#include "Gallery/ScreenGallery.h"
#include "Support/QtMessageCapture.h"
#include "Support/TestEnvironment.h"
#include "Support/WaitFor.h"
#include "Ui/Assets/ApplicationFonts.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/Themes/ThemeService.h"

Q_IMPORT_QML_PLUGIN(Quintavel_UiPlugin)

namespace quintavel::gallery {

namespace {

int g_warnings = 0;
QtMessageHandler g_previous = nullptr;

void CountWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
      !quintavel::testing::IsQtTimingNote(message)) {
    ++g_warnings;
  }
  if (g_previous != nullptr) g_previous(type, context, message);
}

std::vector<Shot>& Registry() {
  static std::vector<Shot> shots;
  return shots;
}

struct WidthInfo {
  GalleryWidth width;
  const char* name;
  QSize size;
};

constexpr WidthInfo kWidths[] = {
    {GalleryWidth::Desktop, "desktop", QSize(1280, 800)},
    {GalleryWidth::Tablet, "tablet", QSize(820, 1000)},
    {GalleryWidth::Phone, "phone", QSize(390, 844)},
    {GalleryWidth::Wide, "wide", QSize(1400, 900)},
};

LayoutMode ModeOf(GalleryWidth width) {
  switch (width) {
    case GalleryWidth::Desktop:
    case GalleryWidth::Wide:
      return LayoutMode::Desktop;
    case GalleryWidth::Tablet:
      return LayoutMode::Tablet;
    case GalleryWidth::Phone:
      return LayoutMode::Mobile;
  }
  return LayoutMode::Desktop;
}

// Takes the window back to a journal just opened: no dialog, no popup, no message, the sidebar
// open (as a new window has it).
void Reset(MainViewModel& main, QObject* view) {
  for (int i = 0; i < 20 && main.Modals()->Current() != nullptr; ++i) {
    main.Modals()->Current()->Cancel();
    testing::DrainEvents();
  }
  if (view != nullptr) {
    for (QObject* popup : view->findChildren<QObject*>()) {
      if (popup->inherits("QQuickPopup")) popup->setProperty("visible", false);
    }
  }
  main.SetErrorMessage({});
  main.SetIsSidebarOpen(true);
}

class Gallery {
 public:
  Gallery(UiComposition& root, MainViewModel& main, QString output, QStringList only)
      : root_(root), main_(main), output_(std::move(output)), only_(std::move(only)) {
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
  }

  // Draws the shots of one stage (before or after the journal) in the current theme.
  void Draw(bool before_journal, const QString& theme_suffix) {
    for (std::size_t index = 0; index < AllShots().size(); ++index) {
      const Shot& shot = AllShots()[index];
      if (shot.BeforeJournal != before_journal) continue;
      if (!only_.isEmpty() && !only_.contains(shot.Name)) continue;
      if (static_cast<int>(index % static_cast<std::size_t>(shard_count_)) != shard_) continue;
      for (const WidthInfo& info : kWidths) {
        if (std::find(shot.Widths.begin(), shot.Widths.end(), info.width) == shot.Widths.end()) {
          continue;
        }
        DrawOne(shot, info,
                QStringLiteral("%1/%2-%3-%4.png")
                    .arg(output_, shot.Name, QString::fromLatin1(info.name), theme_suffix));
      }
    }
  }

  int Failures() const { return failures_; }
  int Pictures() const { return pictures_; }

  // Draws only every `count`-th shot from `shard` on, so ctest can run parts side by side.
  void SetShard(int shard, int count) {
    shard_ = shard;
    shard_count_ = count;
  }

 private:
  void DrawOne(const Shot& shot, const WidthInfo& info, const QString& file) {
    Reset(main_, nullptr);
    QQuickWindow window;
    window.resize(info.size);
    QQmlComponent component(&engine_,
                            QUrl(QStringLiteral("qrc:/qt/qml/Quintavel/Ui/Views/MainView.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&main_)}}));
    auto* view = qobject_cast<QQuickItem*>(object.get());
    if (view == nullptr) {
      std::cerr << shot.Name.toStdString() << ": " << component.errorString().toStdString() << "\n";
      ++failures_;
      return;
    }
    view->setParentItem(window.contentItem());
    view->setSize(info.size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) ++failures_;
    window.requestActivate();
    QTest::qWaitForWindowActive(&window);
    ShotContext context{root_, main_, window, *view, info.width};
    context.Settle();
    if (!testing::WaitUntil([&] { return main_.LayoutMode() == ModeOf(info.width); },
                            std::chrono::seconds(5))) {
      std::cerr << shot.Name.toStdString() << ": the view did not take the " << info.name
                << " layout\n";
      ++failures_;
    }
    if (main_.IsJournalLoaded()) main_.NavigateToRecords();
    context.Settle();
    try {
      if (shot.Prepare) shot.Prepare(context);
    } catch (...) {
      std::cerr << shot.Name.toStdString() << ": "
                << ExceptionMessage(std::current_exception()).toStdString() << "\n";
      ++failures_;
    }
    context.Settle();
    if (!window.grabWindow().save(file)) {
      std::cerr << "Cannot write " << file.toStdString() << "\n";
      ++failures_;
    } else {
      ++pictures_;
    }
    // The pointer leaves the window first: a tooltip of the item it rests on (in a popup the
    // reset closes) would otherwise open after its delay, with no window to open in.
    QTest::mouseMove(&window, QPoint(-1, -1));
    testing::DrainEvents();
    Reset(main_, view);
    context.Settle();
    object.reset();
    testing::DrainEvents();
  }

  UiComposition& root_;
  MainViewModel& main_;
  QString output_;
  QStringList only_;
  QQmlEngine engine_;
  int failures_ = 0;
  int pictures_ = 0;
  int shard_ = 0;
  int shard_count_ = 1;
};

int Run(const QString& output, const QStringList& only) {
  if (!QDir().mkpath(output)) {
    std::cerr << "Cannot create " << output.toStdString() << "\n";
    return 1;
  }
  QTemporaryDir home;
  ScopedQtSynchronizationContext synchronization_context;
  SetUnobservedExceptionHandler([](std::exception_ptr error) {
    std::cerr << "Unobserved task exception: " << ExceptionMessage(error).toStdString() << "\n";
    ++g_warnings;
  });
  ViewRegistry::Register();

  int failures = 0;
  {
    UiComposition root;
    root.Add<ApplicationFolder>([folder = home.filePath(QStringLiteral("app"))](UiComposition&) {
      return std::make_shared<ApplicationFolder>(ApplicationFolder{folder});
    });
    std::shared_ptr<MainViewModel> main = root.Resolve<MainViewModel>();
    QQmlEngine::setObjectOwnership(main.get(), QQmlEngine::CppOwnership);
    ViewLocator::SetUseMobileViews([view_model = QPointer<MainViewModel>(main.get())] {
      return view_model && view_model->IsPhoneLayout();
    });
    Gallery gallery(root, *main, output, only);
    // QUINTAVEL_GALLERY_SHARD=i/n draws one part of the shots.
    const QStringList shard =
        qEnvironmentVariable("QUINTAVEL_GALLERY_SHARD").split(u'/', Qt::SkipEmptyParts);
    if (shard.size() == 2 && shard[1].toInt() > 0) {
      gallery.SetShard(shard[0].toInt() % shard[1].toInt(), shard[1].toInt());
    }
    struct Theme {
      const char* name;
      const char* suffix;
    };
    constexpr Theme kThemes[] = {{"Roastwood", "dark"}, {"Breeze", "light"}};

    // A first start: the terms, nothing open.
    testing::WaitFor(main->InitializeAsync());
    for (const Theme& theme : kThemes) {
      ThemeService::Current().ApplyTheme(QString::fromLatin1(theme.name));
      gallery.Draw(/*before_journal=*/true, QString::fromLatin1(theme.suffix));
    }
    main->SetIsTermsAccepted(true);
    testing::WaitFor(main->AcceptTermsAsync());
    testing::WaitFor(main->Journals()->LoadDemoAsync());
    if (!testing::WaitUntil([&] { return main->IsJournalLoaded(); })) {
      std::cerr << "The demo journal did not load: " << main->ErrorMessage().toStdString() << "\n";
      return 1;
    }
    for (const Theme& theme : kThemes) {
      ThemeService::Current().ApplyTheme(QString::fromLatin1(theme.name));
      gallery.Draw(/*before_journal=*/false, QString::fromLatin1(theme.suffix));
    }
    failures = gallery.Failures();
    std::cout << gallery.Pictures() << " pictures in " << output.toStdString() << "\n";
    // A bank sync a shot left running is stopped and waited for while its service and its
    // screen are still there: its run resumes on both.
    const auto harrowmint = root.Resolve<IHarrowmintService>();
    if (harrowmint->State().Is<HarrowmintState::Syncing>()) {
      harrowmint->CancelSync();
      testing::WaitUntil([&] { return !harrowmint->State().Is<HarrowmintState::Syncing>(); });
      testing::DrainEvents();
    }
    main.reset();
    root.Dispose();
  }
  // What the screens' ends cancelled resumes and ends while the context it resumes on exists.
  testing::DrainEvents();
  ThemeService::Current().ApplyTheme(QStringLiteral("Roastwood"));
  ViewLocator::Reset();
  if (g_warnings > 0) std::cerr << g_warnings << " Qt warning(s)\n";
  return failures > 0 || g_warnings > 0 ? 1 : 0;
}

}  // namespace

QQuickItem* ShotContext::Find(const QString& object_name) const {
  if (auto* item = View.findChild<QQuickItem*>(object_name)) return item;
  // Popups put their content in the window's overlay, outside the view.
  return Window.contentItem()->findChild<QQuickItem*>(object_name);
}

bool ShotContext::Click(const QString& object_name) {
  QQuickItem* item = Find(object_name);
  if (item == nullptr) return false;
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&Window, Qt::LeftButton, {}, centre.toPoint());
  Settle();
  return true;
}

void ShotContext::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(&Window, key, modifiers);
  Settle();
}

void ShotContext::Settle() {
  for (int i = 0; i < 6; ++i) {
    QTest::qWait(25);
    QCoreApplication::processEvents();
  }
}

int AddShots(std::vector<Shot> shots) {
  for (Shot& shot : shots) Registry().push_back(std::move(shot));
  return static_cast<int>(Registry().size());
}

const std::vector<Shot>& AllShots() { return Registry(); }

}  // namespace quintavel::gallery

int main(int argc, char** argv) {
  quintavel::testing::PrepareTestEnvironment();
  QApplication app(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: quintavel_screen_gallery <output folder> [shot name ...]\n";
    return 2;
  }
  quintavel::gallery::g_previous = qInstallMessageHandler(quintavel::gallery::CountWarnings);
  if (!quintavel::LoadApplicationFonts()) return 1;
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QStringList only;
  for (int i = 2; i < argc; ++i) only << QString::fromLocal8Bit(argv[i]);
  return quintavel::gallery::Run(QString::fromLocal8Bit(argv[1]), only);
}
