/*
 * Drives the loaded main view with key events sent to its window and checks where the focus lands,
 * which section becomes active and what opens. Before a test body runs, the fixture builds the
 * shell over a temporary folder, loads the view, activates the window and opens a small journal
 * from disk. Since keys go to the window and not to an item, what they do depends on the current
 * focus and on the shell's shortcuts. Outcomes are read back from the main view model, from item
 * properties found by object name, and from a counter that the stubbed file picker raises.
 */
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/Themes/Theme.h"

namespace quintavel::testing {
namespace shell_keys_test {

// The main view by keyboard alone, with a journal open: the order of Tab through the sidebar,
// the focus ring each entry draws, and the shell's own keys.
class ShellKeysTest : public QmlViewTest {
 protected:
  void SetUp() override {
    // The locator is reached through static calls, so it is reset here and again in TearDown to
    // keep one test's registrations from reaching the next.
    ViewLocator::Reset();
    ViewRegistry::Register();
    // The stub answers nullopt, which means nothing was picked, and counts its calls, so a test
    // can tell that the picker was asked for without a real dialog blocking it.
    shell_.dialogs->SetFilePicker(
        [this](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
          ++file_picks_;
          co_return std::nullopt;
        });
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("MainView"), shell_.Make().get()));
    ASSERT_NE(view_, nullptr);
    view_->setWidth(1200);
    // Exposure is awaited before activation is requested, and activation before any key is sent:
    // Qt Quick gives items active focus only while their window is active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    Window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QDir(folder_.path()).mkpath(QStringLiteral("books"));
    const QString path = QDir(folder_.path()).filePath(QStringLiteral("books/main.journal"));
    QFile journal(path);
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("2026-01-05 Coffee\n    Expenses:Food  4.50 USD\n    Assets:Cash\n");
    journal.close();
    // The file is closed before it is opened as a journal, so its bytes are on disk. After the
    // task ends, the loaded flag and the pending polish are awaited too, so the first Tab meets a
    // settled sidebar.
    WaitFor(shell_.journal_commands->OpenJournalLocationAsync(JournalLocation::LocalPath{path}));
    ASSERT_TRUE(WaitUntil([&] { return shell_.main->IsJournalLoaded(); }));
    ASSERT_TRUE(QQuickTest::qWaitForPolish(&Window()));
    DrainEvents();
  }
  void TearDown() override {
    QmlViewTest::TearDown();
    ViewLocator::Reset();
  }

  // The visible item of that name, through the visual tree (the overlay's popups too).
  QQuickItem* Find(const char* name) {
    // Depth first in child order, so the first match wins. A hidden item ends its branch, which
    // loses nothing, as the children of a hidden item are not visible either.
    const std::function<QQuickItem*(QQuickItem*)> visit = [&](QQuickItem* item) -> QQuickItem* {
      if (!item->isVisible()) return nullptr;
      if (item->objectName() == QLatin1String(name)) return item;
      for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = visit(child)) return found;
      }
      return nullptr;
    };
    return visit(Window().contentItem());
  }
  QQuickItem* Named(const char* name) {
    QQuickItem* item = Find(name);
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  QQuickItem* Focused() { return Window().activeFocusItem(); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&Window(), static_cast<Qt::Key>(key), modifiers);
    DrainEvents();
  }
  // Whether `item` draws its focus ring: the ring is shown and has a visible border.
  static bool RingDrawn(QQuickItem* item) {
    // The walk does not stop at a match, so with several rings below the item the last one visited
    // decides. A border 1 wide or a fully transparent colour counts as no ring, even if the ring
    // item itself is visible.
    if (item == nullptr) return false;
    QQuickItem* ring = nullptr;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* at) {
      if (at->objectName() == QLatin1String("FocusRing")) ring = at;
      for (QQuickItem* child : at->childItems()) visit(child);
    };
    visit(item);
    if (ring == nullptr) return false;
    QObject* border = qvariant_cast<QObject*>(ring->property("border"));
    return ring->isVisible() && ring->width() > 0 && border != nullptr &&
           border->property("width").toDouble() >= 2 &&
           border->property("color").value<QColor>().alpha() > 0;
  }

  // Declared before the shell, whose initializer takes its path; destruction runs in reverse, so
  // the folder outlives the shell.
  QTemporaryDir folder_;
  ShellFixture shell_{folder_.path()};
  QQuickItem* view_ = nullptr;
  Theme theme_;
  int file_picks_ = 0;
};

TEST_F(ShellKeysTest, TabReachesEverySidebarEntryInReadingOrderWithItsFocusRing) {
  // A fresh window: nothing has the keyboard yet.
  Window().contentItem()->forceActiveFocus();
  DrainEvents();
  // One Tab is pressed per name, starting from the content item, so the first press must land on
  // the first name and the twelfth on the last.
  const char* order[] = {"SidebarButton", "PlanEntry",         "RecordsEntry",     "AccountsEntry",
                         "ReflectEntry",  "RulesEntry",        "SyncEntry",        "HistoryEntry",
                         "SettingsEntry", "OpenJournalButton", "NewJournalButton", "ImportButton"};
  for (const char* name : order) {
    Key(Qt::Key_Tab);
    QQuickItem* focused = Focused();
    ASSERT_NE(focused, nullptr) << name;
    EXPECT_EQ(focused->objectName().toStdString(), name);
    EXPECT_TRUE(RingDrawn(focused)) << name;
  }
  // Back again, and the ring goes with the focus.
  Key(Qt::Key_Backtab);
  // The loop ended on ImportButton, so one step back is the eleventh name, and the ring of the
  // twelfth must be gone.
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->objectName().toStdString(), "NewJournalButton");
  EXPECT_TRUE(RingDrawn(Focused()));
  EXPECT_FALSE(RingDrawn(Named("ImportButton")));
}

TEST_F(ShellKeysTest, EnterOnAnEntryOpensItsSectionOrItsMenu) {
  Named("AccountsEntry")->forceActiveFocus(Qt::TabFocusReason);
  Key(Qt::Key_Return);
  EXPECT_TRUE(WaitUntil([&] { return shell_.main->IsAccountsActive(); }));
  Named("ImportButton")->forceActiveFocus(Qt::TabFocusReason);
  Key(Qt::Key_Space);
  // The menu is searched for in the QObject tree rather than with Find, so it is found whether it
  // is open or closed.
  QObject* menu = view_->findChild<QObject*>(QStringLiteral("ImportFlyout"));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return menu->property("visible").toBool(); }));
}

TEST_F(ShellKeysTest, ControlWithADigitOpensTheSectionsFromEverySection) {
  using Active = bool (MainViewModel::*)() const;
  // Neighbouring cases name different sections, so a key that does nothing cannot pass on the
  // state left by the one before. Control+8 and Control+9 both expect Settings, hence the
  // Control+1 between them.
  const std::pair<int, Active> cases[] = {
      {Qt::Key_2, &MainViewModel::IsRecordsActive},  {Qt::Key_1, &MainViewModel::IsPlanActive},
      {Qt::Key_3, &MainViewModel::IsAccountsActive}, {Qt::Key_4, &MainViewModel::IsReflectActive},
      {Qt::Key_5, &MainViewModel::IsRulesActive},    {Qt::Key_6, &MainViewModel::IsSyncActive},
      {Qt::Key_7, &MainViewModel::IsHistoryActive},  {Qt::Key_8, &MainViewModel::IsSettingsActive},
      {Qt::Key_1, &MainViewModel::IsPlanActive},     {Qt::Key_9, &MainViewModel::IsSettingsActive},
  };
  for (const auto& [key, active] : cases) {
    Key(key, Qt::ControlModifier);
    // The binding is copied by an init capture because a lambda could not capture structured
    // bindings before C++20. The message turns the key back into its digit: Key_2 - Key_0 is 2.
    EXPECT_TRUE(WaitUntil([&, active = active] { return (shell_.main.get()->*active)(); }))
        << "Control+" << (key - Qt::Key_0);
  }
}

TEST_F(ShellKeysTest, ControlOAndIAndFFromEverySection) {
  QObject* menu = view_->findChild<QObject*>(QStringLiteral("ImportFlyout"));
  ASSERT_NE(menu, nullptr);
  int picks = 0;
  // Every round ends in Records through Control+F, and the next begins by leaving it, so the last
  // check of a round cannot be met by the round before.
  for (const int section : {Qt::Key_1, Qt::Key_3, Qt::Key_8}) {
    Key(section, Qt::ControlModifier);
    Key(Qt::Key_O, Qt::ControlModifier);
    // The count must reach one more than before, so in the second round the wait is for 2.
    EXPECT_TRUE(WaitUntil([&] { return file_picks_ == picks + 1; })) << section;
    picks = file_picks_;

    Key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return menu->property("visible").toBool(); })) << section;
    // The menu is closed first so that Control+F is pressed with the section in front and not into
    // an open menu.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); })) << section;

    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return shell_.main->IsRecordsActive(); })) << section;
  }
}

}  // namespace shell_keys_test
}  // namespace quintavel::testing
