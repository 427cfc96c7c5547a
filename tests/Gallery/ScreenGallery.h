#pragma once

// The screen gallery: pictures of the main window with the demo journal loaded, at a desktop, a
// tablet and a phone width, in a dark and a light theme. A screen or a dialog adds its pictures
// in a file of its own under tests/Gallery/Screens/ (the gallery program picks up every file
// there):
//
//   #include "Gallery/ScreenGallery.h"
//
//   QUINTAVEL_GALLERY_SHOTS(RecordsShots) {
//     return {{"records", [](quintavel::gallery::ShotContext& shot) {
//                shot.Main.NavigateToRecords();
//              }}};
//   }
//
// Each shot is taken on a new main view at each of its widths: the window is sized, the view
// has settled into the width's layout mode, the Records section is shown (as after opening a
// journal), then Prepare runs and the picture is saved as "<name>-<width>-<theme>.png"
// ("records-phone-dark.png"). Afterwards every dialog still open is cancelled, every popup
// closed and the error strip cleared, so shots do not depend on one another.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <functional>
#include <vector>

#include "Composition/UiComposition.h"
#include "Ui/ViewModels/MainViewModel.h"

namespace quintavel::gallery {

enum class GalleryWidth {
  Desktop,  // 1280 by 800
  Tablet,   // 820 by 1000
  Phone,    // 390 by 844
  Wide,     // 1400 by 900, for a shot that asks for it
};

// What a shot works with.
struct ShotContext {
  // The application's composition root (every service, the screens' view models).
  UiComposition& Root;
  MainViewModel& Main;
  QQuickWindow& Window;
  // The main view, filling the window.
  QQuickItem& View;
  GalleryWidth Width;

  // The item of the main view (or of an open popup) with that object name; nullptr when none.
  QQuickItem* Find(const QString& object_name) const;
  // A real left click in the middle of the named item; false when there is no such item.
  bool Click(const QString& object_name);
  // A key press and release sent to the window.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Lets bindings, layouts, timers and posted work run for a while.
  void Settle();
};

struct Shot {
  // The file name's start: lower case, words joined by "-".
  QString Name;
  // Brings the window into the state to draw. May be empty (the Records section).
  std::function<void(ShotContext&)> Prepare;
  // The widths to draw it at.
  std::vector<GalleryWidth> Widths{GalleryWidth::Desktop, GalleryWidth::Tablet,
                                   GalleryWidth::Phone};
  // Drawn at a first start instead: the terms not yet accepted, no journal open.
  bool BeforeJournal = false;
};

// Adds shots to the gallery; use QUINTAVEL_GALLERY_SHOTS rather than calling it.
int AddShots(std::vector<Shot> shots);
// Every shot added, in the order the files were linked.
const std::vector<Shot>& AllShots();

}  // namespace quintavel::gallery

// Defines a function that gives shots and adds them to the gallery when the program starts.
#define QUINTAVEL_GALLERY_SHOTS(function_name)                    \
  static std::vector<::quintavel::gallery::Shot> function_name(); \
  [[maybe_unused]] static const int function_name##_added =       \
      ::quintavel::gallery::AddShots(function_name());            \
  static std::vector<::quintavel::gallery::Shot> function_name()
