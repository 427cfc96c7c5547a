#include <gtest/gtest.h>

#include <QQuickItem>

#include "Support/QmlViewTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/FixtureModals.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"

namespace quintavel::testing {
namespace {

// Lets the views a Loader dropped go (deleted later).
void Settle() {
  DrainEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString FixtureUrl(const char* name) {
  return QUrl::fromLocalFile(
             TestDataPath(QStringLiteral("Ui/Fixtures/") + QString::fromLatin1(name)))
      .toString();
}

class ViewLocatorTest : public QmlViewTest {
 protected:
  ViewLocatorTest() {
    ViewLocator::Reset();
    ViewLocator::Register<FixtureScreenViewModel>(FixtureUrl("ScreenFixtureView.qml"));
    ViewLocator::RegisterMobile<FixtureScreenViewModel>(FixtureUrl("PhoneScreenFixtureView.qml"));
    ViewLocator::Register<TitledModal>(FixtureUrl("ModalFixtureView.qml"));
    ViewLocator::SetUseMobileViews([this] { return phone_; });
  }
  ~ViewLocatorTest() override { ViewLocator::Reset(); }

  static QString Built(const QObject* view_model) {
    const std::optional<QUrl> url = ViewLocator::Build(view_model);
    return url ? url->fileName() : QStringLiteral("none");
  }

  bool phone_ = false;
  FixtureScreenViewModel screen_;
  TitledModal modal_{QStringLiteral("Add price")};
  DerivedScreenViewModel derived_;
};

TEST_F(ViewLocatorTest, EachRegisteredViewModelGetsItsViewAndThePhoneViewInThePhoneLayout) {
  EXPECT_EQ(Built(&screen_), "ScreenFixtureView.qml");
  EXPECT_EQ(Built(&modal_), "ModalFixtureView.qml");
  phone_ = true;
  EXPECT_EQ(Built(&screen_), "PhoneScreenFixtureView.qml");
  EXPECT_EQ(Built(&modal_), "ModalFixtureView.qml") << "no phone view: the wide one";
  ViewLocator::SetUseMobileViews(nullptr);
  EXPECT_EQ(Built(&screen_), "ScreenFixtureView.qml") << "unset counts as not phone";
}

TEST_F(ViewLocatorTest, OnlyTheExactClassMatchesAndOthersGetTheNotRegisteredText) {
  EXPECT_EQ(Built(&derived_), "none");
  EXPECT_EQ(ViewLocator::NotRegisteredText(&derived_),
            "View for DerivedScreenViewModel not registered in ViewRegistry");
  EXPECT_EQ(Built(nullptr), "none");
}

TEST_F(ViewLocatorTest, MatchesViewModelsOnly) {
  QObject plain;
  EXPECT_TRUE(ViewLocator::Match(&screen_));
  EXPECT_TRUE(ViewLocator::Match(&modal_));
  EXPECT_FALSE(ViewLocator::Match(&plain));
  EXPECT_FALSE(ViewLocator::Match(nullptr));
}

TEST_F(ViewLocatorTest, RegisteringAgainKeepsTheLastViewInTheFirstPlace) {
  ViewLocator::Register<FixtureScreenViewModel>(FixtureUrl("ModalFixtureView.qml"));
  EXPECT_EQ(Built(&screen_), "ModalFixtureView.qml");
  ASSERT_EQ(ViewLocator::DesktopEntries().size(), 2u);
  EXPECT_EQ(ViewLocator::DesktopEntries()[0].view_model,
            "quintavel::testing::FixtureScreenViewModel");
}

TEST_F(ViewLocatorTest, ViewsOfTheModuleAreFoundByTypeNameWhereverTheyLie) {
  EXPECT_EQ(ViewLocator::ViewUrl(QStringLiteral("MainView")),
            QUrl(QStringLiteral("qrc:/qt/qml/Quintavel/Ui/Views/MainView.qml")));
  EXPECT_EQ(ViewLocator::ViewUrl(QStringLiteral("NoSuchView")), std::nullopt);
}

TEST_F(ViewLocatorTest, TheRegistryMapsEveryScreenAndTheThreePhoneViews) {
  ViewLocator::Reset();
  ViewRegistry::Register();
  const auto desktop = ViewLocator::DesktopEntries();
  const auto phone = ViewLocator::MobileEntries();
  ASSERT_EQ(desktop.size(), 31u);
  EXPECT_EQ(desktop.front().view_model, "quintavel::PlanViewModel");
  EXPECT_EQ(desktop.front().view, "PlanView");
  EXPECT_EQ(desktop[23].view_model, "quintavel::AddPriceViewModel");
  EXPECT_EQ(desktop.back().view, "GainLossReportView");
  for (const auto& entry : desktop) {
    EXPECT_EQ(entry.view_model,
              QStringLiteral("quintavel::") + entry.view.chopped(4) + QStringLiteral("ViewModel"))
        << entry.view.toStdString();
  }
  ASSERT_EQ(phone.size(), 3u);
  EXPECT_EQ(phone[0].view_model, "quintavel::RecordsViewModel");
  EXPECT_EQ(phone[0].view, "MobileRecordsView");
  EXPECT_EQ(phone[1].view, "MobileHistoryView");
  EXPECT_EQ(phone[2].view_model, "quintavel::IncomeExpenseViewModel");
}

// The host that QML shows view models through.
class ViewLocatorHostTest : public ViewLocatorTest {
 protected:
  QQuickItem* LoadHost(QObject* view_model) {
    QObject* root = LoadViewFromUrl(QUrl(FixtureUrl("ViewHostFixture.qml")), view_model);
    if (!root) return nullptr;
    return root->findChild<QQuickItem*>(QStringLiteral("Host"));
  }
  static QQuickItem* View(QQuickItem* host) { return host->property("view").value<QQuickItem*>(); }
  static QString Text(QQuickItem* host, const char* name) {
    auto* text = host->findChild<QQuickItem*>(QString::fromLatin1(name));
    return text ? text->property("text").toString() : QStringLiteral("<none>");
  }
};

TEST_F(ViewLocatorHostTest, ShowsTheViewOfItsViewModel) {
  QQuickItem* host = LoadHost(&screen_);
  ASSERT_NE(host, nullptr);
  QQuickItem* view = View(host);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->property("kind").toString(), "wide");
  EXPECT_EQ(view->property("viewModel").value<QObject*>(), &screen_);
  EXPECT_EQ(Text(host, "TitleText"), "Groceries");
  EXPECT_FALSE(host->findChild<QQuickItem*>(QStringLiteral("NotRegisteredText"))->isVisible());
}

TEST_F(ViewLocatorHostTest, AViewModelWithoutAViewShowsTheNotRegisteredText) {
  QQuickItem* host = LoadHost(&derived_);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(View(host), nullptr);
  EXPECT_EQ(Text(host, "NotRegisteredText"),
            "View for DerivedScreenViewModel not registered in ViewRegistry");
}

TEST_F(ViewLocatorHostTest, ALayoutChangeBuildsANewViewFromThePhoneTable) {
  QObject* root = LoadViewFromUrl(QUrl(FixtureUrl("ViewHostFixture.qml")), &screen_);
  ASSERT_NE(root, nullptr);
  auto* host = root->findChild<QQuickItem*>(QStringLiteral("Host"));
  QPointer<QQuickItem> wide = View(host);
  ASSERT_TRUE(wide);

  phone_ = true;
  root->setProperty("phone", true);
  Settle();
  QQuickItem* phone_view = View(host);
  ASSERT_NE(phone_view, nullptr);
  EXPECT_EQ(phone_view->property("kind").toString(), "phone");
  EXPECT_EQ(phone_view->property("viewModel").value<QObject*>(), &screen_);

  phone_ = false;
  root->setProperty("phone", false);
  Settle();
  EXPECT_EQ(View(host)->property("kind").toString(), "wide");
  EXPECT_FALSE(wide) << "every build makes a new view";
}

TEST_F(ViewLocatorHostTest, SwitchingViewModelsReplacesTheView) {
  QObject* root = LoadViewFromUrl(QUrl(FixtureUrl("ViewHostFixture.qml")), &screen_);
  ASSERT_NE(root, nullptr);
  auto* host = root->findChild<QQuickItem*>(QStringLiteral("Host"));
  root->setProperty("viewModel", QVariant::fromValue<QObject*>(&modal_));
  Settle();
  EXPECT_EQ(Text(host, "TitleText"), "Add price");
  root->setProperty("viewModel", QVariant::fromValue<QObject*>(nullptr));
  Settle();
  EXPECT_EQ(View(host), nullptr);
}

}  // namespace
}  // namespace quintavel::testing
