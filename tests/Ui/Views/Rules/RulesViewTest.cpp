/*
 * Drives the RulesView QML with mouse and key events over a journal of three transactions and
 * three stored rules, then checks the view model, the look of the controls and what was stored.
 * SetUp loads the journal, the rules and the view in that order and clears the recorded events, so
 * a test counts only its own. Press lays out before it clicks, as rows and buttons move or appear
 * between steps. Changes are stored in the background, so tests call Settle before they read
 * stored rules or event counts.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/RulesScreen.h"
#include "Ui/Themes/Theme.h"
#include "Ui/Views/FocusChain.h"

namespace quintavel::testing {
namespace rules_view_test {

// The payees fix the match counts used below: "luna" is in two of them, in different case,
// "grocer" is in one and "shop" in none.
constexpr char kJournal[] = R"(2024-01-05 * Cafe Luna
    Expenses:Food  $4.00
    Assets:Cash

2024-01-07 * Grocer
    Expenses:Groceries  $40.00
    Assets:Bank

2024-01-08 * cafe luna
    Expenses:Food  $5.00
    Assets:Cash
)";

// Builds a rule with one condition, payee contains `from`, and one action that renames the payee
// to `to`. The vectors are const behind shared pointers, so copies of a rule share them.
AutomationRule Rename(const QString& name, const QString& from, const QString& to) {
  ConditionGroup conditions;
  conditions.Conditions = std::make_shared<const std::vector<RuleCondition>>(std::vector{
      RuleCondition{ConditionField::Payee, ConditionOperator::Contains, from, std::nullopt}});
  return AutomationRule{name, conditions,
                        std::make_shared<const std::vector<RuleAction>>(
                            std::vector{RuleAction{RuleActionType::RenamePayee, to}})};
}

class RulesViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_.Load(kJournal));
    // The order given here is the order of the rows and of the stored names that the tests
    // compare.
    ASSERT_TRUE(
        screen_.LoadRules({Rename("Luna", "luna", "Luna Bistro"),
                           Rename("Market", "grocer", "Market"), Rename("Shop", "shop", "Shop")}));
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("RulesView"), screen_.VmPtr()));
    ASSERT_NE(view_, nullptr);
    // Pending events are handled before the record is cleared; the other way round, a late one
    // from loading would be counted in the test.
    DrainEvents();
    screen_.ClearEvents();
  }

  RulesViewModel& Vm() { return screen_.Vm(); }
  // Lets the layouts catch up with what just changed: they are polished for the next frame.
  void Layout() {
    Window().grabWindow();
    DrainEvents();
  }
  // A click after the layouts have caught up.
  void Press(QQuickItem* item) {
    // New or moved items get their final place only in the layout pass, and the click has to land
    // on that place.
    Layout();
    Click(item);
  }
  QQuickItem* Named(const char* name) { return FindItem(view_, name); }
  // FindItems also returns hidden items. isVisible is false as well when a parent is hidden, so a
  // box inside a hidden section is left out.
  QList<QQuickItem*> Visible(const char* name) {
    QList<QQuickItem*> shown;
    for (QQuickItem* item : FindItems(view_, name)) {
      if (item->isVisible()) shown.append(item);
    }
    return shown;
  }
  // The list row showing the rule named `name`.
  QQuickItem* RowOf(const QString& name) {
    // Compares the name held by the row's view model, not the text drawn, so it works whatever the
    // row displays.
    for (QQuickItem* row : FindItems(view_, "RuleRow")) {
      if (row->property("item").value<RuleListItemViewModel*>()->Name() == name) return row;
    }
    // A function that returns a value cannot use ASSERT, so the failure is recorded and the caller
    // gets null.
    ADD_FAILURE() << "no row " << name.toStdString();
    return nullptr;
  }
  // The scene coordinates of an item are those of its window, which is what the QTest mouse
  // functions expect.
  QPoint Centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  }
  // toLatin1 gives 0 for characters outside Latin-1, so only Latin-1 text can be typed this way.
  void Type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
    DrainEvents();
  }
  // Reads the colour of the button's content item, which therefore has to be the icon itself.
  QColor IconColour(QQuickItem* button) {
    QQuickItem* icon = button->property("contentItem").value<QQuickItem*>();
    return icon->property("color").value<QColor>();
  }
  // The row is chosen first because EditButton is disabled without a selection. The editor
  // returned belongs to the view model.
  RuleEditorViewModel* OpenEditorOn(const QString& name) {
    Press(RowOf(name));
    Press(Named("EditButton"));
    EXPECT_TRUE(Vm().IsEditorVisible());
    return Vm().Editor();
  }

  RulesScreen screen_;
  QQuickItem* view_ = nullptr;
  Theme theme_;
};

TEST_F(RulesViewTest, RowsShowNameSummariesAndMatchesAndTheSelectionEnablesTheTools) {
  ASSERT_EQ(FindItems(view_, "RuleRow").size(), 3);
  QStringList badges;
  for (QQuickItem* badge : FindItems(view_, "MatchCount")) {
    badges.append(badge->property("text").toString());
  }
  // One match still reads as "matches".
  EXPECT_EQ(badges, QStringList({"2 matches", "1 matches", "0 matches"}));

  // These act on the selected rule, so they are enabled and disabled together; AddButton and
  // RunAllButton need no selection.
  const char* tools[] = {"EditButton",      "UpButton",     "DownButton",
                         "DuplicateButton", "DeleteButton", "RunButton"};
  for (const char* tool : tools) EXPECT_FALSE(Named(tool)->isEnabled()) << tool;
  EXPECT_EQ(IconColour(Named("DeleteButton")), theme_.ContentSecondary());
  EXPECT_TRUE(Named("AddButton")->isEnabled());
  EXPECT_TRUE(Named("RunAllButton")->isEnabled());

  Press(RowOf("Market"));
  EXPECT_EQ(Vm().SelectedRule(), screen_.Row("Market"));
  for (const char* tool : tools) EXPECT_TRUE(Named(tool)->isEnabled()) << tool;
  EXPECT_EQ(IconColour(Named("DeleteButton")), theme_.ContentOnColor());

  // Keys move the selection; the toolbar moves the rule.
  PressKey(Window(), Qt::Key_Up);
  EXPECT_EQ(Vm().SelectedRule(), screen_.Row("Luna"));
  PressKey(Window(), Qt::Key_Down);
  // Down has brought the selection back to Market, so this moves Market above Luna.
  Press(Named("UpButton"));
  screen_.Settle();
  EXPECT_EQ(screen_.StoredNames(), QStringList({"Market", "Luna", "Shop"}));
  // The selection changed three times and the order once; only the new order counts as a change to
  // the rules.
  EXPECT_EQ(screen_.RulesChanged(), 1);
}

TEST_F(RulesViewTest, DeleteArmsOnTheFirstClickAndAPressInTheListDisarms) {
  Press(RowOf("Shop"));
  Press(Named("DeleteButton"));
  EXPECT_TRUE(Vm().IsConfirmingDelete());
  EXPECT_EQ(IconColour(Named("DeleteButton")), theme_.DestructiveLight());

  // The list's empty area below the rows.
  Layout();
  // The point clicked is 5 above the bottom edge of the list, clear of its three rows.
  QQuickItem* list = Named("RulesList");
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                    list->mapToScene(QPointF(list->width() / 2, list->height() - 5)).toPoint());
  DrainEvents();
  EXPECT_FALSE(Vm().IsConfirmingDelete());
  // Disarming leaves the selection alone, so the delete that follows still acts on Shop.
  EXPECT_EQ(Vm().SelectedRule(), screen_.Row("Shop"));

  // The earlier arming was dropped, so it takes two clicks again: one to arm and one to delete.
  Press(Named("DeleteButton"));
  Press(Named("DeleteButton"));
  screen_.Settle();
  EXPECT_EQ(screen_.RowNames(), QStringList({"Luna", "Market"}));
  EXPECT_EQ(screen_.StoredNames(), QStringList({"Luna", "Market"}));
}

TEST_F(RulesViewTest, DoubleClickAndEnterOpenTheEditorOnTheSelectedRule) {
  // No row is selected beforehand: the double click both selects Market and opens it.
  QTest::mouseDClick(&Window(), Qt::LeftButton, Qt::NoModifier, Centre(RowOf("Market")));
  DrainEvents();
  ASSERT_TRUE(Vm().IsEditorVisible());
  EXPECT_EQ(Vm().Editor()->Name(), "Market");
  EXPECT_TRUE(Named("EditorOverlay")->isVisible());
  Press(Named("BackButton"));
  EXPECT_FALSE(Vm().IsEditorVisible());
  EXPECT_FALSE(Named("EditorOverlay")->isVisible());

  Press(RowOf("Luna"));
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(Vm().IsEditorVisible());
  EXPECT_EQ(Vm().Editor()->Name(), "Luna");
  Press(Named("CancelButton"));
  EXPECT_FALSE(Vm().IsEditorVisible());
  screen_.Settle();
  // The editor was left once by BackButton and once by CancelButton, and neither stored anything.
  EXPECT_EQ(screen_.RulesChanged(), 0);
}

TEST_F(RulesViewTest, SearchTypedInTheToolbarFiltersTheRows) {
  Press(Named("SearchBox"));
  // Finds the rule named "Market" through its condition text "grocer": the search looks beyond the
  // name and ignores case.
  Type(QStringLiteral("GROCER"));
  EXPECT_EQ(Vm().SearchText(), "GROCER");
  ASSERT_EQ(FindItems(view_, "RuleRow").size(), 1);
  EXPECT_NE(RowOf("Market"), nullptr);
}

TEST_F(RulesViewTest, TheEditorBuildsARuleFromWhatIsTypedAndChosen) {
  Press(Named("AddButton"));
  ASSERT_TRUE(Vm().IsEditorVisible());
  RuleEditorViewModel* editor = Vm().Editor();
  // The empty name box shows the name the rule would get.
  QQuickItem* name_box = Named("NameBox");
  // The suggested name follows the first action, which is a payee rename in a new rule; it changes
  // further down with the action type.
  EXPECT_EQ(name_box->property("placeholderText").toString(), "Rename payee");

  // The value box of the first condition: typed key by key.
  QQuickItem* value_box = Visible("ConditionValueBox").value(0);
  // value(0) gives null for an empty list, so a missing box stops the test here and not at the
  // click.
  ASSERT_NE(value_box, nullptr);
  Press(value_box);
  Type(QStringLiteral("luna"));
  // The same row object is used to the end of the test, so changing its field or operator must not
  // replace it.
  ConditionRowViewModel* row = editor->ConditionGroups().At(0)->Conditions().At(0);
  EXPECT_EQ(row->Value(), "luna");

  // Amount swaps the suggestion box for a plain one, keeping the text; Between shows "To...".
  QQuickItem* field = Named("FieldBox");
  // Focus is set directly and the arrow keys step through the choices: three steps lead from 0 to
  // 3, Amount.
  field->forceActiveFocus();
  for (int i = 0; i < 3; ++i) PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(row->SelectedFieldIndex(), 3);
  EXPECT_TRUE(Visible("ConditionValueBox").isEmpty());
  ASSERT_EQ(Visible("AmountValueBox").size(), 1);
  EXPECT_EQ(Visible("AmountValueBox")[0]->property("text").toString(), "luna");
  EXPECT_TRUE(Visible("SecondValueBox").isEmpty());
  Named("OperatorBox")->forceActiveFocus();
  // Five steps lead to index 5, Between, the operator that needs a second value.
  for (int i = 0; i < 5; ++i) PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(row->SelectedOperatorIndex(), 5);
  ASSERT_EQ(Visible("SecondValueBox").size(), 1);
  Press(Visible("AmountValueBox")[0]);
  // The box still holds "luna"; without selecting it, "3" would be added to that text. The second
  // box starts empty and needs no such step.
  QTest::keySequence(&Window(), QKeySequence::SelectAll);
  Type(QStringLiteral("3"));
  Press(Visible("SecondValueBox")[0]);
  Type(QStringLiteral("6"));

  // Mark Cleared takes no value.
  Named("ActionTypeBox")->forceActiveFocus();
  for (int i = 0; i < 3; ++i) PressKey(Window(), Qt::Key_Down);
  EXPECT_TRUE(Visible("ActionValueBox").isEmpty());
  EXPECT_EQ(name_box->property("placeholderText").toString(), "Mark cleared");

  Press(Named("SaveButton"));
  EXPECT_FALSE(Vm().IsEditorVisible());
  screen_.Settle();
  // Matches are counted separately from the save, so the last check has to wait for the count as
  // well.
  ASSERT_TRUE(screen_.WaitUntilCounted());
  const std::vector<AutomationRule> stored = screen_.Stored();
  // Three rules from SetUp and the new one, which is put at the end, at index 3.
  ASSERT_EQ(stored.size(), 4u);
  // The name box was left empty, so the rule is stored under the name it suggested.
  EXPECT_EQ(stored[3].Name, "Mark cleared");
  EXPECT_EQ(stored[3].Conditions.Conditions->at(0),
            (RuleCondition{ConditionField::Amount, ConditionOperator::Between, "3", "6"}));
  EXPECT_EQ(stored[3].Actions->at(0).Type, RuleActionType::Clear);
  EXPECT_TRUE(screen_.Row("Mark cleared")->HasMatchCount());
}

TEST_F(RulesViewTest, RemoveButtonsArmOneAtATimeAndAPressOnEmptySpaceDisarms) {
  RuleEditorViewModel* editor = OpenEditorOn("Luna");
  Press(Named("AddGroupButton"));
  ASSERT_EQ(editor->ConditionGroups().Count(), 2);
  // A new group comes with one condition of its own, which makes two buttons. They are looked up
  // once and used to the end, so arming must not rebuild the rows.
  QList<QQuickItem*> removes = Visible("RemoveConditionButton");
  ASSERT_EQ(removes.size(), 2);

  Press(removes[0]);
  EXPECT_TRUE(editor->ConditionGroups().At(0)->Conditions().At(0)->IsConfirmingDelete());
  EXPECT_EQ(IconColour(removes[0]), theme_.DestructiveLight());
  Press(removes[1]);
  EXPECT_EQ(IconColour(removes[0]), theme_.ContentSecondary());
  EXPECT_EQ(IconColour(removes[1]), theme_.DestructiveLight());
  // The single armed button is shared by conditions and actions: arming an action disarms the
  // condition.
  Press(Visible("RemoveActionButton")[0]);
  EXPECT_EQ(IconColour(removes[1]), theme_.ContentSecondary());

  // Below the last section of the editor: empty space.
  Layout();
  QQuickItem* overlay = Named("EditorOverlay");
  QTest::mouseClick(
      &Window(), Qt::LeftButton, Qt::NoModifier,
      overlay->mapToScene(QPointF(overlay->width() / 2, overlay->height() - 120)).toPoint());
  DrainEvents();
  EXPECT_FALSE(editor->Actions().At(0)->IsConfirmingDelete());

  // Two clicks remove; the group the row leaves empty goes with it.
  Press(removes[1]);
  Press(removes[1]);
  EXPECT_EQ(editor->ConditionGroups().Count(), 1);
  EXPECT_EQ(Visible("ConditionGroup").size(), 1);
}

TEST_F(RulesViewTest, TheButtonBarSharesTheWidthBelowSixHundred) {
  OpenEditorOn("Luna");
  QQuickItem* bar = Named("EditorButtons");
  QQuickItem* cancel = Named("CancelButton");
  QQuickItem* save = Named("SaveButton");
  // True while the bar is narrower than the editor's scroll area; the 1 taken off keeps rounding
  // from counting as a difference.
  const auto wide = [&] { return bar->width() < Named("EditorScroller")->width() - 1; };

  view_->setWidth(600);
  Layout();
  EXPECT_TRUE(wide());
  view_->setWidth(599);
  Layout();
  // One unit narrower, the bar fills the width: two buttons of equal size with a gap of 12 between
  // them.
  EXPECT_FALSE(wide());
  EXPECT_NEAR(cancel->width(), save->width(), 1.0);
  EXPECT_NEAR(save->x() - cancel->x() - cancel->width(), 12.0, 0.5);
  view_->setWidth(700);
  Layout();
  EXPECT_TRUE(wide());
  // Back in the wide layout the bar sits at the right edge.
  EXPECT_NEAR(bar->x() + bar->width(), Named("EditorScroller")->width(), 1.0);
}

TEST_F(RulesViewTest, WhileRulesRunTheLayerHidesEverythingButCancel) {
  // Another writer holds the journal, so the run waits for its turn.
  std::optional<JournalRepo::WriteTurn> held;
  // The optional lets the turn be given back at a chosen moment, by reset, before the test ends.
  held.emplace(WaitFor(screen_.Journal()->BeginWriteAsync()));
  // The task is kept and not awaited here: it cannot finish while the turn is held, so waiting now
  // would block the test.
  QCoro::Task<> run = Vm().RunAllRulesAsync();
  DrainEvents();
  ASSERT_TRUE(Vm().IsRunning());
  EXPECT_TRUE(Named("RunningOverlay")->isVisible());
  // A click on a row under the layer selects nothing.
  Press(RowOf("Market"));
  EXPECT_FALSE(Vm().HaveSelection());

  // Cancel comes before the turn is released. In the other order the run could get its turn and
  // commit before the cancel reached it.
  Press(Named("CancelRunButton"));
  held.reset();
  // The run has to end before its results are checked and screen_ is destroyed.
  WaitFor(std::move(run));
  EXPECT_FALSE(Vm().IsRunning());
  EXPECT_FALSE(Named("RunningOverlay")->isVisible());
  // Cancelling is not reported as an error, and nothing was committed.
  EXPECT_TRUE(Vm().ErrorMessage().isEmpty());
  EXPECT_TRUE(screen_.Commits().isEmpty());
}

TEST_F(RulesViewTest, TabGoesThroughTheToolbarThenTheListAndEveryStopShowsItsFocus) {
  // Key focus exists only in the active window, so the test waits until it is active.
  Window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  // Starting from the root item makes the first Tab land on the first stop.
  Window().contentItem()->forceActiveFocus();
  const std::vector<FocusStop> stops = TabThrough(Window(), 5);
  // There are four stops, as the disabled rule buttons are skipped, so the fifth Tab comes round
  // to AddButton.
  EXPECT_EQ(NamesOf(stops),
            QStringList({"AddButton", "SearchBox", "RunAllButton", "RulesList", "AddButton"}));
  for (const FocusStop& stop : stops) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
  // In the list the keys choose a rule; a chosen rule's buttons join the chain before the search.
  TabThrough(Window(), 3);
  // Three Tabs on from AddButton: SearchBox, RunAllButton, RulesList.
  ASSERT_EQ(FocusName(Window().activeFocusItem()), QStringLiteral("RulesList"));
  QTest::keyClick(&Window(), Qt::Key_Down);
  ASSERT_TRUE(WaitUntil([&] { return Vm().SelectedRule() != nullptr; }));
  const std::vector<FocusStop> chosen = TabThrough(Window(), 3);
  EXPECT_EQ(chosen.front().Name, QStringLiteral("AddButton"));
  // With a rule chosen its buttons are enabled, so one of them now follows AddButton where
  // SearchBox did before.
  EXPECT_NE(chosen[1].Name, QStringLiteral("SearchBox"));
  for (const FocusStop& stop : chosen) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
}

}  // namespace rules_view_test
}  // namespace quintavel::testing
