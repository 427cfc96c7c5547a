/*
 * Drives the real main view in a window with simulated clicks, keys and widths, then checks both
 * the view model and the visible items. The base fixture loads the view over a shell kept in a
 * temporary folder and finds items by object name. Because many effects arrive through posted
 * events or coroutines, the helpers drain events after input and the tests wait for conditions
 * with a deadline-style poll. Two derived fixtures add remembered journals and a screen with a
 * text box.
 */
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/FixtureModals.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/Themes/Theme.h"

namespace quintavel::testing {
namespace {

class MainViewTest : public QmlViewTest {
 protected:
  // The registry must be filled before the view is loaded, because the view's screens are looked
  // up through it. Key events go to the focus item of an active window, so the fixture waits for
  // exposure and activation before a test sends input.
  void SetUp() override {
    ViewLocator::Reset();
    ViewRegistry::Register();
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("MainView"), shell_.Make().get()));
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    Window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  }
  // The base class tears down first, then the registrations are dropped so that they do not carry
  // over into the next test.
  void TearDown() override {
    QmlViewTest::TearDown();
    ViewLocator::Reset();
  }

  // Items of the view, and of the popups the view opened (they live in the window's overlay).
  QQuickItem* Find(const char* name) {
    // The view's own object tree is searched first and the window's content second, so an item of
    // the view wins over a popup's item with the same name. Hidden items are found too, which lets
    // tests check that something is not visible. The result is null when neither search matches.
    if (auto* item = view_->findChild<QQuickItem*>(QLatin1String(name))) return item;
    return Window().contentItem()->findChild<QQuickItem*>(QLatin1String(name));
  }
  // The visible items of that name, in the order of the visual tree (a list's rows top to
  // bottom); popups' items live in the window's overlay.
  QList<QQuickItem*> FindAll(const char* name) {
    QList<QQuickItem*> found;
    // A std::function rather than a plain auto lambda, because the lambda has to call itself by
    // name.
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
      // An invisible item ends the descent, so its whole subtree is left out. A closed menu
      // therefore adds no rows to the result.
      if (!item->isVisible()) return;
      if (item->objectName() == QLatin1String(name)) found.append(item);
      for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(Window().contentItem());
    return found;
  }
  // The point is in the item's own coordinates; the window needs it in scene coordinates. Draining
  // events afterwards lets handlers that were queued by the click run before the caller checks
  // anything.
  void ClickAt(QQuickItem* item, QPointF at) {
    QTest::mouseClick(&Window(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    DrainEvents();
  }
  // Clicks the centre of the item. The position is read only after polishing, since a stale layout
  // would send the click to where the item used to be. A failed assertion returns from this helper
  // alone, and the calling test carries on.
  void Click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    // Lets the layout catch up with what just changed (it is polished before the next frame).
    ASSERT_TRUE(QQuickTest::qWaitForPolish(&Window()));
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    ClickAt(item, QPointF(item->width() / 2, item->height() / 2));
  }
  void Click(const char* name) { Click(Find(name)); }
  // Resizes the view and not the window, then lets the posted layout update run.
  void SetWidth(double width) {
    view_->setWidth(width);
    DrainEvents();
  }
  QObject* Popup(const char* name) const { return view_->findChild<QObject*>(QLatin1String(name)); }
  // The popup must exist under that name in the view's object tree, as its property is read
  // without a null check.
  bool IsOpen(const char* popup) const { return Popup(popup)->property("visible").toBool(); }

  MainViewModel& Main() { return *shell_.main; }

  // Must stay above shell_, whose initializer reads the folder's path; members are initialized in
  // the order of declaration.
  QTemporaryDir folder_;
  ShellFixture shell_{folder_.path()};
  QQuickItem* view_ = nullptr;
};

TEST_F(MainViewTest, AScreenWithoutAViewShowsTheNotRegisteredTextAfterAClickOnItsEntry) {
  EXPECT_TRUE(Find("WelcomePanel")->isVisible());
  // Entries that need a journal are off until one is loaded; Settings is always on.
  EXPECT_FALSE(Find("PlanEntry")->isEnabled());

  Click("SettingsEntry");

  EXPECT_TRUE(Main().IsSettingsActive());
  EXPECT_FALSE(Find("WelcomePanel")->isVisible());
  QQuickItem* missing = Find("NotRegisteredText");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->isVisible());
  EXPECT_EQ(missing->property("text").toString(),
            "View for SettingsViewModel not registered in ViewRegistry");
}

TEST_F(MainViewTest, TheWidthSelectsTheLayoutModeOnceTheViewSettles) {
  // The pairs sit on both sides of each boundary: 599.9 is still Mobile and 600 is Tablet, 1023.9
  // is still Tablet and 1024 is Desktop.
  const std::pair<double, LayoutMode> cases[] = {
      {599.9, LayoutMode::Mobile}, {600, LayoutMode::Tablet}, {1023.9, LayoutMode::Tablet},
      {1024, LayoutMode::Desktop}, {300, LayoutMode::Mobile}, {1600, LayoutMode::Desktop},
  };
  for (const auto& [width, mode] : cases) {
    // From far away: a change of a pixel or less is no change.
    SetWidth(width < 800 ? 1500 : 200);
    SetWidth(width);
    EXPECT_TRUE(WaitUntil([&] { return Main().LayoutMode() == mode; })) << width;
  }
}

TEST_F(MainViewTest, APixelIsNoChangeAndABurstOfWidthsEndsInTheLastOnesMode) {
  SetWidth(1024);
  ASSERT_EQ(Main().LayoutMode(), LayoutMode::Desktop);
  SetWidth(1023);
  EXPECT_EQ(Main().LayoutMode(), LayoutMode::Desktop) << "a change of exactly 1 is ignored";
  // Measured from 1024, the last width that counted, this is a change of 1.5, although it is only
  // 0.5 away from the ignored 1023.
  SetWidth(1022.5);
  EXPECT_TRUE(WaitUntil([&] { return Main().LayoutMode() == LayoutMode::Tablet; }));

  SetWidth(1100);
  ASSERT_TRUE(WaitUntil([&] { return Main().LayoutMode() == LayoutMode::Desktop; }));
  // Created only after Desktop has been reached, so it counts nothing but changes caused by the
  // burst.
  QSignalSpy changes(&Main(), &MainViewModel::layoutModeChanged);
  // Both widths arrive before the posted update runs.
  view_->setWidth(800);
  view_->setWidth(1100);
  DrainEvents();
  EXPECT_EQ(Main().LayoutMode(), LayoutMode::Desktop);
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(MainViewTest, ThePhoneLayoutSwapsTheSidebarForTheTabBarAndWideningDoesNotReopenIt) {
  QQuickItem* sidebar = Find("Sidebar");
  QQuickItem* tabs = Find("BottomTabBar");
  EXPECT_TRUE(sidebar->isVisible());
  EXPECT_EQ(sidebar->width(), 200);
  EXPECT_FALSE(tabs->isVisible());

  SetWidth(500);
  ASSERT_TRUE(WaitUntil([&] { return Main().IsPhoneLayout(); }));
  EXPECT_FALSE(Main().IsSidebarOpen());
  EXPECT_FALSE(sidebar->isVisible());
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_EQ(Find("ContentArea")->x(), 0);
  // Before a journal is open only "More" works.
  for (const char* tab : {"PlanTab", "RecordsTab", "AccountsTab", "ReflectTab"}) {
    EXPECT_FALSE(Find(tab)->isEnabled()) << tab;
  }
  EXPECT_TRUE(Find("MoreTab")->isEnabled());

  SetWidth(1200);
  ASSERT_TRUE(WaitUntil([&] { return Main().LayoutMode() == LayoutMode::Desktop; }));
  EXPECT_FALSE(tabs->isVisible());
  // Going to the phone layout closed the sidebar, and widening leaves it closed: it comes back as
  // the 48 wide strip and not at its full 200.
  EXPECT_FALSE(Main().IsSidebarOpen());
  EXPECT_TRUE(sidebar->isVisible());
  EXPECT_EQ(sidebar->width(), 48) << "the strip of icons";
  EXPECT_EQ(Find("ContentArea")->x(), 48);
}

TEST_F(MainViewTest, OnATabletTheOpenPaneLiesOverTheContentAndAClickBesideItClosesIt) {
  SetWidth(800);
  ASSERT_TRUE(WaitUntil([&] { return Main().LayoutMode() == LayoutMode::Tablet; }));
  ASSERT_TRUE(Main().IsSidebarOpen());
  EXPECT_EQ(Find("Sidebar")->width(), 200);
  EXPECT_EQ(Find("ContentArea")->x(), 48) << "the content stays beside the icon strip";

  QQuickItem* content = Find("ContentArea");
  // A point 20 from the right edge is well clear of the open pane, which covers the left 200 of
  // the view.
  ClickAt(content, QPointF(content->width() - 20, content->height() / 2));
  EXPECT_FALSE(Main().IsSidebarOpen());
  EXPECT_EQ(Find("Sidebar")->width(), 48);

  // Opening a section from the opened pane closes it too.
  Click("SidebarButton");
  ASSERT_TRUE(Main().IsSidebarOpen());
  Click("SettingsEntry");
  EXPECT_TRUE(Main().IsSettingsActive());
  EXPECT_FALSE(Main().IsSidebarOpen());
}

TEST_F(MainViewTest, TheErrorStripFollowsTheMessageAndItsButtonClearsIt) {
  QQuickItem* strip = Find("ErrorStrip");
  EXPECT_FALSE(strip->isVisible());
  // An empty message counts as no message, so the strip must stay hidden.
  Main().SetErrorMessage(QStringLiteral(""));
  EXPECT_FALSE(strip->isVisible());
  Main().SetErrorMessage(QStringLiteral("Failed to load journal: boom"));
  EXPECT_TRUE(strip->isVisible());

  Click(strip->findChild<QQuickItem*>(QStringLiteral("DismissButton")));

  EXPECT_TRUE(Main().ErrorMessage().isEmpty());
  EXPECT_FALSE(strip->isVisible());
}

// A journal whose commits fail: the strip offers to go on without history, and its button lets
// edits through and closes the strip.
TEST_F(MainViewTest, WhileCommitsFailTheStripOffersToGoOnWithoutHistory) {
  const QString entry = folder_.filePath(QStringLiteral("books/main.journal"));
  QDir().mkpath(folder_.filePath(QStringLiteral("books")));
  QFile journal(entry);
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  journal.write("2026-01-02 Cafe\n    Expenses:Food  $3.00\n    Assets:Cash\n");
  journal.close();
  // This first load has to succeed and come before the index is overwritten: it is what creates
  // books/.git, and a file cannot be opened for writing in a folder that does not exist.
  ASSERT_TRUE(WaitFor(shell_.journal->LoadAsync(entry)).IsOk());
  QQuickItem* strip = Find("ErrorStrip");
  QQuickItem* action = strip->findChild<QQuickItem*>(QStringLiteral("ActionButton"));
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->isVisible());
  QFile index(folder_.filePath(QStringLiteral("books/.git/index")));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
  index.write("not an index");
  index.close();

  // Loading again makes the history meet the broken index. The load itself still succeeds, so the
  // journal stays usable while the strip reports the trouble.
  ASSERT_TRUE(WaitFor(shell_.journal->LoadAsync(entry)).IsOk());
  ASSERT_TRUE(QQuickTest::qWaitForPolish(&Window()));
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(action->isVisible());
  EXPECT_EQ(action->property("text").toString(), QStringLiteral("Go on without history"));
  Click(action);

  EXPECT_FALSE(Main().IsHistoryRefusingEdits());
  EXPECT_FALSE(strip->isVisible());
}

TEST_F(MainViewTest, TheCollapsedSidebarShowsIconsOnlyAndHidesTheJournalMenus) {
  for (const char* entry : {"OpenJournalButton", "NewJournalButton", "ImportButton"}) {
    EXPECT_TRUE(Find(entry)->isVisible()) << entry;
  }
  Click("SidebarButton");
  EXPECT_FALSE(Main().IsSidebarOpen());
  EXPECT_EQ(Find("Sidebar")->width(), 48);
  for (const char* entry : {"OpenJournalButton", "NewJournalButton", "ImportButton"}) {
    EXPECT_FALSE(Find(entry)->isVisible()) << entry;
  }
  EXPECT_TRUE(Find("SettingsEntry")->isVisible());
}

TEST_F(MainViewTest, ImportIsOffUntilAJournalIsOpenAndSaysWhyOnlyWhileOff) {
  QQuickItem* import = Find("ImportButton");
  EXPECT_FALSE(import->isEnabled());
  QObject* tool_tip = view_->findChild<QObject*>(QStringLiteral("DisabledToolTip"));
  ASSERT_NE(tool_tip, nullptr);
  // Hovering is enough to bring up the tip, which appears after a delay and so needs the wait. The
  // button is disabled at this point, so the tip must not depend on the button being enabled.
  QTest::mouseMove(&Window(), import->mapToScene(QPointF(20, import->height() / 2)).toPoint());
  EXPECT_TRUE(WaitUntil([&] { return tool_tip->property("visible").toBool(); }));
  EXPECT_EQ(tool_tip->property("text").toString(), "Open or create a journal first");
}

// The journal menu over real remembered journals: one folder holds a journal, the other is gone.
class JournalMenuTest : public MainViewTest {
 protected:
  // Runs after the base setup because it writes through the shell's settings. Only "books" is
  // created on disk; "gone/main.journal" is remembered but has no file, which gives each test one
  // journal that opens (row 0) and one that does not (row 1).
  void SetUp() override {
    MainViewTest::SetUp();
    QDir(folder_.path()).mkpath(QStringLiteral("books"));
    QFile journal(QDir(folder_.path()).filePath(QStringLiteral("books/main.journal")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("2026-01-02 Grocer\n    Expenses:Food    $5.00\n    Assets:Cash\n");
    journal.close();
    std::vector<JournalLocation> remembered{
        JournalLocation::LocalPath{
            QDir(folder_.path()).filePath(QStringLiteral("books/main.journal"))},
        JournalLocation::LocalPath{
            QDir(folder_.path()).filePath(QStringLiteral("gone/main.journal"))}};
    // The list is captured by value, so the update owns its copy and does not depend on this
    // function's locals.
    std::function<Settings(Settings)> remember = [remembered](Settings settings) {
      settings.RecentJournals = remembered;
      return settings;
    };
    WaitFor(shell_.settings->UpdateAsync(std::move(remember)));
  }

  // Waits until both remembered rows are visible, since the list fills in after the menu opens. It
  // can be used only while exactly two journals are remembered, and it expects the menu to be
  // closed beforehand.
  void OpenMenu() {
    Click("OpenJournalButton");
    ASSERT_TRUE(IsOpen("OpenJournalFlyout"));
    ASSERT_TRUE(WaitUntil([&] { return FindAll("RecentJournal").size() == 2; }));
  }
  void CloseMenu() {
    QTest::keyClick(&Window(), Qt::Key_Escape);
    DrainEvents();
    ASSERT_FALSE(IsOpen("OpenJournalFlyout"));
  }
  // The row counts visible bins from the top, starting at 0, and must be below their number.
  QColor BinColour(int row) {
    return FindAll("RemoveRecentJournalIcon").at(row)->property("color").value<QColor>();
  }
  Theme theme_;
};

TEST_F(JournalMenuTest, WithoutRememberedJournalsTheMenuOffersOnlyItsThreeCommands) {
  std::function<Settings(Settings)> forget = [](Settings settings) {
    // Clears the optional altogether, so the menu is tested with no list at all and not with an
    // empty one.
    settings.RecentJournals.reset();
    return settings;
  };
  WaitFor(shell_.settings->UpdateAsync(std::move(forget)));
  Click("OpenJournalButton");
  DrainEvents();
  EXPECT_FALSE(Find("RecentJournalsHeading")->isVisible());
  EXPECT_TRUE(FindAll("RecentJournal").isEmpty());
  for (const char* entry : {"OpenJournalFileButton", "CloneFromRemoteButton", "LoadDemoButton"}) {
    EXPECT_TRUE(Find(entry)->isVisible()) << entry;
  }
}

TEST_F(JournalMenuTest, AGoneJournalIsFadedAndCannotBeOpened) {
  OpenMenu();
  EXPECT_TRUE(Find("RecentJournalsHeading")->isVisible());
  const QList<QQuickItem*> rows = FindAll("RecentJournal");
  EXPECT_TRUE(rows[0]->isEnabled());
  EXPECT_FALSE(rows[1]->isEnabled());
  // Only the row's content is faded. In Qt Quick a disabled item disables its children, so the bin
  // must lie outside the disabled row to remain clickable.
  EXPECT_DOUBLE_EQ(rows[1]->property("contentItem").value<QQuickItem*>()->opacity(), 0.5);
  EXPECT_TRUE(FindAll("RemoveRecentJournal")[1]->isEnabled()) << "its bin still works";
}

TEST_F(JournalMenuTest, TheFirstClickOnABinArmsItClosingTheMenuDisarmsItAndTheSecondRemoves) {
  OpenMenu();
  const QColor normal = theme_.ContentSecondary();
  const QColor armed = theme_.Destructive();
  // If the theme gave both colours the same value, the comparisons below could not tell an armed
  // bin from a normal one.
  ASSERT_NE(normal, armed);
  EXPECT_EQ(BinColour(1), normal);

  Click(FindAll("RemoveRecentJournal")[1]);
  EXPECT_EQ(BinColour(1), armed);
  EXPECT_EQ(BinColour(0), normal);
  EXPECT_EQ(FindAll("RecentJournal").size(), 2);

  // Reopening must start from a disarmed state. If the arming survived, the next click would
  // already remove the journal instead of arming the bin again.
  CloseMenu();
  OpenMenu();
  EXPECT_EQ(BinColour(1), normal);
  Click(FindAll("RemoveRecentJournal")[1]);
  EXPECT_EQ(BinColour(1), armed) << "after the menu closed the click arms again";
  EXPECT_EQ(FindAll("RecentJournal").size(), 2);

  // This is the second click within one opening of the menu, so it removes the row. Removal goes
  // through the settings, hence the wait for the list to shrink from 2 to 1.
  Click(FindAll("RemoveRecentJournal")[1]);
  ASSERT_TRUE(WaitUntil([&] { return FindAll("RecentJournal").size() == 1; }));
  EXPECT_EQ(FindAll("RecentJournal")[0]->property("text").toString(), "books/main.journal");
  EXPECT_EQ(BinColour(0), normal);
  // Reads the settings back to show that the removal was stored and not merely hidden in the menu.
  const Settings settings = WaitFor(shell_.settings->LoadAsync());
  ASSERT_TRUE(settings.RecentJournals.has_value());
  EXPECT_EQ(settings.RecentJournals->size(), 1u);
}

TEST_F(JournalMenuTest, ARememberedJournalOpensFromTheMenuAndIsListedFirstAfterwards) {
  // Puts the missing journal first and the existing one second, so that its later move to the top
  // can be seen. Dereferencing the optional relies on the setup having filled it.
  std::function<Settings(Settings)> reorder = [](Settings settings) {
    std::reverse(settings.RecentJournals->begin(), settings.RecentJournals->end());
    return settings;
  };
  WaitFor(shell_.settings->UpdateAsync(std::move(reorder)));
  OpenMenu();
  ASSERT_EQ(FindAll("RecentJournal")[1]->property("text").toString(), "books/main.journal");
  Click(FindAll("RecentJournal")[1]);
  ASSERT_TRUE(WaitUntil([&] { return Main().IsJournalLoaded(); }));
  EXPECT_TRUE(WaitUntil([&] { return Main().IsRecordsActive(); }));
  EXPECT_TRUE(Find("RecordsEntry")->isEnabled());
  EXPECT_TRUE(Find("ImportButton")->isEnabled());

  // OpenMenu clicks the button and needs a closed menu to start from, so one that is still open is
  // closed first.
  if (IsOpen("OpenJournalFlyout")) CloseMenu();
  OpenMenu();
  // Opening the journal reorders the remembered list asynchronously, so the first row may show the
  // old order for a while. OpenMenu still finding two rows means the journal moved up and was not
  // added a second time.
  EXPECT_TRUE(WaitUntil([&] {
    return FindAll("RecentJournal")[0]->property("text").toString() == "books/main.journal";
  }));
}

// A choice in the import menu closes its flyout, so it does not stay over the screen it opened.
TEST_F(JournalMenuTest, TheImportFlyoutClosesAfterAChoice) {
  // The import button is disabled until a journal is loaded, so one is opened from the menu first.
  OpenMenu();
  Click(FindAll("RecentJournal")[0]);
  ASSERT_TRUE(WaitUntil([&] { return Main().IsJournalLoaded(); }));
  if (IsOpen("OpenJournalFlyout")) CloseMenu();

  Click("ImportButton");
  ASSERT_TRUE(IsOpen("ImportFlyout"));
  Click("ImportFromHarrowmint");
  EXPECT_TRUE(WaitUntil([&] { return !IsOpen("ImportFlyout"); }));
}

// A choice in the journal menu closes it, whatever the choice then does; Escape closes it too,
// also once the focus has gone elsewhere.
TEST_F(JournalMenuTest, TheMenuClosesAfterAChoiceAndOnEscape) {
  OpenMenu();
  Click(FindAll("RecentJournal")[0]);
  // Checked without waiting for the load, because the menu has to close on the choice itself and
  // not on its outcome.
  EXPECT_FALSE(IsOpen("OpenJournalFlyout"));
  ASSERT_TRUE(WaitUntil([&] { return Main().IsJournalLoaded(); }));

  OpenMenu();
  Click("CloneFromRemoteButton");
  EXPECT_FALSE(IsOpen("OpenJournalFlyout"));

  OpenMenu();
  // Takes the focus out of the menu, so Escape has to work without the popup holding it.
  view_->forceActiveFocus();
  DrainEvents();
  QTest::keyClick(&Window(), Qt::Key_Escape);
  DrainEvents();
  EXPECT_FALSE(IsOpen("OpenJournalFlyout"));
}

TEST_F(MainViewTest, ANewJournalGoesIntoTheFolderPickedInTheWindowAndACancelChangesNothing) {
  // Shared with the dialog callback, which stores each modal here as it is made, so that the test
  // can answer it from outside.
  std::shared_ptr<TestModal<Option<FilesystemPick>>> picker;
  ModalDialogs dialogs;
  dialogs.Picker = [&picker](std::shared_ptr<IFileSystem>, FilesystemPickRequest request, QString,
                             QString) -> QCoro::Task<SharedModal<Option<FilesystemPick>>> {
    // A new journal must ask for a folder and not for a file.
    EXPECT_TRUE(std::holds_alternative<FilesystemPickFolder>(request));
    picker = MakeModal<TestModal<Option<FilesystemPick>>>();
    // A copy: QCoro moves from a named value given to co_return.
    SharedModal<Option<FilesystemPick>> made = picker;
    co_return made;
  };
  shell_.modals->SetDialogs(std::move(dialogs));

  Click("NewJournalButton");
  ASSERT_TRUE(IsOpen("NewJournalFlyout"));
  Click("NewJournalFromScratchButton");
  ASSERT_TRUE(WaitUntil([&] { return shell_.modals->HasModals(); }));
  EXPECT_TRUE(Find("ModalLayer")->isVisible());
  // First pass: Escape cancels the picker. The checks after it cover what a cancel could leave
  // behind: a loaded journal, an error, a loading state that never ends or a hidden welcome panel.
  QTest::keyClick(&Window(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !shell_.modals->HasModals(); }));
  DrainEvents();
  EXPECT_FALSE(Main().IsJournalLoaded());
  EXPECT_TRUE(Main().ErrorMessage().isEmpty());
  EXPECT_FALSE(Main().Journals()->IsLoading());
  EXPECT_TRUE(Main().ShowWelcome());

  const QString books = QDir(folder_.path()).filePath(QStringLiteral("new-books"));
  QDir().mkpath(books);
  // The flyout may or may not still be open after the cancelled picker, and the test accepts
  // either.
  if (!IsOpen("NewJournalFlyout")) Click("NewJournalButton");
  Click("NewJournalFromScratchButton");
  ASSERT_TRUE(WaitUntil([&] { return shell_.modals->HasModals(); }));
  // The second request has replaced the cancelled modal in picker, so the answer reaches the one
  // now on screen.
  picker->Answer(Option<FilesystemPick>::Some(SelectedFolder{books}));
  ASSERT_TRUE(WaitUntil([&] { return Main().IsJournalLoaded(); }));
  EXPECT_TRUE(QFile::exists(QDir(books).filePath(QStringLiteral("main.journal"))));
  EXPECT_TRUE(WaitUntil([&] { return Main().IsRecordsActive(); }));
}

TEST_F(MainViewTest, ADemoThatCannotBeUnpackedSaysSoInTheStrip) {
  // The demo's folder cannot be made: a file stands where it goes.
  QDir().mkpath(shell_.app_folder);
  QFile blocker(QDir(shell_.app_folder).filePath(QStringLiteral("demo-journal")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  Click("OpenJournalButton");
  Click("LoadDemoButton");

  ASSERT_TRUE(WaitUntil([&] { return !Main().ErrorMessage().isEmpty(); }));
  EXPECT_TRUE(Main().ErrorMessage().startsWith(QStringLiteral("Failed to load demo: ")))
      << Main().ErrorMessage().toStdString();
  EXPECT_TRUE(Find("ErrorStrip")->isVisible());
  EXPECT_FALSE(Main().IsJournalLoaded());
}

TEST_F(MainViewTest, TheMoreMenuHoldsTheOtherSectionsAndTheJournalCommandsOnAPhone) {
  SetWidth(400);
  ASSERT_TRUE(WaitUntil([&] { return Main().IsPhoneLayout(); }));
  Click("MoreTab");
  ASSERT_TRUE(IsOpen("MoreMenu"));
  // These four need an open journal and stay off, while the entries in the next list work without
  // one.
  for (const char* entry :
       {"MoreRulesButton", "MoreSyncButton", "MoreHistoryButton", "MoreImportButton"}) {
    EXPECT_FALSE(Find(entry)->isEnabled()) << entry;
  }
  for (const char* entry : {"MoreSettingsButton", "MoreCloneButton", "MorePickFolderButton",
                            "MoreLoadDemoButton", "MoreNewJournalButton"}) {
    EXPECT_TRUE(Find(entry)->isEnabled()) << entry;
  }
  // The new-journal menu opens above its entry.
  Click("MoreNewJournalButton");
  ASSERT_TRUE(IsOpen("MoreNewJournalMenu"));
  QQuickItem* entry = Find("MoreNewJournalButton");
  auto* menu = qobject_cast<QQuickItem*>(
      Popup("MoreNewJournalMenu")->property("contentItem").value<QObject*>());
  ASSERT_NE(menu, nullptr);
  // The bottom edge of the menu may not lie below the top edge of its entry, with 1 pixel allowed
  // for rounding: for an entry at y 500 the menu may end at 501 at most.
  EXPECT_LE(menu->mapToScene(QPointF(0, menu->height())).y(),
            entry->mapToScene(QPointF(0, 0)).y() + 1);
  QTest::keyClick(&Window(), Qt::Key_Escape);
  DrainEvents();

  if (!IsOpen("MoreMenu")) Click("MoreTab");
  Click("MoreSettingsButton");
  EXPECT_TRUE(Main().IsSettingsActive());
  EXPECT_FALSE(Find("MoreTab")->property("active").toBool()) << "More is never highlighted";
}

TEST_F(MainViewTest, TheTermsOverlayTakesTheAgreementBeforeContinuing) {
  WaitFor(Main().InitializeAsync());
  QQuickItem* overlay = Find("TermsOverlay");
  ASSERT_TRUE(overlay->isVisible());
  // The terms come before everything else, so the overlay is stacked above the modal layer as
  // well.
  EXPECT_GT(overlay->z(), Find("ModalLayer")->z());
  QQuickItem* accept = Find("AcceptTermsButton");
  EXPECT_FALSE(accept->isEnabled());

  Click("TermsCheckBox");
  EXPECT_TRUE(Main().IsTermsAccepted());
  EXPECT_TRUE(accept->isEnabled());
  // The second click takes the agreement back and must disable the button again; the third
  // restores it so that the test can continue.
  Click("TermsCheckBox");
  EXPECT_FALSE(accept->isEnabled());
  Click("TermsCheckBox");
  Click(accept);

  ASSERT_TRUE(WaitUntil([&] { return !overlay->isVisible(); }));
  EXPECT_FALSE(Main().IsTermsAccepted()) << "the box is cleared again";
  // The box in the view model is only the state of the screen; the lasting agreement is the one
  // stored in the settings.
  EXPECT_TRUE(WaitFor(shell_.settings->LoadAsync()).TermsAccepted);
}

// Without a program to open links (no "xdg-open" on the path) a press on either link is
// reported in the error strip, which stays in sight above the overlay.
TEST_F(MainViewTest, ATermsLinkWithoutAURLOpenerIsReportedInTheErrorStrip) {
  WaitFor(Main().InitializeAsync());
  ASSERT_TRUE(Find("TermsOverlay")->isVisible());
  // An empty folder as the whole search path guarantees that no opener is found, whatever the
  // machine has installed.
  QTemporaryDir empty;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", empty.path().toUtf8());
  for (const char* link : {"TermsOfServiceLink", "PrivacyPolicyLink"}) {
    SCOPED_TRACE(link);
    // Cleared for each link, otherwise the message of the first one would satisfy the check for
    // the second.
    Main().SetErrorMessage(QString());
    Click(link);
    EXPECT_TRUE(Main().ErrorMessage().contains("xdg-open")) << Main().ErrorMessage().toStdString();
    QQuickItem* strip = Find("ErrorStrip");
    EXPECT_TRUE(strip->isVisible());
    const QPointF strip_bottom = strip->mapToScene(QPointF(0, strip->height()));
    EXPECT_LE(strip_bottom.y(), Find("TermsOverlay")->mapToScene(QPointF(0, 0)).y() + 0.5);
  }
  // The environment belongs to the whole process, so the old path is put back for the tests that
  // follow.
  qputenv("PATH", path);
}

// Control+Z and Control+Y reach the history screen's undo and redo, except in a text box.
class UndoKeysTest : public MainViewTest {
 protected:
  // The order matters on both sides of the base setup. The callbacks and the settings screen go
  // into the shell before the base builds the main view model from it. The fixture's view is
  // registered afterwards, because the base resets the locator and would drop an earlier
  // registration.
  void SetUp() override {
    shell_.screens->TryUndo = [this]() -> QCoro::Task<bool> {
      ++undos_;
      co_return true;
    };
    shell_.screens->TryRedo = [this]() -> QCoro::Task<bool> {
      ++redos_;
      co_return true;
    };
    editor_ = std::make_shared<FixtureScreenViewModel>();
    shell_.screens->Settings.ViewModel = editor_;
    MainViewTest::SetUp();
    ViewLocator::Register<FixtureScreenViewModel>(
        QUrl::fromLocalFile(TestDataPath(QStringLiteral("Ui/Fixtures/EditorScreenFixtureView.qml")))
            .toString());
    Click("SettingsEntry");
    ASSERT_NE(Find("Box"), nullptr);
  }

  std::shared_ptr<FixtureScreenViewModel> editor_;
  int undos_ = 0;
  int redos_ = 0;
};

TEST_F(UndoKeysTest, ControlOrCommandWithZUndoesAndWithYRedoesOutsideTextBoxes) {
  // Moves the focus away from the text box, which would otherwise keep the shortcuts for itself.
  Click("PlainButton");
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int undos;
    int redos;
  };
  // The expected counts are running totals over the cases, not per key. Control+Shift+Z raises
  // undos from 1 to 2 and leaves redos at 0, so it undoes as well; the last two cases leave 3 and
  // 1 unchanged because neither Control nor Meta is held.
  const Case cases[] = {
      {Qt::Key_Z, Qt::ControlModifier, 1, 0},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 2, 0},
      {Qt::Key_Z, Qt::MetaModifier, 3, 0},
      {Qt::Key_Y, Qt::ControlModifier, 3, 1},
      {Qt::Key_Z, Qt::NoModifier, 3, 1},
      {Qt::Key_Y, Qt::ShiftModifier, 3, 1},
  };
  for (const Case& c : cases) {
    QTest::keyClick(&Window(), c.key, c.modifiers);
    DrainEvents();
    EXPECT_EQ(undos_, c.undos) << c.key << " " << c.modifiers;
    EXPECT_EQ(redos_, c.redos) << c.key << " " << c.modifiers;
  }
}

TEST_F(UndoKeysTest, ATextBoxKeepsItsOwnUndo) {
  QQuickItem* box = Find("Box");
  Click(box);
  ASSERT_TRUE(box->hasActiveFocus());
  for (const char key : {'a', 'b', 'c'}) QTest::keyClick(&Window(), key);
  QTest::keyClick(&Window(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&Window(), Qt::Key_Y, Qt::ControlModifier);
  DrainEvents();
  // The screen's callbacks must not run at all while the box has the focus. Undo followed by redo
  // cancels out in the box, so its text ends as it was typed.
  EXPECT_EQ(undos_, 0);
  EXPECT_EQ(redos_, 0);
  EXPECT_EQ(box->property("text").toString(), "abc") << "undone and redone in the box";
}

}  // namespace
}  // namespace quintavel::testing
