// The main window itself: the terms at a first start, the opened journal, the error strip, the
// collapsed sidebar and the journal menus (the More menu on a phone).
#include "Gallery/ScreenGallery.h"

namespace quintavel::gallery {
namespace {

using enum GalleryWidth;

QUINTAVEL_GALLERY_SHOTS(ShellShots) {
  // The shot has no action of its own; the flag asks for it to be taken before a journal is
  // opened.
  Shot terms{QStringLiteral("terms"), {}};
  terms.BeforeJournal = true;
  // The message is set directly on the main view model, so no load has to fail and no folder is
  // touched to show the strip.
  Shot error_strip{QStringLiteral("error-strip"), [](ShotContext& shot) {
                     shot.Main.SetErrorMessage(QStringLiteral(
                         "Failed to load demo: the folder /home/user/.config/quintavel/"
                         "demo-journal could not be written (permission denied)"));
                   }};
  Shot collapsed{QStringLiteral("sidebar-collapsed"),
                 [](ShotContext& shot) { shot.Click(QStringLiteral("SidebarButton")); },
                 {Desktop}};
  // The way to the menu depends on the width. A phone stops at its More menu, a tablet clicks the
  // sidebar button before the journal button, and a desktop clicks the journal button at once.
  Shot journal_menu{QStringLiteral("journal-menu"), [](ShotContext& shot) {
                      if (shot.Width == Phone) {
                        shot.Click(QStringLiteral("MoreTab"));
                        return;
                      }
                      if (shot.Width == Tablet) shot.Click(QStringLiteral("SidebarButton"));
                      shot.Click(QStringLiteral("OpenJournalButton"));
                    }};
  // A phone needs two clicks in this order, as the entry for a new journal is reached through the
  // More tab. The wider layouts follow the same path as the shot above, with another button at the
  // end.
  Shot new_journal_menu{QStringLiteral("new-journal-menu"), [](ShotContext& shot) {
                          if (shot.Width == Phone) {
                            shot.Click(QStringLiteral("MoreTab"));
                            shot.Click(QStringLiteral("MoreNewJournalButton"));
                            return;
                          }
                          if (shot.Width == Tablet) shot.Click(QStringLiteral("SidebarButton"));
                          shot.Click(QStringLiteral("NewJournalButton"));
                        }};
  // The shot named "main" has an empty action and shows the window just as the gallery opened it.
  return {terms,           {QStringLiteral("main"), {}}, error_strip, collapsed, journal_menu,
          new_journal_menu};
}

}  // namespace
}  // namespace quintavel::gallery
