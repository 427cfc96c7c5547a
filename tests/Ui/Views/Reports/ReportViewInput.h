#pragma once

#include <QQuickItem>
#include <QString>
#include <QTest>
#include <memory>
#include <vector>

#include "Common/Bus/LocalBus.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/ReportFixtures.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/ViewModels/Reports/ReflectViewModel.h"

namespace quintavel::testing {

// The visible item under `item` (in the item tree) whose text is `text`; nullptr when none.
inline QQuickItem* FindVisibleText(QQuickItem* item, const QString& text) {
  if (item == nullptr) return nullptr;
  for (QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (child->property("text").toString() == text && child->inherits("QQuickAbstractButton")) {
      return child;
    }
    if (QQuickItem* found = FindVisibleText(child, text)) return found;
  }
  return nullptr;
}

// Opens the combo box with a click and clicks its entry `text` in the list that opens, as a user
// picks a choice. False when the list does not open or has no such entry.
inline bool ChooseInComboBox(QQuickItem* combo, const QString& text) {
  if (combo == nullptr) return false;
  Click(combo);
  auto* popup = combo->property("popup").value<QObject*>();
  if (popup == nullptr || !WaitUntil([&] { return popup->property("opened").toBool(); })) {
    return false;
  }
  QQuickItem* entry = FindVisibleText(popup->property("contentItem").value<QQuickItem*>(), text);
  if (entry == nullptr) return false;
  Click(entry);
  return WaitUntil([&] { return !popup->property("visible").toBool(); });
}

// The reports hub with one real report at its place and reports without a view at the others,
// over the application's view table (its phone table while `phone` is set).
class HubWithReport {
 public:
  HubWithReport(int index, HostedReport report) {
    ViewLocator::Reset();
    ViewRegistry::Register();
    ViewLocator::SetUseMobileViews([this] { return phone; });
    std::vector<HostedReport> reports;
    for (int i = 0; i < ReflectViewModel::kReportCount; ++i) {
      if (i == index) {
        reports.push_back(report);
      } else {
        reports.push_back(HostedReport(std::make_shared<FakeReport>()));
      }
    }
    hub = std::make_unique<ReflectViewModel>(reports[0], reports[1], reports[2], reports[3],
                                             reports[4], reports[5], reports[6],
                                             std::make_shared<LocalBus>());
  }
  ~HubWithReport() { ViewLocator::Reset(); }
  HubWithReport(const HubWithReport&) = delete;
  HubWithReport& operator=(const HubWithReport&) = delete;

  // Clicks the pill named `name` in the hub's view and gives the view the report area then
  // shows, once it shows one.
  static QQuickItem* Choose(QQuickItem* hub_view, const QString& name) {
    for (QQuickItem* pill : FindItems(hub_view, "ReportPill")) {
      if (pill->property("text").toString() == name) Click(pill);
    }
    QQuickItem* host = FindItem(hub_view, "ReportHost");
    if (host == nullptr) return nullptr;
    WaitUntil([&] { return host->property("view").value<QQuickItem*>() != nullptr; });
    return host->property("view").value<QQuickItem*>();
  }

  bool phone = false;
  std::unique_ptr<ReflectViewModel> hub;
};

}  // namespace quintavel::testing
