#pragma once

#include <QString>

namespace quintavel {

class UiComposition;

// The application's services by concern, one function per module; a screen's issue adds its
// view model to AddScreenModule (or a module of its own, called from AddApplicationModules).
void AddJournalModule(UiComposition& root);
void AddGitSyncModule(UiComposition& root);
void AddPriceModule(UiComposition& root);
// The application's self-update: the release-folder updater and the update service.
void AddUpdateModule(UiComposition& root);
void AddScreenModule(UiComposition& root);
// The net-worth, gain and loss, and days-of-buffering reports.
void AddBalanceReportsModule(UiComposition& root);
void AddApplicationModules(UiComposition& root);

// The folder of the settings file, the demo journal and the companion tool
// (<home>/.config/quintavel); resolved as this type so tests can point it elsewhere.
struct ApplicationFolder {
  QString Path;
};

}  // namespace quintavel
