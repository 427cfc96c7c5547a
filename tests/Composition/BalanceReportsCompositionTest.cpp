#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "Composition/CompositionModules.h"
#include "Composition/UiComposition.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel::testing {
namespace {

TEST(BalanceReportsCompositionTest, TheThreeReportsResolveOnceOverTheSharedServices) {
  QTemporaryDir home;
  UiComposition root;
  root.Add<ApplicationFolder>([&](UiComposition&) {
    return std::make_shared<ApplicationFolder>(ApplicationFolder{home.filePath("app")});
  });
  const auto net_worth = root.Resolve<NetWorthReportViewModel>();
  const auto gains = root.Resolve<GainLossReportViewModel>();
  const auto buffer = root.Resolve<BufferDaysViewModel>();
  ASSERT_NE(net_worth, nullptr);
  ASSERT_NE(gains, nullptr);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(root.Resolve<NetWorthReportViewModel>(), net_worth);
  EXPECT_TRUE(net_worth->CanFetchPrices());
  EXPECT_FALSE(gains->FilterBar()->ShowCategoryFilter());
  EXPECT_EQ(gains->FilterBar()->parent(), gains.get());
  root.Dispose();
}

}  // namespace
}  // namespace quintavel::testing
