// The settings screen over the demo journal: its top cards, and the companion tool's card as a
// request from the bank connections screen shows it (scrolled to and highlighted).
#include "Common/Bus/Commands.h"
#include "Common/Bus/IBus.h"
#include "Common/Tasks.h"
#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Settings/SettingsViewModel.h"

namespace quintavel::gallery {
namespace {

void ShowSettings(ShotContext& shot) {
  shot.Main.NavigateToSettings();
  SettingsViewModel* screen = shot.Root.Resolve<SettingsViewModel>().get();
  testing::WaitFor(screen->LoadAsync());
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(SettingsShots) {
  return {{QStringLiteral("settings"), [](ShotContext& shot) { ShowSettings(shot); }},
          // The main currency's drop-down open on its current row.
          {QStringLiteral("settings-currency-open"),
           [](ShotContext& shot) {
             ShowSettings(shot);
             shot.Click(QStringLiteral("CurrencyPresetBox"));
           },
           {GalleryWidth::Desktop}},
          {QStringLiteral("settings-harrowmint"), [](ShotContext& shot) {
             ShowSettings(shot);
             static const NavigateToSettingsHarrowmint request;
             // The highlight lasts a few seconds; the picture is taken while it is on.
             FireAndForget(shot.Root.Resolve<IBus>()->SendAsync(request));
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
