#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"

namespace quintavel::testing {
namespace {

class MainViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ViewLocator::Reset();
    ViewRegistry::Register();
    view_ = LoadView(QStringLiteral("MainView"), shell_.Make().get());
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
  }
  void TearDown() override {
    QmlViewTest::TearDown();
    ViewLocator::Reset();
  }

  QQuickItem* Find(const char* name) const {
    return view_->findChild<QQuickItem*>(QLatin1String(name));
  }
  void Click(const char* name) {
    QQuickItem* item = Find(name);
    ASSERT_NE(item, nullptr) << name;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&Window(), Qt::LeftButton, {}, centre.toPoint());
    DrainEvents();
  }

  QTemporaryDir folder_;
  ShellFixture shell_{folder_.path()};
  QObject* view_ = nullptr;
};

TEST_F(MainViewTest, AScreenWithoutAViewShowsTheNotRegisteredTextAfterAClickOnItsEntry) {
  MainViewModel& main = *shell_.main;
  EXPECT_TRUE(Find("WelcomePanel")->isVisible());
  // Entries that need a journal are off until one is loaded; Settings is always on.
  EXPECT_FALSE(Find("PlanEntry")->isEnabled());

  Click("SettingsEntry");

  EXPECT_TRUE(main.IsSettingsActive());
  EXPECT_FALSE(Find("WelcomePanel")->isVisible());
  QQuickItem* missing = Find("NotRegisteredText");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->isVisible());
  EXPECT_EQ(missing->property("text").toString(),
            "View for SettingsViewModel not registered in ViewRegistry");
}

TEST_F(MainViewTest, TheWidthSetsTheLayoutModeAndTheErrorStripFollowsTheMessage) {
  MainViewModel& main = *shell_.main;
  auto* view = qobject_cast<QQuickItem*>(view_);
  view->setWidth(800);
  ASSERT_TRUE(WaitUntil([&] { return main.LayoutMode() == LayoutMode::Tablet; }));
  view->setWidth(599);
  ASSERT_TRUE(WaitUntil([&] { return main.LayoutMode() == LayoutMode::Mobile; }));
  view->setWidth(1200);
  ASSERT_TRUE(WaitUntil([&] { return main.LayoutMode() == LayoutMode::Desktop; }));

  QQuickItem* strip = Find("ErrorStrip");
  ASSERT_NE(strip, nullptr);
  EXPECT_FALSE(strip->isVisible());
  main.SetErrorMessage(QStringLiteral("Failed to load journal: boom"));
  EXPECT_TRUE(strip->isVisible());
  // The strip's own button is tested with the shared controls; here its command is the shell's.
  EXPECT_EQ(strip->property("dismissCommand").value<QObject*>(), main.DismissErrorCommand());
  main.DismissErrorCommand()->Execute();
  EXPECT_TRUE(main.ErrorMessage().isEmpty());
  EXPECT_FALSE(strip->isVisible());
}

TEST_F(MainViewTest, TheTermsPanelTakesTheAgreementBeforeContinuing) {
  MainViewModel& main = *shell_.main;
  WaitFor(main.InitializeAsync());
  QQuickItem* panel = Find("TermsPanel");
  ASSERT_TRUE(panel->isVisible());
  EXPECT_FALSE(Find("AcceptTermsButton")->isEnabled());

  Click("TermsCheckBox");
  EXPECT_TRUE(main.IsTermsAccepted());
  Click("AcceptTermsButton");

  ASSERT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));
  EXPECT_TRUE(WaitFor(shell_.settings->LoadAsync()).TermsAccepted);
}

}  // namespace
}  // namespace quintavel::testing
