/*
 * Presses the entries of the import menu and checks which page, section or dialog each one leads
 * to. The first fixture gives the main view model an import service with the SimpleFIN and nYNAB
 * API screens attached; the second leaves the service out to check that an entry explains why it
 * is off. The presses in the main test share one navigator and one fake dialog, so the later steps
 * build on what the earlier ones left.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/Fixtures/SimpleFinScreen.h"

namespace quintavel::testing {
namespace {

// The import menu over a main view model that has the import service.
class ImportMenuTest : public QmlViewTest {
 protected:
  // The service gets its screens first, then the main view model gets the service, and the menu is
  // loaded last, so it finds everything in place from its first evaluation.
  void SetUp() override {
    std::shared_ptr<MainViewModel> main = shell_.Make();
    screen_.service->SetSimpleFinScreen(screen_.simplefin);
    screen_.service->SetYnabApiScreen(screen_.ynab);
    main->SetImportService(screen_.service);
    menu_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("ImportMenu"), main.get()));
    ASSERT_NE(menu_, nullptr);
    menu_->setWidth(260);
    DrainEvents();
  }
  void TearDown() override { QmlViewTest::TearDown(); }

  // Returns the button to press for a name, or null when nothing has that name, so callers check
  // the result where a missing entry should fail cleanly.
  QQuickItem* Entry(const char* name) {
    QQuickItem* item = FindItem(menu_, name);
    // A later source's entry is the button inside its tooltip area.
    if (item != nullptr && !item->inherits("QQuickAbstractButton")) {
      // Only direct children are searched. If none is a button, the item itself is returned.
      for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickAbstractButton")) return child;
      }
    }
    return item;
  }

  // Members are constructed in the order they are declared, and shell_ reads the folder's path in
  // its initializer, so folder_ must stay above it.
  QTemporaryDir folder_;
  ShellFixture shell_{folder_.path()};
  WebImportScreen screen_;
  QQuickItem* menu_ = nullptr;
};

TEST_F(ImportMenuTest, EverySourceRunsItsEntry) {
  // The texts and names are matched by position, so a new source needs its entry at the same index
  // in both and a higher loop limit.
  const QStringList texts{"From Harrowmint...", "From SimpleFIN...",    "From CSV/OFX...",
                          "From hledger...",    "From nYNAB export...", "From nYNAB API...",
                          "From YNAB 4..."};
  const char* names[] = {"ImportFromHarrowmint", "ImportFromSimpleFin",  "ImportFromBankFile",
                         "ImportFromHledger",    "ImportFromYnabExport", "ImportFromYnabApi",
                         "ImportFromYnab4"};
  for (int i = 0; i < 7; ++i) {
    QQuickItem* entry = Entry(names[i]);
    ASSERT_NE(entry, nullptr) << names[i];
    EXPECT_EQ(entry->property("text").toString(), texts[i]);
    EXPECT_TRUE(entry->isVisible());
  }
  EXPECT_TRUE(Entry("ImportFromBankFile")->isEnabled());
  EXPECT_TRUE(Entry("ImportFromHarrowmint")->isEnabled());
  EXPECT_TRUE(Entry("ImportFromHledger")->isEnabled());
  for (const char* source :
       {"ImportFromSimpleFin", "ImportFromYnabExport", "ImportFromYnabApi", "ImportFromYnab4"}) {
    EXPECT_TRUE(Entry(source)->isEnabled()) << source;
  }

  // From CSV/OFX... with the picker cancelled ends on the register.
  QQuickItem* bank_file = Entry("ImportFromBankFile");
  QTest::mouseClick(&Window(), Qt::LeftButton, {},
                    bank_file->mapToScene(QPointF(40, bank_file->height() / 2)).toPoint());
  // The list must equal exactly one entry, so a second change of section would fail the test too.
  EXPECT_TRUE(WaitUntil([&] { return screen_.sections == QStringList({"Records"}); }));
  EXPECT_EQ(screen_.dialogs->calls, 1);

  // From hledger... shows the hledger page at its file choice.
  QQuickItem* hledger = Entry("ImportFromHledger");
  QTest::mouseClick(&Window(), Qt::LeftButton, {},
                    hledger->mapToScene(QPointF(40, hledger->height() / 2)).toPoint());
  // Compares pointers: the navigator must show the very page model the fixture owns, not another
  // of the same type.
  EXPECT_TRUE(WaitUntil([&] { return screen_.navigator->CurrentView() == screen_.hledger.get(); }));
  EXPECT_EQ(screen_.navigator->Title(), "Import from hledger");

  // From YNAB 4... asks for the budget folder; a cancelled choice leaves all as it was.
  const int picks = screen_.dialogs->calls;
  QQuickItem* ynab4 = Entry("ImportFromYnab4");
  QTest::mouseClick(&Window(), Qt::LeftButton, {},
                    ynab4->mapToScene(QPointF(40, ynab4->height() / 2)).toPoint());
  // Counted from the calls made so far, because the CSV/OFX entry has already opened the dialog
  // once.
  EXPECT_TRUE(WaitUntil([&] { return screen_.dialogs->calls == picks + 1; }));
  // Cancelling is not a failure, so no message may appear.
  EXPECT_EQ(screen_.service->ErrorMessageText(), "");

  // From SimpleFIN... shows the SimpleFIN page, which finds no bridge yet.
  QQuickItem* simplefin = Entry("ImportFromSimpleFin");
  QTest::mouseClick(&Window(), Qt::LeftButton, {},
                    simplefin->mapToScene(QPointF(40, simplefin->height() / 2)).toPoint());
  EXPECT_TRUE(
      WaitUntil([&] { return screen_.navigator->CurrentView() == screen_.simplefin.get(); }));
  EXPECT_EQ(screen_.navigator->Title(), "SimpleFIN");
  // Setup mode is read only after loading has ended, so the answer is the settled one.
  EXPECT_TRUE(WaitUntil([&] { return !screen_.simplefin->IsLoading(); }));
  EXPECT_TRUE(screen_.simplefin->IsSetupMode());
}

// Without the import service (no journal composition yet) the sources wait and say why.
class ImportMenuWithoutServiceTest : public QmlViewTest {
 protected:
  // The same order matters here: the shell needs the folder's path, and main_ is made by the
  // shell.
  QTemporaryDir folder_;
  ShellFixture shell_{folder_.path()};
  std::shared_ptr<MainViewModel> main_ = shell_.Make();
};

TEST_F(ImportMenuWithoutServiceTest, ItsEntriesAreOffAndSayWhy) {
  // SetImportService is not called on main_, which is what turns the entry off.
  auto* menu = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("ImportMenu"), main_.get()));
  ASSERT_NE(menu, nullptr);
  menu->setWidth(260);
  DrainEvents();
  QQuickItem* api = FindItem(menu, "ImportFromYnabApi");
  ASSERT_NE(api, nullptr);
  // The tip depends on hovering, so the pointer is moved over the entry without a press.
  QTest::mouseMove(&Window(), api->mapToScene(QPointF(40, api->height() / 2)).toPoint());
  // findChild searches the QObject tree at any depth, so it also reaches objects that are not
  // visual items.
  QObject* tip = api->findChild<QObject*>(QStringLiteral("DisabledToolTip"));
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return tip->property("visible").toBool(); }));
  EXPECT_EQ(tip->property("text").toString(), "Not available in this version yet");
}

}  // namespace
}  // namespace quintavel::testing
