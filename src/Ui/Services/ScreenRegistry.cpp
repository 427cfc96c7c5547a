#include "Ui/Services/ScreenRegistry.h"

namespace quintavel {

namespace {
Screen PendingScreen(const char* view_model) {
  return Screen{std::make_shared<PendingScreenViewModel>(QLatin1String(view_model)), {}};
}
}  // namespace

ScreenRegistry ScreenRegistry::Pending() {
  ScreenRegistry screens;
  screens.Plan = PendingScreen("PlanViewModel");
  screens.Records = PendingScreen("RecordsViewModel");
  screens.Accounts = PendingScreen("AccountsViewModel");
  screens.Reflect = PendingScreen("ReflectViewModel");
  screens.History = PendingScreen("HistoryViewModel");
  screens.Harrowmint = PendingScreen("HarrowmintViewModel");
  screens.Sync = PendingScreen("SyncViewModel");
  screens.Settings = PendingScreen("SettingsViewModel");
  screens.Rules = PendingScreen("RulesViewModel");
  return screens;
}

}  // namespace quintavel
