/*
 * Drives the YNAB import page with mouse and key events over two canned budgets, then checks both
 * the QML items and the view model behind them. Each test awaits `LoadForImportAsync` before
 * `Show`, so the page is built over a view model that has finished loading; a token put into the
 * secrets before that load makes the page start out connected. Connecting, disconnecting and
 * opening the flyout take effect some time after the press, which is why those checks poll with
 * `WaitUntil`.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/SimpleFinScreen.h"

namespace quintavel::testing {
namespace {

class YnabApiViewTest : public QmlViewTest {
 protected:
  YnabApiViewTest() {
    EXPECT_TRUE(screen_.Load("account Assets:Checking\n"));
    screen_.SetYnab(QStringLiteral("tok"),
                    R"({"data": {"budgets": [{"id": "b1", "name": "Home"},
                                             {"id": "b2", "name": "Holiday"}]}})");
  }
  void TearDown() override { QmlViewTest::TearDown(); }

  void Show(int width = 1000) {
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("YnabApiView"), screen_.ynab.get()));
    ASSERT_NE(view_, nullptr);
    Window().resize(width, 700);
    view_->setSize(QSizeF(width, 700));
    DrainEvents();
  }
  void ClickCentre(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&Window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    DrainEvents();
  }
  YnabApiViewModel& Page() { return *screen_.ynab; }

  WebImportScreen screen_;
  QQuickItem* view_ = nullptr;
};

TEST_F(YnabApiViewTest, ATokenTypedAndConnectedShowsTheBudgetsAndDisconnectTakesTwoPresses) {
  WaitFor(Page().LoadForImportAsync(nullptr));
  // The narrow width matters: at 599 the header is expected to be 56 high, while the other test's
  // default of 1000 gives 70.
  Show(599);
  EXPECT_EQ(FindItem(view_, "YnabApiViewHeader")->height(), 56);
  EXPECT_TRUE(FindItem(view_, "TokenCard")->isVisible());
  EXPECT_FALSE(FindItem(view_, "ImportDropDown")->isVisible());
  EXPECT_FALSE(FindItem(view_, "BudgetCard")->isVisible());

  ClickCentre(FindItem(view_, "TokenBox"));
  // Iterating a QByteArray leaves out the literal's terminating zero, which a loop over the bare
  // literal would send as a fourth key.
  for (const char c : QByteArray("tok")) QTest::keyClick(&Window(), c);
  QTest::keyClick(&Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return FindItem(view_, "BudgetCard")->isVisible(); }))
      << Page().ErrorMessageText().toStdString();
  EXPECT_EQ(FindItem(view_, "TokenBox")->property("text").toString(), "");
  QQuickItem* budgets = FindItem(view_, "BudgetList");
  EXPECT_EQ(budgets->property("currentText").toString(), "Home");
  EXPECT_TRUE(FindItem(view_, "ImportDropDown")->isVisible());

  // Disarmed by a press on the hint, done by two presses of the button.
  QQuickItem* disconnect = FindItem(view_, "DisconnectButton");
  ClickCentre(disconnect);
  ASSERT_TRUE(WaitUntil([&] { return Page().IsDisconnectArmed(); }));
  ClickCentre(FindItem(view_, "BudgetHint"));
  EXPECT_FALSE(Page().IsDisconnectArmed());
  ClickCentre(disconnect);
  ASSERT_TRUE(WaitUntil([&] { return Page().IsDisconnectArmed(); }));
  ClickCentre(disconnect);
  ASSERT_TRUE(WaitUntil([&] { return FindItem(view_, "TokenCard")->isVisible(); }));
  // QString's comparison treats null and empty alike, so either one passes as a forgotten token.
  EXPECT_EQ(screen_.secrets->values[YnabApiViewModel::kTokenKey], QString());
}

TEST_F(YnabApiViewTest, TheFlyoutHoldsTheFiltersAndAnErrorShowsInTheBanner) {
  screen_.secrets->values[YnabApiViewModel::kTokenKey] = QStringLiteral("tok");
  WaitFor(Page().LoadForImportAsync(nullptr));
  Show();
  EXPECT_EQ(FindItem(view_, "YnabApiViewHeader")->height(), 70);
  ClickCentre(FindItem(view_, "ImportDropDown"));
  QQuickItem* skip = FindItem(view_, "SkipAllocationsCheck");
  ASSERT_TRUE(WaitUntil([&] { return skip->isVisible(); }));
  ClickCentre(skip);
  EXPECT_TRUE(Page().SkipBudgetAllocations());
  ClickCentre(FindItem(view_, "IgnoreAfterCheck"));
  // A single press turns the filter off, so it starts out enabled, and its picker is disabled
  // along with it.
  EXPECT_FALSE(Page().IgnoreAfterEnabled());
  EXPECT_FALSE(FindItem(view_, "IgnoreAfterPicker")->isEnabled());

  QQuickItem* banner = FindItem(view_, "YnabApiError");
  EXPECT_FALSE(banner->isVisible());
  // With -1 no budget is selected, so the import press has to end in the error banner.
  Page().SetSelectedBudgetIndex(-1);
  ClickCentre(FindItem(view_, "FlyoutImportButton"));
  ASSERT_TRUE(WaitUntil([&] { return banner->isVisible(); }));
  EXPECT_EQ(Page().ErrorMessageText(), "Please select a budget.");
}

}  // namespace
}  // namespace quintavel::testing
