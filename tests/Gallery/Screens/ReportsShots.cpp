// The Reflect section over the demo journal: the hub at start, and each of the seven reports
// (the net-worth, spending-breakdown and spending-trends reports also as a table, the gains
// report with a commodity opened into its lots). The hub is made here from the composition
// root's reports.
#include <memory>

#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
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
constexpr int kIncomeExpense = 3;
constexpr int kCashFlow = 4;
constexpr int kBuffering = 5;
constexpr int kGains = 6;

// The hub, made once and kept as the Reflect screen for the rest of the run.
ReflectViewModel& Hub(ShotContext& shot) {
  static std::shared_ptr<ReflectViewModel> hub;
  if (!hub) {
    hub = std::make_shared<ReflectViewModel>(
        shot.Root.Resolve<NetWorthReportViewModel>(),
        shot.Root.Resolve<SpendingBreakdownViewModel>(),
        shot.Root.Resolve<SpendingTrendsViewModel>(), shot.Root.Resolve<IncomeExpenseViewModel>(),
        shot.Root.Resolve<CashFlowViewModel>(), shot.Root.Resolve<BufferDaysViewModel>(),
        shot.Root.Resolve<GainLossReportViewModel>(), shot.Root.Resolve<IBus>());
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

// The gains report with the first commodity that has both open lots and sales opened under its
// row.
void ShowGainsWithLots(ShotContext& shot) {
  ShowReport(shot, kGains);
  auto gains = shot.Root.Resolve<GainLossReportViewModel>();
  int row = -1;
  for (int i = 0; i < gains->Rows().rowCount() && row < 0; ++i) {
    if (gains->Rows().At(i)->HasOpenLots() && gains->Rows().At(i)->HasRealizedEvents()) row = i;
  }
  QQuickItem* grid = shot.Find(QStringLiteral("CommodityGrid"));
  if (row < 0 || grid == nullptr) return;
  QMetaObject::invokeMethod(grid->property("controller").value<QObject*>(), "select",
                            Q_ARG(int, row));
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
      {QStringLiteral("reports-income-expense"),
       [](ShotContext& shot) { ShowReport(shot, kIncomeExpense); }},
      {QStringLiteral("reports-cash-flow"), [](ShotContext& shot) { ShowReport(shot, kCashFlow); }},
      {QStringLiteral("reports-buffering"),
       [](ShotContext& shot) { ShowReport(shot, kBuffering); }},
      {QStringLiteral("reports-gains"), [](ShotContext& shot) { ShowReport(shot, kGains); }},
      {QStringLiteral("reports-gains-lots"), ShowGainsWithLots}};
}

}  // namespace
}  // namespace quintavel::gallery
