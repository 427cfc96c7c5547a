/*
 * Loads the SettingsView QML over a settings fixture and works it with clicks and typing, checking
 * the view model, the stored settings and which controls are visible. The settings are loaded
 * before the view, so that it opens with finished values. The column is longer than its window may
 * be, so Press scrolls an item into view and lays out before it clicks. Saving runs in the
 * background: the view model is checked at once, the stored settings through WaitUntil. A second
 * fixture covers an installed release, which has to be offered before the settings load.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/SettingsScreen.h"
#include "Ui/Themes/Theme.h"
#include "Ui/Views/FocusChain.h"

namespace quintavel::testing {
namespace {

// Scrolls the settings column so that `item` is near its top.
void ScrollTo(QQuickItem* view, QQuickItem* item) {
  // Two steps are needed: the scroller's content item is the flickable, and the flickable's own
  // content item holds the column that moves.
  QQuickItem* flickable = FindItem(view, "Scroller")->property("contentItem").value<QQuickItem*>();
  // Measured against the moving content, so the result is the same wherever the column is scrolled
  // to at the time.
  const double top =
      item->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
  // Leaves 40 above the item and stops at the top: an item at 300 scrolls to 260, one at 25 to 0.
  flickable->setProperty("contentY", std::max(0.0, top - 40));
}

class SettingsViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    // Waiting here means the view is first built from loaded settings, so no test sees it change
    // from defaults.
    WaitFor(Vm().LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SettingsView"), screen_.VmPtr()));
    ASSERT_NE(view_, nullptr);
    Layout();
  }

  SettingsViewModel& Vm() { return screen_.Vm(); }
  // Rendering a frame runs the pending layout; items that were just shown, hidden or scrolled have
  // no final position before that.
  void Layout() {
    Window().grabWindow();
    DrainEvents();
  }
  QQuickItem* Named(const char* name) { return FindItem(view_, name); }
  // Tells whether the item and its parents are visible, not whether it is scrolled into the
  // window.
  bool Shown(const char* name) { return Named(name)->isVisible(); }
  // Brings the item into the scrolled area, then clicks it for real.
  void Press(const char* name) {
    QQuickItem* item = Named(name);
    // A click goes to a point in the window, so an item outside the scrolled area would not
    // receive it.
    Reveal(item);
    Click(item);
    DrainEvents();
  }
  void Reveal(QQuickItem* item) {
    ScrollTo(view_, item);
    Layout();
  }
  // Sends one key press per character, so limits on length and updates while typing act as they do
  // for a user. Only Latin-1 characters can be sent.
  void Type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
    DrainEvents();
  }

  SettingsScreen screen_;
  QQuickItem* view_ = nullptr;
  Theme theme_;
};

TEST_F(SettingsViewTest, TypingANameSavesItWhenTypingPauses) {
  Press("UserNameBox");
  Type(QStringLiteral("Robin"));
  EXPECT_EQ(Vm().UserName(), QStringLiteral("Robin"));
  // The view model has the name at once, while storing it waits for a pause in typing.
  EXPECT_TRUE(
      WaitUntil([this] { return screen_.StoredSettings().UserName == QStringLiteral("Robin"); }));
}

TEST_F(SettingsViewTest, TheSymbolBoxTakesThreeCharactersAndWritesBackOnFocusLoss) {
  Press("SymbolBox");
  // Selects the present symbol so that typing replaces it. With "$" left in place, the limit of
  // three would give other text.
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  Type(QStringLiteral("CHFX"));
  // The fourth character, X, is refused by the box.
  EXPECT_EQ(Named("SymbolBox")->property("text").toString(), QStringLiteral("CHF"));
  // The box keeps its text to itself while it has the focus, so a half-typed symbol does not reach
  // the amounts.
  EXPECT_EQ(Vm().CurrencySymbol(), QStringLiteral("$"));
  // Clicking another box takes the focus away, which is what writes the symbol back.
  Press("UserNameBox");
  EXPECT_EQ(Vm().CurrencySymbol(), QStringLiteral("CHF"));
  // The shell's formatter has to follow as well, since the view model's value alone would not
  // change how amounts are written.
  EXPECT_EQ(screen_.Shell().formatter->Config().Symbol, QStringLiteral("CHF"));
}

TEST_F(SettingsViewTest, BannersShowTheirTextUntilDismissed) {
  EXPECT_FALSE(Shown("ErrorBanner"));
  // This fixture is not an installed release, so the check fails at once with a message and gives
  // the banner something to display.
  WaitFor(Vm().CheckForUpdatesAsync());
  Layout();
  ASSERT_TRUE(Shown("ErrorBanner"));
  EXPECT_EQ(FindItem(Named("ErrorBanner"), "BannerText")->property("text").toString(),
            QStringLiteral("Updates are not supported in this installation."));
  Click(FindItem(Named("ErrorBanner"), "DismissButton"));
  DrainEvents();
  // Dismissing clears the message in the view model; the banner goes because its text has gone.
  EXPECT_TRUE(Vm().ErrorMessage().isEmpty());
  Layout();
  EXPECT_FALSE(Shown("ErrorBanner"));
}

TEST_F(SettingsViewTest, TheKeyBoxAndSaveGiveWayToClearOnceAKeyIsStored) {
  EXPECT_TRUE(Shown("ApiKeyBox"));
  EXPECT_FALSE(Shown("ClearKeyButton"));
  Press("ApiKeyBox");
  Type(QStringLiteral("key42"));
  // Unlike the currency symbol, the key reaches the view model while the box still has the focus.
  EXPECT_EQ(Vm().TwelveDataApiKeyInput(), QStringLiteral("key42"));
  Press("SaveKeyButton");
  // The key is stored in the background, and the boxes change places only when that is done.
  ASSERT_TRUE(WaitUntil([this] { return Vm().HasTwelveDataKey(); }));
  Layout();
  EXPECT_FALSE(Shown("ApiKeyBox"));
  EXPECT_FALSE(Shown("SaveKeyButton"));
  EXPECT_TRUE(Shown("ClearKeyButton"));
  EXPECT_TRUE(Shown("SuccessBanner"));
}

TEST_F(SettingsViewTest, TheToolCardFollowsTheToolsState) {
  using S = HarrowmintState;
  // The state is set directly on the tool, and the card has to follow through its bindings alone.
  screen_.Tool().SetState(S::NotInstalledState{});
  Layout();
  EXPECT_TRUE(Shown("InstallButton"));
  EXPECT_FALSE(Shown("ToolCheckButton"));
  EXPECT_FALSE(Shown("ToolVersion"));
  EXPECT_EQ(Named("StatusBadge")->property("color").value<QColor>(), theme_.Warning());
  EXPECT_EQ(Named("StatusText")->property("text").toString(), QStringLiteral("Not Installed"));

  screen_.Tool().SetState(S::UpdateAvailable{QStringLiteral("1.2.0"), QStringLiteral("1.3.0")});
  Layout();
  EXPECT_FALSE(Shown("InstallButton"));
  EXPECT_TRUE(Shown("ToolCheckButton"));
  EXPECT_TRUE(Shown("ToolUpdateButton"));
  // An available update keeps the good colour, since the installed version still works; the
  // warning colour above belongs to a missing tool.
  EXPECT_EQ(Named("StatusBadge")->property("color").value<QColor>(), theme_.Positive());
  EXPECT_EQ(Named("StatusText")->property("text").toString(),
            QStringLiteral("1.2.0 (Update available: 1.3.0)"));

  screen_.Tool().SetState(S::Downloading{QStringLiteral("Downloading..."), 0.4});
  Layout();
  // Only isEnabled is checked, because which of these buttons are visible is a separate matter
  // while a download runs.
  for (const char* name : {"InstallButton", "ToolCheckButton", "ToolUpdateButton"}) {
    EXPECT_FALSE(Named(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(Named("BrowseButton")->isEnabled());
  // The progress is a fraction and reaches the bar unscaled.
  EXPECT_DOUBLE_EQ(Named("DownloadProgress")->property("value").toDouble(), 0.4);
}

TEST_F(SettingsViewTest, BrowseShowsResetAndResetHidesIt) {
  // Answers the file request with a fixed path, so no dialog opens. The lambda captures nothing,
  // so its coroutine does not depend on the lambda object staying alive.
  screen_.Shell().dialogs->SetFilePicker(
      [](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        co_return PickedLocation{QStringLiteral("/opt/tools/harrowmint")};
      });
  EXPECT_FALSE(Shown("ResetButton"));
  Press("BrowseButton");
  ASSERT_TRUE(WaitUntil([this] { return Vm().IsUsingCustomHarrowmintLocation(); }));
  Layout();
  EXPECT_TRUE(Shown("ResetButton"));
  EXPECT_EQ(Named("LocationBox")->property("text").toString(),
            QStringLiteral("/opt/tools/harrowmint"));
  Press("ResetButton");
  ASSERT_TRUE(WaitUntil([this] { return !Vm().IsUsingCustomHarrowmintLocation(); }));
  // Waited for separately, as the view model can change before the new settings are stored. The
  // stored location is then empty, not an old path.
  ASSERT_TRUE(WaitUntil([this] { return !screen_.StoredSettings().HarrowmintLocation; }));
  Layout();
  EXPECT_FALSE(Shown("ResetButton"));
}

TEST_F(SettingsViewTest, AClickOnTheSwitchStoresTheNewState) {
  // The test needs the switch to start on, or the click would turn it on and the checks below
  // would mean nothing.
  ASSERT_TRUE(Vm().AutoUpdateEnabled());
  Press("AutoUpdateSwitch");
  EXPECT_FALSE(Vm().AutoUpdateEnabled());
  ASSERT_TRUE(WaitUntil([this] { return !screen_.StoredSettings().AutoUpdateEnabled; }));
}

TEST_F(SettingsViewTest, ANavigationRequestScrollsToTheHighlightedToolCard) {
  // At a height of 300 the tool card lies below the visible part, so reaching it takes a scroll
  // that contentY can reveal.
  Window().resize(800, 300);
  Layout();
  QQuickItem* flickable = Named("Scroller")->property("contentItem").value<QQuickItem*>();
  ASSERT_EQ(flickable->property("contentY").toDouble(), 0);
  // A named local, so it lives until the send is awaited at the end of the test.
  const NavigateToSettingsHarrowmint request;
  // Not awaited yet: the highlight lasts only until the send completes, so it has to be checked
  // while that is still running.
  auto navigation = screen_.Shell().bus->SendAsync(request);
  ASSERT_TRUE(Vm().HighlightHarrowmint());
  ASSERT_TRUE(WaitUntil([flickable] { return flickable->property("contentY").toDouble() > 0; }));
  Layout();
  // border is a grouped property, so it is read as an object first and its colour from there.
  EXPECT_EQ(Named("HarrowmintSection")
                ->property("border")
                .value<QObject*>()
                ->property("color")
                .value<QColor>(),
            theme_.AccentSecondary());
  WaitFor(std::move(navigation));
  Layout();
  // Once the request is finished the border is fully transparent again.
  EXPECT_EQ(Named("HarrowmintSection")
                ->property("border")
                .value<QObject*>()
                ->property("color")
                .value<QColor>()
                .alpha(),
            0);
}

// Has no SetUp of its own, because the release has to be offered before the settings are loaded.
class SettingsViewReleaseTest : public QmlViewTest {
 protected:
  SettingsScreen screen_{/*installed_release=*/true};
};

TEST_F(SettingsViewReleaseTest, RestartToUpdateAppearsOnceTheReleaseIsReady) {
  screen_.OfferRelease();
  WaitFor(screen_.Vm().LoadAsync());
  auto* view = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SettingsView"), screen_.VmPtr()));
  ASSERT_NE(view, nullptr);
  Window().grabWindow();
  DrainEvents();
  // Offering a release is not enough: the button waits for the check started below.
  EXPECT_FALSE(FindItem(view, "RestartButton")->isVisible());
  ScrollTo(view, FindItem(view, "CheckUpdatesButton"));
  Window().grabWindow();
  DrainEvents();
  Click(FindItem(view, "CheckUpdatesButton"));
  // The button is looked up on each try, and it appears only after the check has run in the
  // background.
  ASSERT_TRUE(WaitUntil([view] { return FindItem(view, "RestartButton")->isVisible(); }));
  EXPECT_EQ(FindItem(view, "AvailableVersion")->property("text").toString(),
            QStringLiteral("1.3.0"));
  EXPECT_TRUE(FindItem(view, "CheckUpdatesButton")->isEnabled());
}

TEST_F(SettingsViewTest, TabGoesThroughEveryCardInOrderAndScrollsEachStopIntoView) {
  Window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  Window().contentItem()->forceActiveFocus();
  // Hidden controls take no stop, so ClearKeyButton and ResetButton are missing here, and the tool
  // card offers InstallButton because the tool is not installed.
  const QStringList order{"UserNameBox",   "ThemeBox",         "CurrencyPresetBox",  "SymbolBox",
                          "PositionBox",   "AutoFetchBox",     "TwelveDataLink",     "ApiKeyBox",
                          "SaveKeyButton", "AutoUpdateSwitch", "CheckUpdatesButton", "LocationBox",
                          "BrowseButton",  "InstallButton"};
  for (const QString& name : order) {
    // One Tab at a time, so that the position is checked before the next stop scrolls the column
    // again.
    const std::vector<FocusStop> stop = TabThrough(Window(), 1);
    EXPECT_EQ(stop[0].Name, name);
    EXPECT_TRUE(stop[0].Drawn) << name.toStdString();
    // What has the keys is on the screen.
    QQuickItem* focused = Window().activeFocusItem();
    ASSERT_NE(focused, nullptr) << name.toStdString();
    // In scene coordinates, where the window reaches from 0 to its height; the whole control has
    // to fit between the two.
    const QRectF area = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
    EXPECT_GE(area.top(), 0) << name.toStdString();
    EXPECT_LE(area.bottom(), Window().height()) << name.toStdString();
  }
  // The About card's three links, then round to the top.
  const std::vector<FocusStop> rest = TabThrough(Window(), 4);
  // The three links all report the name of their section, and the fourth Tab shows that the chain
  // closes at the first box.
  EXPECT_EQ(NamesOf(rest),
            QStringList({"AboutSection", "AboutSection", "AboutSection", "UserNameBox"}));
  for (const FocusStop& stop : rest) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
}

}  // namespace
}  // namespace quintavel::testing
