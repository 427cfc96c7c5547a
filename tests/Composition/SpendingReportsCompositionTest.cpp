#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "Composition/CompositionModules.h"
#include "Composition/UiComposition.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"

namespace quintavel::testing {
namespace {

TEST(SpendingReportsCompositionTest, TheThreeReportsAreMadeOnceEach) {
  QTemporaryDir home;
  UiComposition root;
  root.Add<ApplicationFolder>([&](UiComposition&) {
    return std::make_shared<ApplicationFolder>(ApplicationFolder{home.filePath("app")});
  });
  const auto breakdown = root.Resolve<SpendingBreakdownViewModel>();
  const auto trends = root.Resolve<SpendingTrendsViewModel>();
  const auto income_expense = root.Resolve<IncomeExpenseViewModel>();
  ASSERT_NE(breakdown, nullptr);
  ASSERT_NE(trends, nullptr);
  ASSERT_NE(income_expense, nullptr);
  EXPECT_EQ(root.Resolve<SpendingBreakdownViewModel>(), breakdown);
  EXPECT_EQ(root.Resolve<IncomeExpenseViewModel>(), income_expense);
  EXPECT_EQ(breakdown->FilterBar()->GroupModeOptions(),
            (QStringList{"Category", "Group", "Payee"}));
  EXPECT_EQ(trends->FilterBar()->GroupModeOptions(), (QStringList{"Category", "Group"}));
}

}  // namespace
}  // namespace quintavel::testing
