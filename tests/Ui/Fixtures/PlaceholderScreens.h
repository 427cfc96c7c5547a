#pragma once

#include <QObject>
#include <memory>

#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/ViewModelBase.h"

// Stand-ins for the nine screens, for shell tests that drive the navigation without building the
// screens: each is a view model without a view, named as the screen it stands for, so the view
// locator shows "View for SettingsViewModel not registered in ViewRegistry" in its place.
namespace quintavel::testing::placeholder {

class PlanViewModel : public ViewModelBase {
  Q_OBJECT
};

class RecordsViewModel : public ViewModelBase {
  Q_OBJECT
};

class AccountsViewModel : public ViewModelBase {
  Q_OBJECT
};

class ReflectViewModel : public ViewModelBase {
  Q_OBJECT
};

class HistoryViewModel : public ViewModelBase {
  Q_OBJECT
};

class HarrowmintViewModel : public ViewModelBase {
  Q_OBJECT
};

class SyncViewModel : public ViewModelBase {
  Q_OBJECT
};

class SettingsViewModel : public ViewModelBase {
  Q_OBJECT
};

class RulesViewModel : public ViewModelBase {
  Q_OBJECT
};

}  // namespace quintavel::testing::placeholder

namespace quintavel::testing {

// Every screen a stand-in without a refresh.
inline ScreenRegistry PlaceholderScreens() {
  ScreenRegistry screens;
  screens.Plan = Screen{std::make_shared<placeholder::PlanViewModel>(), {}};
  screens.Records = Screen{std::make_shared<placeholder::RecordsViewModel>(), {}};
  screens.Accounts = Screen{std::make_shared<placeholder::AccountsViewModel>(), {}};
  screens.Reflect = Screen{std::make_shared<placeholder::ReflectViewModel>(), {}};
  screens.History = Screen{std::make_shared<placeholder::HistoryViewModel>(), {}};
  screens.Harrowmint = Screen{std::make_shared<placeholder::HarrowmintViewModel>(), {}};
  screens.Sync = Screen{std::make_shared<placeholder::SyncViewModel>(), {}};
  screens.Settings = Screen{std::make_shared<placeholder::SettingsViewModel>(), {}};
  screens.Rules = Screen{std::make_shared<placeholder::RulesViewModel>(), {}};
  return screens;
}

}  // namespace quintavel::testing
