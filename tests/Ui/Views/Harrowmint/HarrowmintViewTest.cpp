/*
 * Exercises the Harrowmint screen as a user meets it: the list of links, the add form with its
 * bank box, the wizard and review overlays, and the import flyout. Each test prepares the tool,
 * journal, links and environment on the screen fixture, then loads the model and after it the
 * view. Clicks and keys go in through the window, and results are read from the model and from
 * items found by object name. Work that runs in the background is awaited, and a layout pass
 * follows before the view is read. One separate test covers how bank suggestions match.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/HarrowmintScreen.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/Themes/Theme.h"
#include "Ui/Views/Harrowmint/BankScriptSuggestions.h"

namespace quintavel::testing {
namespace harrowmint_view_test {

// The id serves as both key and display name, so each row can be recognised by a single string.
AccountMap::Harrowmint Link(const QString& id, const QString& account, const QString& script) {
  AccountMap::Harrowmint link;
  link.SourceAccountKey = id;
  link.DisplayName = id;
  link.QuintavelAccount = account;
  link.ScriptPath = script;
  return link;
}

class HarrowmintViewTest : public QmlViewTest {
 protected:
  // Whatever the model should find has to be in place before this call. The model finishes loading
  // first, so the view is built over links that are already there.
  void Show() {
    ViewRegistry::Register();
    WaitFor(Vm().LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("HarrowmintView"), screen_.VmPtr()));
    ASSERT_NE(view_, nullptr);
    Layout();
  }
  // The tool installed, a journal and two links, the first with a stored login.
  void ShowWithLinks() {
    screen_.InstallTool();
    ASSERT_TRUE(screen_.LoadJournal("account Assets:Ally\naccount Assets:Chase\n"));
    screen_.StoreLinks({Link("first-national", "Assets:Ally", screen_.Script("fn.csx")),
                        Link("chase", "Assets:Chase", screen_.Script("chase.csx"))});
    // The credentials name first-national alone, so row 0 has a stored login and row 1 has none.
    // The marks test depends on this difference.
    screen_.Env("STANDIN_CREDENTIALS", R"({"credentials": [{"bankId": "first-national"}]})");
    Show();
    // The login state can arrive after the load has finished, so it is awaited and the view laid
    // out again.
    ASSERT_TRUE(WaitUntil([&] { return screen_.Row(0)->HasCredentials(); }));
    Layout();
  }

  HarrowmintViewModel& Vm() { return screen_.Vm(); }
  void Layout() {
    Window().grabWindow();
    DrainEvents();
  }
  QQuickItem* Named(const char* name) { return FindItem(view_, name); }
  // No layout pass is made here. After a change that did not come through Press, call Layout first
  // or the answer may be stale.
  bool Shown(const char* name) { return Named(name)->isVisible(); }
  void Press(const char* name) {
    Click(Named(name));
    // The pass comes after the click, so a test can check the outcome straight away.
    Layout();
  }
  void Type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
    DrainEvents();
  }
  QList<QQuickItem*> Rows() { return FindItems(view_, "AccountRow"); }

  HarrowmintScreen screen_;
  QQuickItem* view_ = nullptr;
  Theme theme_;
};

// InstallTool is not called, which is what brings up the banner and turns the buttons off.
TEST_F(HarrowmintViewTest, WithoutTheToolTheBannerLeadsToSettingsAndAddingIsOff) {
  Show();
  EXPECT_TRUE(Shown("NotInstalledBanner"));
  EXPECT_FALSE(Named("AddAccountButton")->isEnabled());
  EXPECT_FALSE(Named("ImportButton")->isEnabled());
  EXPECT_TRUE(Shown("EmptyListText"));
  Press("SettingsLink");
  EXPECT_TRUE(WaitUntil([&] { return screen_.SettingsShown() == 1; }));
}

TEST_F(HarrowmintViewTest, LinksShowTheirAccountIdAndLoginMark) {
  ShowWithLinks();
  EXPECT_FALSE(Shown("NotInstalledBanner"));
  EXPECT_FALSE(Shown("EmptyListText"));
  const QList<QQuickItem*> rows = Rows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(FindItem(rows[0], "RowAccount")->property("text").toString(), "Assets:Ally");
  EXPECT_EQ(FindItem(rows[0], "RowId")->property("text").toString(), "first-national");
  EXPECT_TRUE(FindItem(rows[0], "ConfiguredMark")->isVisible());
  EXPECT_FALSE(FindItem(rows[0], "ManualLoginMark")->isVisible());
  EXPECT_FALSE(FindItem(rows[1], "ConfiguredMark")->isVisible());
  EXPECT_TRUE(FindItem(rows[1], "ManualLoginMark")->isVisible());
}

TEST_F(HarrowmintViewTest, TheHeaderAndMarginsFollowTheWidthAt600) {
  ShowWithLinks();
  // The order of the cases matters, because a width is compared with the last one acted on. After
  // 600, 599.5 is only 0.5 away and is ignored, so the wide header stays although 599.5 is below
  // 600. 598.9 is 1.1 away from 600 and switches to narrow; measured from 599.5 it would be just
  // 0.6 and be ignored. 599.8 is then 0.9 from 598.9 and changes nothing.
  const struct {
    double width;
    double header;
    double margin;
  } cases[] = {{800, 70, 24},   {800.8, 70, 24}, {590, 56, 12},
               {600, 70, 24},   {599.5, 70, 24},  // within 1 of the last width: unchanged
               {598.9, 56, 12}, {599.8, 56, 12}};
  for (const auto& c : cases) {
    view_->setWidth(c.width);
    Layout();
    EXPECT_EQ(Named("HarrowmintViewHeader")->height(), c.header) << c.width;
    EXPECT_EQ(Named("HarrowmintContentPanel")->x(), c.margin) << c.width;
  }
}

TEST_F(HarrowmintViewTest, ARemoveButtonArmsOnTheFirstClickAndAPressElsewhereDisarmsIt) {
  ShowWithLinks();
  QQuickItem* remove = FindItem(Rows()[1], "RemoveAccountButton");
  Click(remove);
  Layout();
  ASSERT_TRUE(screen_.Row(1)->IsRemoveArmed());
  EXPECT_EQ(FindItem(remove, "Icon")->property("color").value<QColor>(), theme_.Destructive());

  // A press on the card's title, which no control takes.
  Press("AccountListCard");
  EXPECT_FALSE(screen_.Row(1)->IsRemoveArmed());

  // The row count and the command are awaited together, so the next removal starts with the
  // command idle.
  const auto removed = [&] { return !Vm().RemoveAccountCommand()->IsRunning(); };
  // The press on the card disarmed the button, so it takes two clicks again: one to arm, one to
  // remove.
  Click(remove);
  Click(remove);
  EXPECT_TRUE(WaitUntil([&] { return screen_.RowCount() == 1 && removed(); }));
  Layout();
  EXPECT_EQ(Rows().size(), 1);
  // The button held in `remove` belonged to the row that has gone, so the remaining row's button
  // is looked up afresh.
  Click(FindItem(Rows()[0], "RemoveAccountButton"));
  Click(FindItem(Rows()[0], "RemoveAccountButton"));
  EXPECT_TRUE(WaitUntil([&] { return screen_.RowCount() == 0 && removed(); }));
  Layout();
  EXPECT_TRUE(Shown("EmptyListText"));
}

TEST_F(HarrowmintViewTest, TypingInTheBankBoxOffersScriptsAndPickingOneSelectsIt) {
  ShowWithLinks();
  Press("AddAccountButton");
  EXPECT_TRUE(Shown("AccountForm"));
  EXPECT_FALSE(Shown("AccountListCard"));
  EXPECT_EQ(Named("FormTitle")->property("text").toString(), "Add Bank Account");

  Press("BankAutoCompleteBox");
  Type(QStringLiteral("NATIONAL"));
  QQuickItem* box = Named("BankAutoCompleteBox");
  // Suggestions may open some time after the last key. Down and Return need the open list, the
  // first to highlight an entry and the second to pick it.
  ASSERT_TRUE(WaitUntil([&] { return box->property("isDropDownOpen").toBool(); }));
  PressKey(Window(), Qt::Key_Down);
  PressKey(Window(), Qt::Key_Return);

  ASSERT_TRUE(Vm().SelectedScript());
  EXPECT_EQ(Vm().SelectedScript()->Id, "first-national");
  // The typed "NATIONAL" gives way to the picked script's full name.
  EXPECT_EQ(Vm().BankSearchText(), "First National");

  // A script found through its bank id alone fills the box with its name.
  Vm().OnBankAdded(ScriptInfo{"fnb-x1", "Harbour Savings", "Custom script", "/s/h.csx"});
  // Clears the name left by the first pick, so that the new search consists of "FNB" alone.
  Vm().SetBankSearchText(QString());
  Press("BankAutoCompleteBox");
  Type(QStringLiteral("FNB"));
  ASSERT_TRUE(WaitUntil([&] {
    // After the "F" alone, First National matches as well. Waiting for a single entry makes sure
    // Down lands on the script found by its id.
    return box->property("isDropDownOpen").toBool() && box->property("items").toList().size() == 1;
  }));
  PressKey(Window(), Qt::Key_Down);
  PressKey(Window(), Qt::Key_Return);
  EXPECT_EQ(Vm().SelectedScript()->Id, "fnb-x1");
  EXPECT_EQ(Vm().BankSearchText(), "Harbour Savings");
  EXPECT_EQ(box->property("text").toString(), "Harbour Savings");

  Press("CancelFormButton");
  EXPECT_FALSE(Shown("AccountForm"));
  EXPECT_TRUE(Shown("AccountListCard"));
}

TEST(BankScriptSuggestionsTest, OffersScriptsByNameOrElseByIdIgnoringCase) {
  const QVariant script =
      QVariant::fromValue(ScriptInfo{"fnb-x1", "First National", "Custom script", "/s/fnb.csx"});
  EXPECT_TRUE(BankScriptSuggestions::Matches("national", script));
  EXPECT_TRUE(BankScriptSuggestions::Matches("FNB", script)) << "found through its id";
  EXPECT_TRUE(BankScriptSuggestions::Matches("", script));
  EXPECT_FALSE(BankScriptSuggestions::Matches("chase", script));
  // The empty search accepted the script above, so here it can only be the candidate's type that
  // refuses it.
  EXPECT_FALSE(BankScriptSuggestions::Matches("", QVariant(QStringLiteral("First National"))))
      << "a candidate of another type is never offered";
}

TEST_F(HarrowmintViewTest, TheWizardCoversAllButTheHeaderAndClosingItWithoutAScriptClosesTheForm) {
  ShowWithLinks();
  Press("AddAccountButton");
  Press("AddNewBankButton");
  EXPECT_TRUE(Vm().IsWizardOpen());
  EXPECT_TRUE(Shown("WizardOverlay"));
  // 70 is the height of the wide header, so the overlay begins right below it.
  EXPECT_EQ(Named("WizardOverlay")->y(), 70);
  EXPECT_FALSE(Named("HarrowmintMainGrid")->isEnabled());
  EXPECT_TRUE(Shown("HarrowmintViewHeader"));

  EXPECT_NE(FindItem(Named("WizardOverlay"), "AddBankWizardView"), nullptr);
  // The lookup starts from the overlay, so it finds the wizard's own button and not one of that
  // name elsewhere on the screen.
  Click(FindItem(Named("WizardOverlay"), "CancelButton"));
  Layout();
  EXPECT_FALSE(Vm().IsWizardOpen());
  EXPECT_FALSE(Shown("WizardOverlay"));
  // The form had been opened before the wizard. Cancelling leaves no script to go back with, so
  // both close.
  EXPECT_FALSE(Vm().IsFormOpen());
  EXPECT_TRUE(Named("HarrowmintMainGrid")->isEnabled());
}

TEST_F(HarrowmintViewTest, ASyncRunsFromTheFlyoutAndTheReviewCoversTheWholeScreen) {
  ShowWithLinks();
  screen_.RunOutputFile("1.json", R"({"bank": "chase", "transactions": [
      {"date": "2026-01-05", "payee": "Coffee", "outflow": 4.5}]})");
  screen_.Env("STANDIN_RUN_OUTPUT", "Logging in\\n");
  Press("ImportButton");
  ASSERT_TRUE(Shown("ImportFlyoutContent"));
  EXPECT_FALSE(Named("FlyoutImportButton")->isEnabled()) << "nothing selected yet";
  Press("SelectAllButton");
  EXPECT_TRUE(Named("FlyoutImportButton")->isEnabled());
  Press("FlyoutImportButton");

  ASSERT_TRUE(WaitUntil([&] { return Vm().IsReviewOpen(); }));
  Layout();
  EXPECT_TRUE(Shown("ReviewOverlay"));
  // Starting at 0, this overlay hides the header too, unlike the wizard's, which starts at 70.
  EXPECT_EQ(Named("ReviewOverlay")->y(), 0);
  EXPECT_NE(FindItem(view_, "ImportReviewRoot"), nullptr);
  Vm().ReviewViewModel()->GoBack();
  Layout();
  EXPECT_FALSE(Shown("ReviewOverlay"));
  EXPECT_TRUE(Shown("OutputSection"));
  EXPECT_EQ(Named("OutputToggle")->property("text").toString(), "▶ View Output");
  Press("OutputToggle");
  EXPECT_TRUE(Shown("OutputCard"));
  EXPECT_EQ(Named("OutputText")->property("text").toString(), "Logging in");
}

TEST_F(HarrowmintViewTest, TheImportFlyoutsDateLabelsAreWhole) {
  ShowWithLinks();
  for (const double width : {1200.0, 820.0, 390.0}) {
    view_->setWidth(width);
    Layout();
    Press("ImportButton");
    ASSERT_TRUE(Shown("ImportFlyoutContent")) << width;
    for (const char* name : {"IgnoreBeforeCheck", "IgnoreAfterCheck"}) {
      // The label is the check box's contentItem, and that is the item that reports whether its
      // text was cut short.
      auto* label = qvariant_cast<QQuickItem*>(Named(name)->property("contentItem"));
      ASSERT_NE(label, nullptr) << name;
      EXPECT_FALSE(label->property("truncated").toBool()) << name << " at " << width;
      EXPECT_GE(Named(name)->width(), Named(name)->implicitWidth()) << name << " at " << width;
    }
    // Escape closes the flyout, so the button opens it again at the next width.
    QTest::keyClick(&Window(), Qt::Key_Escape);
    Layout();
  }
}

}  // namespace harrowmint_view_test
}  // namespace quintavel::testing
