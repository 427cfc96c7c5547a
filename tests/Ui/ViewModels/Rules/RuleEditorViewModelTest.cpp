/*
 * Drives the rule editor the way its form does and compares the rule it saves with the rule model.
 * Drop-down positions are turned into fields, operators and action types by the row view models,
 * and ToRule gathers the rows into one rule. LoadFromRule goes the other way and has to keep the
 * parts of a stored rule that the form can't show, as long as the user doesn't touch them.
 * Removing a row or action takes two calls: the first arms its button and the second removes it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <vector>

#include "Ui/ViewModels/Rules/RuleEditorViewModel.h"

namespace quintavel::testing {
namespace rule_editor_view_model_test {

// Wraps a vector in the shared, read-only list that rules and groups are made of. Copies of a rule
// may share such a list, because nothing can be changed through the pointer.
template <class T>
std::shared_ptr<const std::vector<T>> ListOf(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

RuleCondition Condition(ConditionField field, ConditionOperator op, std::optional<QString> value,
                        std::optional<QString> value2 = std::nullopt) {
  return RuleCondition{field, op, std::move(value), std::move(value2)};
}

// Both lists are set even when they are empty, so a group made here holds no null list.
ConditionGroup Group(bool match_all, std::vector<RuleCondition> conditions,
                     std::vector<ConditionGroup> groups = {}) {
  ConditionGroup group;
  group.MatchAll = match_all;
  group.Conditions = ListOf(std::move(conditions));
  group.Groups = ListOf(std::move(groups));
  return group;
}

AutomationRule Rule(QString name, ConditionGroup conditions, std::vector<RuleAction> actions) {
  return AutomationRule{std::move(name), std::move(conditions), ListOf(std::move(actions))};
}

// Reads a null list as an empty one and returns a copy, so that a test can count the conditions
// without checking the pointer first. Groups below does the same for sub-groups.
std::vector<RuleCondition> Conditions(const ConditionGroup& group) {
  return group.Conditions ? *group.Conditions : std::vector<RuleCondition>();
}
std::vector<ConditionGroup> Groups(const ConditionGroup& group) {
  return group.Groups ? *group.Groups : std::vector<ConditionGroup>();
}

// ---- rows: drop-down positions <-> the rule model ----

struct OperatorCase {
  // Fields 0 to 2 take the text operators and field 3 the amount operators. An op_index past the
  // end of the field's list tests the fall-back.
  int field;
  int op_index;
  ConditionOperator expected;
};

TEST(RuleEditorViewModelTest, OperatorPositionsMapOntoTheFieldsOperatorList) {
  const std::vector<OperatorCase> cases = {
      {0, 0, ConditionOperator::Equals},          {0, 1, ConditionOperator::Contains},
      {1, 2, ConditionOperator::StartsWith},      {2, 3, ConditionOperator::EndsWith},
      {0, 4, ConditionOperator::MatchesRegex},    {0, 9, ConditionOperator::Contains},
      {3, 0, ConditionOperator::Equals},          {3, 1, ConditionOperator::GreaterThan},
      {3, 2, ConditionOperator::LessThan},        {3, 3, ConditionOperator::GreaterThanOrEqual},
      {3, 4, ConditionOperator::LessThanOrEqual}, {3, 5, ConditionOperator::Between},
      {3, 7, ConditionOperator::Equals},
  };
  for (const OperatorCase& c : cases) {
    ConditionRowViewModel row(nullptr);
    // The field has to be set first: a change of field puts the operator back to position 0, so
    // the other order would lose the operator under test.
    row.SetSelectedFieldIndex(c.field);
    row.SetSelectedOperatorIndex(c.op_index);
    // The spaces around the number have to reach the condition as typed, since the row doesn't
    // trim its value.
    row.SetValue(QStringLiteral(" 12 "));
    const RuleCondition condition = row.ToCondition();
    EXPECT_EQ(condition.Field, static_cast<ConditionField>(c.field))
        << c.field << "/" << c.op_index;
    EXPECT_EQ(condition.Op, c.expected) << c.field << "/" << c.op_index;
    EXPECT_EQ(condition.Value, QStringLiteral(" 12 "));

    // Back: a row made from the condition shows the same position (the fall-backs show 1 and 0).
    std::unique_ptr<ConditionRowViewModel> loaded(
        ConditionRowViewModel::FromCondition(condition, nullptr));
    // Text fields end at position 4 and the amount field at 5. Field 0 with position 9 is saved as
    // Contains and comes back at 1; field 3 with position 7 is saved as Equals and comes back at
    // 0. A position within the list comes back unchanged.
    const int shown = c.op_index > (c.field == 3 ? 5 : 4) ? (c.field == 3 ? 0 : 1) : c.op_index;
    EXPECT_EQ(loaded->SelectedOperatorIndex(), shown) << c.field << "/" << c.op_index;
  }
  EXPECT_EQ(ConditionRowViewModel::TextOperators(),
            QStringList({"Equals", "Contains", "Starts With", "Ends With", "Matches Regex"}));
  EXPECT_EQ(ConditionRowViewModel::AmountOperators(),
            QStringList({"Equals", ">", "<", ">=", "<=", "Between"}));
}

TEST(RuleEditorViewModelTest, BetweenKeepsItsSecondValueAndAnotherOperatorDropsIt) {
  // FromCondition returns a plain pointer, and the caller owns the row.
  std::unique_ptr<ConditionRowViewModel> row(ConditionRowViewModel::FromCondition(
      Condition(ConditionField::Amount, ConditionOperator::Between, "10", "20"), nullptr));
  EXPECT_TRUE(row->ShowValue2());
  EXPECT_EQ(row->Value2(), "20");
  row->SetValue(QStringLiteral("11"));
  EXPECT_EQ(row->ToCondition(),
            Condition(ConditionField::Amount, ConditionOperator::Between, "11", "20"));

  // The spy starts after the row is loaded, so it records just the changes made from here on.
  QSignalSpy changes(row.get(), &ViewModelBase::PropertyChanged);
  // Position 1 of the amount list is ">", which takes one value. The saved condition must then
  // have no second value at all, not an empty one.
  row->SetSelectedOperatorIndex(1);
  EXPECT_FALSE(row->ShowValue2());
  EXPECT_TRUE(changes.contains(QVariantList{QStringLiteral("ShowValue2")}));
  EXPECT_EQ(row->ToCondition().Value2, std::nullopt);

  std::unique_ptr<ConditionRowViewModel> without(ConditionRowViewModel::FromCondition(
      Condition(ConditionField::Amount, ConditionOperator::LessThan, "5"), nullptr));
  // A condition without a second value shows an empty text in the form.
  EXPECT_EQ(without->Value2(), "");
  EXPECT_FALSE(without->ShowValue2());
}

TEST(RuleEditorViewModelTest, ChangingTheFieldResetsTheOperatorAndKeepsTheValues) {
  std::vector<int> asked;
  // The provider is asked with the position of the field, so the suggestions can differ by field.
  // Here only field 0 has any.
  ConditionRowViewModel row([&](int field) {
    asked.push_back(field);
    return field == 0 ? QStringList{"Cafe"} : QStringList{};
  });
  row.SetSelectedFieldIndex(3);
  row.SetSelectedOperatorIndex(5);
  row.SetValue(QStringLiteral("7"));
  row.SetValue2(QStringLiteral("9"));
  QSignalSpy changes(&row, &ViewModelBase::PropertyChanged);
  // Goes from Amount with Between to a text field. Position 5 doesn't exist in the text list, so
  // the operator can't simply be kept.
  row.SetSelectedFieldIndex(0);

  EXPECT_EQ(row.SelectedOperatorIndex(), 0);
  // Both values stay in the row, although the second is hidden while the operator is Equals.
  EXPECT_EQ(row.Value(), "7");
  EXPECT_EQ(row.Value2(), "9");
  EXPECT_TRUE(row.ShowAutoComplete());
  EXPECT_EQ(row.AvailableOperators(), ConditionRowViewModel::TextOperators());
  EXPECT_EQ(row.ValueSuggestions(), QStringList{"Cafe"});
  QStringList names;
  for (const QVariantList& change : changes) names.append(change.at(0).toString());
  // The order is part of the check. The operator reset comes first and brings its own ShowValue2;
  // the field's dependent properties follow, with ShowValue2 once more, and SelectedFieldIndex
  // comes last. Value and Value2 aren't announced, because they don't change.
  EXPECT_EQ(names, QStringList({"SelectedOperatorIndex", "ShowValue2", "IsAmountField",
                                "ShowValue2", "ShowAutoComplete", "AvailableOperators",
                                "ValueSuggestions", "SelectedFieldIndex"}));
}

struct ActionCase {
  int type;
  QString value;
  QString described;
  RuleAction saved;
};

TEST(RuleEditorViewModelTest, ActionsSaveTheirValueAndNameTheRule) {
  // The quotes depend on the value being empty, not blank: an empty value drops them, while a
  // single space is kept and gives "Set category to" with a quoted space.
  const std::vector<ActionCase> cases = {
      {0, "Cafe", "Rename payee to \"Cafe\"", {RuleActionType::RenamePayee, "Cafe"}},
      {0, "", "Rename payee", {RuleActionType::RenamePayee, ""}},
      {1, "Food", "Set category to \"Food\"", {RuleActionType::SetCategory, "Food"}},
      {1, " ", "Set category to \" \"", {RuleActionType::SetCategory, " "}},
      {2, "Bank", "Set account to \"Bank\"", {RuleActionType::SetAccount, "Bank"}},
      {2, "", "Set account", {RuleActionType::SetAccount, ""}},
      // Mark Cleared takes no value: a typed one is not saved.
      {3, "typed", "Mark cleared", {RuleActionType::Clear, ""}},
      {4, "trip", "Add tag \"trip\"", {RuleActionType::AddTag, "trip"}},
      {4, "", "Add tag", {RuleActionType::AddTag, ""}},
  };
  for (const ActionCase& c : cases) {
    RuleEditorViewModel editor;
    editor.AddAction();
    ActionViewModel* action = editor.Actions().At(0);
    // The value is set before the type, so each case also shows that a change of type leaves a
    // typed value in place. For type 3 it shows that a value already typed is left out of the
    // saved action.
    action->SetValue(c.value);
    action->SetSelectedActionTypeIndex(c.type);
    EXPECT_EQ(action->NeedsValue(), c.type != 3);
    EXPECT_EQ(editor.GeneratedName(), c.described);
    const AutomationRule rule = editor.ToRule();
    EXPECT_EQ(rule.Name, c.described);
    ASSERT_EQ(rule.Actions->size(), 1u);
    EXPECT_EQ(rule.Actions->front(), c.saved) << c.described.toStdString();
  }
}

TEST(RuleEditorViewModelTest, TheGeneratedNameJoinsTheActionsAndFollowsTheirChanges) {
  RuleEditorViewModel editor;
  EXPECT_EQ(editor.GeneratedName(), "New Rule");
  QSignalSpy changes(&editor, &ViewModelBase::PropertyChanged);
  // Clears the spy after reading it, so each call answers for the changes since the call before.
  const auto announced = [&] {
    const bool seen = changes.contains(QVariantList{QStringLiteral("GeneratedName")});
    changes.clear();
    return seen;
  };
  editor.AddAction();
  EXPECT_TRUE(announced());
  editor.AddAction();
  editor.Actions().At(0)->SetSelectedActionTypeIndex(1);
  EXPECT_TRUE(announced());
  editor.Actions().At(0)->SetValue(QStringLiteral("Food"));
  EXPECT_TRUE(announced());
  editor.Actions().At(1)->SetSelectedActionTypeIndex(4);
  // The parts follow the order of the actions, not the order in which they were edited, and an
  // action with no value still takes part.
  EXPECT_EQ(editor.GeneratedName(), "Set category to \"Food\", Add tag");

  // Name "New Rule" and a blank name both save under the generated one; another name stays.
  for (const QString& name : {QStringLiteral("New Rule"), QStringLiteral("  "), QString()}) {
    // The default name counts as no name, just like a blank or null one. Without that, a user who
    // left the field alone would save a rule called "New Rule" in spite of its actions.
    editor.SetName(name);
    EXPECT_EQ(editor.ToRule().Name, "Set category to \"Food\", Add tag");
  }
  editor.SetName(QStringLiteral("Groceries"));
  EXPECT_EQ(editor.ToRule().Name, "Groceries");

  ActionViewModel* removed = editor.Actions().At(1);
  // The first call arms the button and the second removes the action. One call alone would leave
  // "Add tag" in the name.
  editor.RemoveAction(removed);
  editor.RemoveAction(removed);
  EXPECT_TRUE(announced());
  EXPECT_EQ(editor.GeneratedName(), "Set category to \"Food\"");
}

// ---- groups ----

TEST(RuleEditorViewModelTest, ANewEditorBuildsAnEmptyRuleNamedNewRule) {
  RuleEditorViewModel editor;
  EXPECT_TRUE(editor.ConditionGroups().IsEmpty());
  // Saving with nothing filled in is allowed. The action list must exist even then, because the
  // check below dereferences it directly.
  const AutomationRule rule = editor.ToRule();
  EXPECT_EQ(rule.Name, "New Rule");
  EXPECT_TRUE(rule.Conditions.MatchAll);
  EXPECT_TRUE(Conditions(rule.Conditions).empty());
  EXPECT_TRUE(Groups(rule.Conditions).empty());
  EXPECT_TRUE(rule.Actions->empty());
}

TEST(RuleEditorViewModelTest, TheFirstGroupIsTheRulesOwnConditionsUnderTheMatchMode) {
  RuleEditorViewModel editor;
  editor.AddCondition();  // makes the first group
  // Goes into the group that the first call made, so that group has two rows.
  editor.AddCondition();
  // A new group comes with one row of its own, which is why the test can write to row 0 of the
  // third group without adding it.
  editor.AddGroup();
  editor.AddGroup();
  ASSERT_EQ(editor.ConditionGroups().Count(), 3);
  editor.ConditionGroups().At(0)->SetMatchAll(false);  // not used: the match mode rules
  // Clears the rows directly rather than through RemoveCondition, so the emptied group stays on
  // the form and ToRule has to leave it out.
  editor.ConditionGroups().At(1)->Conditions().Clear();
  editor.ConditionGroups().At(2)->SetMatchAll(false);
  editor.ConditionGroups().At(2)->Conditions().At(0)->SetValue(QStringLiteral("x"));
  // Position 0 means that all must match and 1 that any may. It decides for the rule's own
  // conditions, while the third group keeps its own setting.
  editor.SetMatchModeIndex(0);

  const AutomationRule rule = editor.ToRule();
  EXPECT_TRUE(rule.Conditions.MatchAll);
  EXPECT_EQ(Conditions(rule.Conditions).size(), 2u);
  // The empty second group says nothing; the third is the one sub-group.
  ASSERT_EQ(Groups(rule.Conditions).size(), 1u);
  EXPECT_FALSE(Groups(rule.Conditions)[0].MatchAll);
  EXPECT_EQ(Conditions(Groups(rule.Conditions)[0])[0].Value, "x");

  editor.SetMatchModeIndex(1);
  EXPECT_FALSE(editor.TopLevelMatchAll());
  EXPECT_FALSE(editor.ToRule().Conditions.MatchAll);
}

TEST(RuleEditorViewModelTest, RemovingTheFirstGroupsLastRowMakesTheNextGroupTheRulesOwn) {
  RuleEditorViewModel editor;
  editor.AddCondition();
  editor.AddGroup();
  editor.ConditionGroups().At(1)->SetMatchAll(false);
  editor.ConditionGroups().At(1)->Conditions().At(0)->SetValue(QStringLiteral("b"));
  ConditionRowViewModel* first = editor.ConditionGroups().At(0)->Conditions().At(0);

  // The first call only arms the button, so both groups are still there.
  editor.RemoveCondition(first);
  EXPECT_TRUE(first->IsConfirmingDelete());
  EXPECT_EQ(editor.ConditionGroups().Count(), 2);
  // The second call removes the row, and the group goes with it, as that was its last one.
  editor.RemoveCondition(first);
  ASSERT_EQ(editor.ConditionGroups().Count(), 1);

  const AutomationRule rule = editor.ToRule();
  ASSERT_EQ(Conditions(rule.Conditions).size(), 1u);
  EXPECT_EQ(Conditions(rule.Conditions)[0].Value, "b");
  // The group that moved up was set to match any, yet the saved rule matches all: as first group
  // it falls under the match mode, and its own setting is passed over.
  EXPECT_TRUE(rule.Conditions.MatchAll);
  EXPECT_TRUE(Groups(rule.Conditions).empty());
}

TEST(RuleEditorViewModelTest, ArmingOneRemoveButtonDisarmsEveryOther) {
  RuleEditorViewModel editor;
  editor.AddCondition();
  editor.AddGroup();
  editor.AddAction();
  ActionViewModel* action = editor.Actions().At(0);
  ConditionRowViewModel* first = editor.ConditionGroups().At(0)->Conditions().At(0);
  ConditionRowViewModel* second = editor.ConditionGroups().At(1)->Conditions().At(0);

  // The commands take the row or action as a QObject pointer in a QVariant, as a button on the
  // form would pass it.
  editor.RemoveActionCommand()->Execute(QVariant::fromValue<QObject*>(action));
  EXPECT_TRUE(action->IsConfirmingDelete());
  editor.RemoveConditionCommand()->Execute(QVariant::fromValue<QObject*>(first));
  EXPECT_FALSE(action->IsConfirmingDelete());
  EXPECT_TRUE(first->IsConfirmingDelete());
  // Each button has been pressed once, so nothing is removed so far. The armed state moves from
  // the action to the first row and then to the second, across different groups.
  editor.RemoveConditionCommand()->Execute(QVariant::fromValue<QObject*>(second));
  EXPECT_FALSE(first->IsConfirmingDelete());
  EXPECT_TRUE(second->IsConfirmingDelete());
  EXPECT_EQ(editor.Actions().Count(), 1);
  EXPECT_EQ(editor.ConditionGroups().Count(), 2);

  editor.ResetDeleteConfirmations();
  EXPECT_FALSE(second->IsConfirmingDelete());
  // A null row or action has to be accepted, as a command without a usable parameter would pass
  // it.
  editor.RemoveCondition(nullptr);
  editor.RemoveAction(nullptr);
}

// ---- what the form cannot show survives ----

// Every shape a stored rule may take that the form does not draw: no conditions of its own with
// the sub-groups carrying any/all, a sub-group nested deeper, empty sub-groups of both kinds,
// operators outside the field's list, a missing value, a stray second value, a cleared action
// with a value.
AutomationRule Awkward() {
  // Used twice below: inside a group that has conditions of its own and as the sole content of
  // another group.
  const ConditionGroup deeper =
      Group(false, {Condition(ConditionField::Memo, ConditionOperator::MatchesRegex, "^a\\d")});
  const ConditionGroup first =
      Group(false,
            {Condition(ConditionField::Payee, ConditionOperator::GreaterThan, "Cafe"),
             Condition(ConditionField::Amount, ConditionOperator::Contains, "5"),
             Condition(ConditionField::Category, ConditionOperator::Equals, std::nullopt)},
            {deeper});
  const ConditionGroup second =
      Group(true, {Condition(ConditionField::Payee, ConditionOperator::Contains, "Shop", "x")});
  // The top level has no conditions, only four sub-groups: one with three conditions and a nested
  // group, an empty one that matches any, one that holds just a nested group, and one with the
  // stray second value. The tests refer to them by these positions, 0 to 3.
  return Rule(QStringLiteral("Awkward"),
              Group(true, {}, {first, Group(false, {}), Group(true, {}, {deeper}), second}),
              {RuleAction{RuleActionType::Clear, "kept"},
               RuleAction{RuleActionType::AddTag, std::nullopt}});
}

TEST(RuleEditorViewModelTest, EditingTheNameAndActionsKeepsTheStoredConditionsExactly) {
  const AutomationRule stored = Awkward();
  RuleEditorViewModel editor;
  editor.LoadFromRule(stored);
  // The form shows the four sub-groups as four groups.
  ASSERT_EQ(editor.ConditionGroups().Count(), 4);
  // The form has to show some position for an operator outside the list: GreaterThan on a payee
  // shows as Contains, and Contains on an amount as Equals. The checks that follow show that this
  // is display only and isn't saved.
  EXPECT_EQ(editor.ConditionGroups().At(0)->Conditions().At(0)->SelectedOperatorIndex(), 1);
  EXPECT_EQ(editor.ConditionGroups().At(0)->Conditions().At(1)->SelectedOperatorIndex(), 0);

  // Compares the whole tree as text, nested and empty groups included, right after loading and
  // before any edit.
  EXPECT_EQ(editor.ToRule().Conditions.ToString(), stored.Conditions.ToString());
  EXPECT_EQ(*editor.ToRule().Actions, *stored.Actions);

  editor.SetName(QStringLiteral("Renamed"));
  editor.AddAction();
  // Index 2 is the added action, after the two loaded ones.
  editor.Actions().At(2)->SetValue(QStringLiteral("Bob"));
  const AutomationRule saved = editor.ToRule();
  EXPECT_EQ(saved.Name, "Renamed");
  EXPECT_EQ(saved.Conditions.ToString(), stored.Conditions.ToString());
  EXPECT_EQ(saved.Actions->size(), 3u);
  // The loaded actions keep what the form can't show: the value on the cleared action and the
  // missing value of the tag.
  EXPECT_EQ(saved.Actions->at(0), stored.Actions->at(0));
  EXPECT_EQ(saved.Actions->at(1), stored.Actions->at(1));
}

TEST(RuleEditorViewModelTest, EditingOneRowChangesThatConditionOnly) {
  const AutomationRule stored = Awkward();
  RuleEditorViewModel editor;
  editor.LoadFromRule(stored);
  ConditionRowViewModel* payee = editor.ConditionGroups().At(0)->Conditions().At(0);
  // An edit makes the row count as touched. From then on the form's view of it is saved, so the
  // operator turns from the stored GreaterThan into the Contains on display.
  payee->SetValue(QStringLiteral("Bakery"));
  // Removing a row of the last group leaves it empty, and it goes; the stored empty groups and
  // the one that only holds a nested group stay.
  ConditionRowViewModel* shop = editor.ConditionGroups().At(3)->Conditions().At(0);
  editor.RemoveCondition(shop);
  editor.RemoveCondition(shop);
  ASSERT_EQ(editor.ConditionGroups().Count(), 3);

  const AutomationRule saved = editor.ToRule();
  // The first box on the form is a sub-group here, so its conditions must not move up to become
  // the rule's own.
  ASSERT_TRUE(Conditions(saved.Conditions).empty());
  const std::vector<ConditionGroup> groups = Groups(saved.Conditions);
  const std::vector<ConditionGroup> before = Groups(stored.Conditions);
  ASSERT_EQ(groups.size(), 3u);
  // The touched row is what the form shows: Payee Contains "Bakery".
  EXPECT_EQ(Conditions(groups[0])[0],
            Condition(ConditionField::Payee, ConditionOperator::Contains, "Bakery"));
  // The untouched neighbours in the same group keep their stored form: the amount still has
  // Contains and the category still has no value.
  EXPECT_EQ(Conditions(groups[0])[1], Conditions(before[0])[1]);
  EXPECT_EQ(Conditions(groups[0])[2], Conditions(before[0])[2]);
  EXPECT_FALSE(groups[0].MatchAll);
  EXPECT_EQ(groups[0].Groups, before[0].Groups);
  // The removed group was the last, so the positions of the others still match those in the stored
  // rule.
  EXPECT_EQ(groups[1].ToString(), before[1].ToString());
  EXPECT_EQ(groups[2].ToString(), before[2].ToString());
}

TEST(RuleEditorViewModelTest, ARuleWithItsOwnConditionsLoadsThemAsTheFirstGroup) {
  // Has both a condition of its own and a sub-group, so the form shows two boxes: the own
  // condition first, then the sub-group.
  const AutomationRule stored = Rule(
      QStringLiteral("Mixed"),
      Group(false, {Condition(ConditionField::Payee, ConditionOperator::Equals, "A")},
            {Group(true, {Condition(ConditionField::Memo, ConditionOperator::EndsWith, "z")})}),
      {RuleAction{RuleActionType::SetCategory, "Food"}});
  RuleEditorViewModel editor;
  editor.LoadFromRule(stored);
  EXPECT_EQ(editor.Name(), "Mixed");
  // Position 1, any, comes from the rule's own MatchAll being false, and the first box shows the
  // same setting.
  EXPECT_EQ(editor.MatchModeIndex(), 1);
  ASSERT_EQ(editor.ConditionGroups().Count(), 2);
  EXPECT_FALSE(editor.ConditionGroups().At(0)->MatchAll());
  EXPECT_EQ(editor.ConditionGroups().At(1)->Conditions().At(0)->SelectedOperatorIndex(), 3);
  EXPECT_EQ(editor.Actions().At(0)->SelectedActionTypeIndex(), 1);
  EXPECT_EQ(editor.Actions().At(0)->Value(), "Food");

  // Removing every row leaves no group; the next condition is the rule's own again.
  for (int i = editor.ConditionGroups().Count() - 1; i >= 0; --i) {
    ConditionRowViewModel* row = editor.ConditionGroups().At(i)->Conditions().At(0);
    editor.RemoveCondition(row);
    editor.RemoveCondition(row);
  }
  EXPECT_TRUE(editor.ConditionGroups().IsEmpty());
  // With no group left, this makes a new first group. It must not be taken for the sub-group that
  // was loaded earlier.
  editor.AddCondition();
  const AutomationRule saved = editor.ToRule();
  EXPECT_EQ(Conditions(saved.Conditions).size(), 1u);
  EXPECT_TRUE(Groups(saved.Conditions).empty());
}

TEST(RuleEditorViewModelTest, ARuleOfSubGroupsAloneStaysOneAfterAConditionIsAdded) {
  RuleEditorViewModel editor;
  editor.LoadFromRule(Awkward());
  // With no conditions at the top level of the loaded rule, the first box isn't the rule's own,
  // unlike in a new editor.
  editor.AddCondition();  // into the first box, which is the first sub-group
  const AutomationRule saved = editor.ToRule();
  EXPECT_TRUE(Conditions(saved.Conditions).empty());
  ASSERT_EQ(Groups(saved.Conditions).size(), 4u);
  // The three stored conditions and the new one. The four groups counted above include the two
  // without conditions, which stay as they were loaded.
  EXPECT_EQ(Conditions(Groups(saved.Conditions)[0]).size(), 4u);
}

TEST(RuleEditorViewModelTest, SaveAndCancelReachTheOwner) {
  RuleEditorViewModel editor;
  // RequestSave and RequestCancel are still unset, so both commands have to check for a callback
  // before calling it.
  editor.SaveCommand()->Execute();  // no owner: nothing happens
  editor.CancelCommand()->Execute();
  // Starts out empty, so the test can tell a callback that didn't run from one that received a
  // rule.
  std::optional<AutomationRule> saved;
  int cancelled = 0;
  editor.RequestSave = [&](AutomationRule rule) { saved = std::move(rule); };
  editor.RequestCancel = [&] { ++cancelled; };
  editor.SetName(QStringLiteral("Mine"));
  editor.SaveCommand()->Execute();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Name, "Mine");
  editor.CancelCommand()->Execute();
  EXPECT_EQ(cancelled, 1);
}

TEST(RuleEditorViewModelTest, SuggestionsComeFromTheProviderOfTheFieldOrActionType) {
  // The providers are given in the order payee, category, memo, account. Each returns a text of
  // its own, so a mix-up between them would show.
  RuleEditorViewModel editor(
      [] { return QStringList{"payee"}; }, [] { return QStringList{"category"}; },
      [] { return QStringList{"memo"}; }, [] { return QStringList{"account"}; });
  // Indexed by position in the drop-down. A condition on field 3, the amount, has no suggestions;
  // among the actions, type 2 takes accounts, where a condition's field 2 takes memos, and types 3
  // and 4 have none.
  const std::vector<QStringList> conditions = {{"payee"}, {"category"}, {"memo"}, {}};
  const std::vector<QStringList> actions = {{"payee"}, {"category"}, {"account"}, {}, {}};
  editor.AddCondition();
  ConditionRowViewModel* row = editor.ConditionGroups().At(0)->Conditions().At(0);
  for (int i = 0; i < 4; ++i) {
    // The same row is switched from field to field, so the suggestions have to follow the change
    // and not just the first choice.
    row->SetSelectedFieldIndex(i);
    EXPECT_EQ(row->ValueSuggestions(), conditions[static_cast<std::size_t>(i)]) << i;
  }
  editor.AddAction();
  ActionViewModel* action = editor.Actions().At(0);
  for (int i = 0; i < 5; ++i) {
    action->SetSelectedActionTypeIndex(i);
    EXPECT_EQ(action->ValueSuggestions(), actions[static_cast<std::size_t>(i)]) << i;
  }
  // An editor made without providers gives an empty list instead of calling a provider that isn't
  // set.
  RuleEditorViewModel without;
  without.AddAction();
  EXPECT_TRUE(without.Actions().At(0)->ValueSuggestions().isEmpty());
}

}  // namespace rule_editor_view_model_test
}  // namespace quintavel::testing
