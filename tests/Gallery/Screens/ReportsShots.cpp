// The Reflect section over the demo journal: the hub at start, the net-worth, spending-breakdown
// and spending-trends reports (as a chart and as a table), and the cash-flow report with its
// totals and diagram. The hub is made here from the composition root's reports; the reports
// still without a view stand in as reports that load nothing.
#include <memory>

#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReflectViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"

namespace quintavel::gallery {
namespace {

constexpr int kNetWorth = 0;
constexpr int kSpending = 1;
constexpr int kTrends = 2;
constexpr int kCashFlow = 4;

class PendingReport : public ViewModelBase, public IReportViewModel {
 public:
  QCoro::Task<> LoadAsync() override { co_return; }
};

// The hub, made once and kept as the Reflect screen for the rest of the run.
ReflectViewModel& Hub(ShotContext& shot) {
  static std::shared_ptr<ReflectViewModel> hub;
  if (!hub) {
    const auto pending = [] { return std::make_shared<PendingReport>(); };
    hub = std::make_shared<ReflectViewModel>(shot.Root.Resolve<NetWorthReportViewModel>(),
                                             shot.Root.Resolve<SpendingBreakdownViewModel>(),
                                             shot.Root.Resolve<SpendingTrendsViewModel>(),
                                             pending(), shot.Root.Resolve<CashFlowViewModel>(),
                                             pending(), pending(), shot.Root.Resolve<IBus>());
    std::weak_ptr<ReflectViewModel> weak = hub;
    shot.Root.Resolve<ScreenRegistry>()->Reflect =
        Screen{hub, [weak]() -> QCoro::Task<> {
                 const auto screen = weak.lock();
                 return screen ? screen->LoadAsync() : CompletedTask();
               }};
  }
  return *hub;
}

// The filter bar of the report at `index`, for the reports that switch to a table.
ReportFilterBarViewModel* FilterBarOf(ShotContext& shot, int index) {
  switch (index) {
    case kNetWorth:
      return shot.Root.Resolve<NetWorthReportViewModel>()->FilterBar();
    case kSpending:
      return shot.Root.Resolve<SpendingBreakdownViewModel>()->FilterBar();
    case kTrends:
      return shot.Root.Resolve<SpendingTrendsViewModel>()->FilterBar();
    default:
      return nullptr;
  }
}

// Waits for a load of the active report that starts after every load already running, so no
// view is taken down while its report is still loading (and its progress bar running).
void SettleLoad(ReflectViewModel& hub) {
  if (auto* report = dynamic_cast<IReportViewModel*>(hub.ActiveReport())) {
    testing::WaitFor(report->LoadAsync());
  }
  QObject* active = hub.ActiveReport();
  testing::WaitUntil([active] { return !active->property("isLoading").toBool(); });
}

void ShowReport(ShotContext& shot, int index, bool table = false) {
  ReflectViewModel& hub = Hub(shot);
  hub.SetSelectedReportIndex(0);
  shot.Main.NavigateToReports();
  // The first report's load ends before its view makes way for another's.
  SettleLoad(hub);
  shot.Settle();
  if (ReportFilterBarViewModel* bar = FilterBarOf(shot, index)) bar->SetIsTableView(table);
  hub.SetSelectedReportIndex(index);
  SettleLoad(hub);
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(ReportsShots) {
  return {
      {QStringLiteral("reports-hub"), [](ShotContext& shot) { ShowReport(shot, 0); }},
      {QStringLiteral("reports-net-worth"), [](ShotContext& shot) { ShowReport(shot, kNetWorth); }},
      {QStringLiteral("reports-net-worth-table"),
       [](ShotContext& shot) { ShowReport(shot, kNetWorth, true); }},
      {QStringLiteral("reports-spending-breakdown"),
       [](ShotContext& shot) { ShowReport(shot, kSpending); }},
      {QStringLiteral("reports-spending-breakdown-table"),
       [](ShotContext& shot) { ShowReport(shot, kSpending, true); }},
      {QStringLiteral("reports-spending-trends"),
       [](ShotContext& shot) { ShowReport(shot, kTrends); }},
      {QStringLiteral("reports-spending-trends-table"),
       [](ShotContext& shot) { ShowReport(shot, kTrends, true); }},
      {QStringLiteral("reports-cash-flow"),
       [](ShotContext& shot) { ShowReport(shot, kCashFlow); }}};
}

}  // namespace
}  // namespace quintavel::gallery
