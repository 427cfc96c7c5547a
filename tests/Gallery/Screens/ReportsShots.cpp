// The Reflect section over the demo journal: the hub at start, and the income-versus-expense,
// cash-flow, buffering and gains reports. The hub is made here from the composition root's
// reports; the reports still without a view stand in as reports that load nothing.
#include <memory>

#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/ReflectViewModel.h"

namespace quintavel::gallery {
namespace {

constexpr int kIncomeExpense = 3;
constexpr int kCashFlow = 4;
constexpr int kBuffering = 5;
constexpr int kGains = 6;

class PendingReport : public ViewModelBase, public IReportViewModel {
 public:
  QCoro::Task<> LoadAsync() override { co_return; }
};

// The hub, made once and kept as the Reflect screen for the rest of the run.
ReflectViewModel& Hub(ShotContext& shot) {
  static std::shared_ptr<ReflectViewModel> hub;
  if (!hub) {
    const auto pending = [] { return std::make_shared<PendingReport>(); };
    hub = std::make_shared<ReflectViewModel>(
        pending(), pending(), pending(), shot.Root.Resolve<IncomeExpenseViewModel>(),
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

void ShowReport(ShotContext& shot, int index) {
  ReflectViewModel& hub = Hub(shot);
  hub.SetSelectedReportIndex(0);
  shot.Main.NavigateToReports();
  shot.Settle();
  hub.SetSelectedReportIndex(index);
  // Every report with a view says when it is loading.
  QObject* report = hub.ActiveReport();
  testing::WaitUntil([report] { return !report->property("isLoading").toBool(); });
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
