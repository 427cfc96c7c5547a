// The Reflect section over the demo journal: the hub at start, and the cash-flow report with its
// totals and diagram. The hub is made here from the composition root's reports; the reports
// still without a view model stand in as reports that load nothing.
#include <memory>

#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"
#include "Ui/ViewModels/Reports/ReflectViewModel.h"

namespace quintavel::gallery {
namespace {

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
    hub = std::make_shared<ReflectViewModel>(
        pending(), pending(), pending(), pending(), shot.Root.Resolve<CashFlowViewModel>(),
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

void ShowReport(ShotContext& shot, int index) {
  ReflectViewModel& hub = Hub(shot);
  hub.SetSelectedReportIndex(0);
  shot.Main.NavigateToReports();
  shot.Settle();
  hub.SetSelectedReportIndex(index);
  auto* cash_flow = shot.Root.Resolve<CashFlowViewModel>().get();
  testing::WaitUntil([cash_flow] { return !cash_flow->IsLoading(); });
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(ReportsShots) {
  return {{QStringLiteral("reports-hub"), [](ShotContext& shot) { ShowReport(shot, 0); }},
          {QStringLiteral("reports-cash-flow"),
           [](ShotContext& shot) { ShowReport(shot, kCashFlow); }}};
}

}  // namespace
}  // namespace quintavel::gallery
