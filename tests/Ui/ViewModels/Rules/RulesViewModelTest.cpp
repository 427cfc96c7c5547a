/*
 * Drives the rules screen's view model through a RulesScreen fixture, against a small hledger
 * journal and a stored rule list. A typical test loads the journal, then the rules, clears the
 * recorded events, selects a row, acts through Vm() and then compares the rows, the stored file,
 * the announcements and the commits. Saving, counting and progress reports finish asynchronously,
 * so checks come after Settle, WaitUntilCounted, WaitFor or WaitUntil. Row pointers come from
 * looking a name up in the current list, and the selection is compared by pointer with such a row.
 * The helpers at the top build rules whose match counts follow from the journal text.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Services/HledgerRulesImporter.h"
#include "Common/Bus/Commands.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/RulesScreen.h"

namespace quintavel::testing {
namespace rules_view_model_test {

// The tests' expected numbers come from these four records. "Cafe Luna" and "cafe luna" differ
// only in case, as do Expenses:Food and Expenses:food, so matching and distinct lists must fold
// case. Just one record has a memo (after the "|"), and Bank and Cash occur twice each. Adding or
// renaming a record changes match counts, payee lists and suggestions further down.
constexpr char kJournal[] = R"(2024-01-05 * Cafe Luna
    Expenses:Food  $4.00
    Assets:Cash

2024-01-06 * Coffee Corner | morning
    Expenses:Food  $3.00
    Assets:Bank

2024-01-07 * Grocer
    Expenses:Groceries  $40.00
    Assets:Bank

2024-01-08 * cafe luna
    Expenses:food  $5.00
    Assets:Cash
)";

// Rules hold their lists through a shared pointer to a const vector, so a list cannot be changed
// through it once built. The result is non-null even for an empty vector.
template <class T>
std::shared_ptr<const std::vector<T>> ListOf(std::vector<T> items) {
  // The parameter is taken by value and moved on, so a temporary passed in is not copied again.
  return std::make_shared<const std::vector<T>>(std::move(items));
}

// Builds one node of a condition tree: match_all joins its conditions and child groups with AND,
// otherwise with OR. Both lists are set even when empty, so a group made here has no null list.
ConditionGroup Group(bool match_all, std::vector<RuleCondition> conditions,
                     std::vector<ConditionGroup> groups = {}) {
  ConditionGroup group;
  group.MatchAll = match_all;
  group.Conditions = ListOf(std::move(conditions));
  group.Groups = ListOf(std::move(groups));
  return group;
}

// The last member is the second value, which only a range such as Between needs; here it stays
// empty.
RuleCondition PayeeContains(const QString& text) {
  return RuleCondition{ConditionField::Payee, ConditionOperator::Contains, text, std::nullopt};
}

// Renames every record whose payee contains `from` (letter case ignored for a lower-case `from`).
AutomationRule Rename(const QString& name, const QString& from, const QString& to) {
  // The braces alone would not let ListOf deduce its element type, hence the spelled-out
  // std::vector, which takes it from the RuleAction inside.
  return AutomationRule{name, Group(true, {PayeeContains(from)}),
                        ListOf(std::vector{RuleAction{RuleActionType::RenamePayee, to}})};
}

// Against kJournal these match 2, 1 and 1 records, and no record matches two of them. After a run
// "Cafe" still contains "cafe", while "Market" no longer contains "grocer".
std::vector<AutomationRule> ThreeRules() {
  return {Rename("Alpha", "cafe", "Cafe"), Rename("Beta", "grocer", "Market"),
          Rename("Gamma", "coffee", "Coffee")};
}

// ---- summaries ----

TEST(RulesViewModelTest, SummariesNameTheConditionsAndActions) {
  using Item = RuleListItemViewModel;
  // One sample per shape of condition: plain comparisons, a range with two values, and a condition
  // that has no value at all.
  const RuleCondition amount{ConditionField::Amount, ConditionOperator::GreaterThan, "5", {}};
  const RuleCondition memo{ConditionField::Memo, ConditionOperator::Equals, "x", {}};
  const RuleCondition category{ConditionField::Category, ConditionOperator::StartsWith, "Fo", {}};
  const RuleCondition between{ConditionField::Amount, ConditionOperator::Between, "1", "9"};
  const RuleCondition no_value{ConditionField::Payee, ConditionOperator::MatchesRegex, {}, {}};

  // Each pair is a tree and the exact text expected for it. Conditions come first, then child
  // groups in parentheses, joined by the parent's own AND or OR. In the first pair the outer AND
  // holds Payee, Amount and the bracketed OR group. A Between shows just its first value, so "1"
  // appears and "9" does not; a missing value shows as empty quotes. An empty group reads "(no
  // conditions)" and gets a second pair of parentheses when it is a child.
  const std::vector<std::pair<ConditionGroup, QString>> conditions = {
      {Group(true, {PayeeContains("a"), amount}, {Group(false, {memo, category})}),
       R"(Payee contains "a" AND Amount > "5" AND (Memo equals "x" OR Category starts with "Fo"))"},
      {Group(false, {}, {Group(true, {PayeeContains("a")})}), R"((Payee contains "a"))"},
      {Group(true, {between, no_value}), R"(Amount between "1" AND Payee matches regex "")"},
      {Group(true, {}), "(no conditions)"},
      {Group(false, {}, {Group(true, {}), Group(true, {})}),
       "((no conditions)) OR ((no conditions))"},
  };
  for (const auto& [group, expected] : conditions) {
    EXPECT_EQ(Item::BuildConditionSummary(group), expected);
  }
  // The empty account still prints its quotes, whereas Clear takes no value and prints a bare
  // phrase.
  const std::vector<RuleAction> actions = {{RuleActionType::RenamePayee, "A"},
                                           {RuleActionType::SetCategory, "Food"},
                                           {RuleActionType::SetAccount, ""},
                                           {RuleActionType::Clear, {}},
                                           {RuleActionType::AddTag, "t"}};
  EXPECT_EQ(
      Item::BuildActionSummary(actions),
      R"(Set payee to "A", Set category to "Food", Set account to "", Mark cleared, Add tag "t")");

  // An unnamed rule shows its actions as its name.
  const std::vector<std::pair<QString, QString>> names = {
      {"Rent", "Rent"}, {"New Rule", R"(Set payee to "A")"}, {"  ", R"(Set payee to "A")"}};
  for (const auto& [name, shown] : names) {
    // Both the default name "New Rule" and a name made of blanks count as unnamed, so the row
    // falls back to the summary of its single action.
    Item row(AutomationRule{name, Group(true, {}), ListOf(std::vector{actions[0]})}, 0);
    EXPECT_EQ(row.Name(), shown);
  }
  // With no action to fall back on, the shown name is empty and the stored "New Rule" does not
  // come through. The explicit <RuleAction> is needed because {} gives nothing to deduce from.
  Item without(AutomationRule{"New Rule", Group(true, {}), ListOf<RuleAction>({})}, 0);
  EXPECT_EQ(without.Name(), "");
}

// ---- loading, counting, searching ----

// A pattern that backtracks without end is counted under a rule run's allowance and its row
// says the count was stopped; the other rules still count.
TEST(RulesViewModelTest, AHostilePatternsCountStopsAndTheRowSaysSo) {
  // Builds 2000 records whose payee is 2000 letters "a" followed by "!".
  QByteArray journal;
  for (int i = 0; i < 2000; ++i) {
    journal += "2024-01-05 " + QByteArray(2000, 'a') +
               "!\n    Expenses:Food  $1.00\n"
               "    Assets:Cash\n\n";
  }
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(journal));
  // The closing "!" keeps "$" from matching after the run of "a"s, so a backtracking matcher tries
  // the many ways to split the run between the inner and outer "+" before giving up.
  const RuleCondition hostile{ConditionField::Payee, ConditionOperator::MatchesRegex, "(a+)+$",
                              std::nullopt};
  ASSERT_TRUE(screen.LoadRules(
      {AutomationRule{"Trap", Group(true, {hostile}),
                      ListOf(std::vector{RuleAction{RuleActionType::RenamePayee, "x"}})},
       Rename("Plain", "aaaa", "b")}));
  // A stopped count is a marker value of its own, so the row can tell it from a real number, zero
  // included.
  EXPECT_EQ(screen.Row("Trap")->MatchCount(), RuleListItemViewModel::kStopped);
  EXPECT_EQ(screen.Row("Trap")->MatchCountText(), "Stopped: pattern too slow");
  // "aaaa" occurs in every payee, so a full 2000 shows that the stopped neighbour cost this rule
  // none of its records.
  EXPECT_EQ(screen.Row("Plain")->MatchCountText(), "2000 matches");
}

TEST(RulesViewModelTest, LoadsTheRulesInOrderWithWhatEachMatches) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  EXPECT_EQ(screen.RowNames(), QStringList({"Alpha", "Beta", "Gamma"}));
  // "cafe" finds both "Cafe Luna" and "cafe luna"; "Coffee Corner" does not contain it.
  EXPECT_EQ(screen.Row("Alpha")->MatchCount(), 2);
  EXPECT_EQ(screen.Row("Beta")->MatchCount(), 1);
  EXPECT_EQ(screen.Row("Gamma")->MatchCount(), 1);
  EXPECT_EQ(screen.Vm().FilteredRules().Count(), 3);
}

// Counts are cached by journal snapshot and conditions, not by rule. CountedConditionSets is a
// running total, so the test follows how far each step raises it.
TEST(RulesViewModelTest, CountsOncePerJournalSnapshotAndConditions) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  std::vector<AutomationRule> rules = ThreeRules();
  rules.push_back(Rename("Alpha again", "cafe", "Bistro"));  // the same conditions as Alpha
  ASSERT_TRUE(screen.LoadRules(rules));
  // Four rules but three distinct condition sets: "cafe" is shared by Alpha and Alpha again.
  EXPECT_EQ(screen.Vm().CountedConditionSets(), 3);

  // Showing the screen again, reordering, duplicating and renaming count nothing.
  WaitFor(screen.Vm().LoadAsync());
  // Beta stays selected through the following steps, so the edits apply to the original and "Beta
  // (copy)" keeps the "grocer" condition.
  screen.Vm().SetSelectedRule(screen.Row("Beta"));
  screen.Vm().PromoteRule();
  screen.Vm().DuplicateRule();
  screen.Vm().EditRule();
  screen.Vm().Editor()->SetName(QStringLiteral("Renamed"));
  screen.Vm().Editor()->Save();
  ASSERT_TRUE(screen.WaitUntilCounted());
  // Lets pending work finish first; otherwise a needless recount could still be on its way when
  // the total is checked.
  screen.Settle();
  EXPECT_EQ(screen.Vm().CountedConditionSets(), 3);

  // New conditions are counted on their own; a reloaded journal counts every rule again.
  screen.Vm().EditRule();
  // The renamed Beta now looks for "luna", a set not counted before, which takes the total from 3
  // to 4. It matches the two Luna records.
  screen.Vm().Editor()->ConditionGroups().At(0)->Conditions().At(0)->SetValue("luna");
  screen.Vm().Editor()->Save();
  ASSERT_TRUE(screen.WaitUntilCounted());
  EXPECT_EQ(screen.Vm().CountedConditionSets(), 4);
  EXPECT_EQ(screen.Vm().SelectedRule()->MatchCount(), 2);
  screen.Settle();
  // A changed journal makes the cached counts stale. Four distinct sets are in the list by now
  // (cafe, grocer, coffee, luna), so the total goes from 4 to 8. The added Grocer record raises
  // "Beta (copy)" from 1 match to 2.
  ASSERT_TRUE(screen.Load(QByteArray(kJournal) + "\n2024-02-01 * Grocer\n    Expenses:Food  $1\n"
                                                 "    Assets:Cash\n"));
  EXPECT_EQ(screen.Vm().CountedConditionSets(), 8);
  EXPECT_EQ(screen.Row("Beta (copy)")->MatchCount(), 2);
}

TEST(RulesViewModelTest, AnUnreadableRulesFileIsShownAndLeavesTheListAsItWas) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  // The text breaks off inside the rules array, so the JSON cannot be parsed.
  ASSERT_TRUE(screen.Write(QStringLiteral("quintavel.json"), "{ \"rules\": [ "));
  WaitFor(screen.Vm().LoadAsync());
  EXPECT_TRUE(screen.Vm().ErrorMessage().startsWith("Could not load the rules: Invalid JSON"))
      << screen.Vm().ErrorMessage().toStdString();
  // The rows from the earlier load must survive, since a failed read gives nothing to replace them
  // with.
  EXPECT_EQ(screen.RowNames(), QStringList({"Alpha", "Beta", "Gamma"}));
}

TEST(RulesViewModelTest, SearchMatchesNameAndSummariesIgnoringCase) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules({Rename("Morning", "Coffee", "Cafe"), Rename("Food", "x", "Y")}));
  // Reads the names from the filtered list at the moment of the call, so the same lambda serves
  // after each new search text.
  const auto shown = [&] {
    QStringList names;
    for (QObject* item : screen.Vm().FilteredRules().Items()) {
      names.append(static_cast<RuleListItemViewModel*>(item)->Name());
    }
    return names;
  };
  // The word is not in the name "Morning"; it is found in the condition summary, Payee contains
  // "Coffee".
  screen.Vm().SetSearchText(QStringLiteral("coffee"));
  EXPECT_EQ(shown(), QStringList{"Morning"});
  // Found in the action summary. The opening quote and "y" tell Set payee to "Y" from the other
  // rule's Set payee to "Cafe".
  screen.Vm().SetSearchText(QStringLiteral("SET PAYEE TO \"y"));
  EXPECT_EQ(shown(), QStringList{"Food"});
  // A search of blanks counts as no search, so both rows come back.
  screen.Vm().SetSearchText(QStringLiteral("   "));
  EXPECT_EQ(shown(), QStringList({"Morning", "Food"}));
  // The search stays over a reload.
  screen.Vm().SetSearchText(QStringLiteral("morn"));
  WaitFor(screen.Vm().LoadAsync());
  EXPECT_EQ(shown(), QStringList{"Morning"});
}

// ---- changing the list ----

struct ListChange {
  const char* what;
  const char* selected;
  std::function<void(RulesViewModel&)> change;
  QStringList after;
  const char* selected_after;  // nullptr: none
};

// Runs each change on a fresh screen, so one case cannot affect the next. Promoting Beta and
// demoting Alpha must end in the same order and differ just in which rule stays selected.
TEST(RulesViewModelTest, EveryChangeSavesTheWholeListInOrderAndAnnouncesIt) {
  const std::vector<ListChange> changes = {
      {"promote",
       "Beta",
       [](RulesViewModel& vm) { vm.PromoteRule(); },
       {"Beta", "Alpha", "Gamma"},
       "Beta"},
      {"demote",
       "Alpha",
       [](RulesViewModel& vm) { vm.DemoteRuleCommand()->Execute(); },
       {"Beta", "Alpha", "Gamma"},
       "Alpha"},
      {"duplicate",
       "Alpha",
       [](RulesViewModel& vm) { vm.DuplicateRuleCommand()->Execute(); },
       {"Alpha", "Alpha (copy)", "Beta", "Gamma"},
       "Alpha"},
      {"delete",
       "Beta",
       [](RulesViewModel& vm) {
         // The first call arms the deletion and the second carries it out, so the pair still makes
         // a single announcement.
         vm.DeleteRuleCommand()->Execute();
         vm.DeleteRuleCommand()->Execute();
       },
       {"Alpha", "Gamma"},
       nullptr},
  };
  for (const ListChange& c : changes) {
    SCOPED_TRACE(c.what);
    RulesScreen screen;
    ASSERT_TRUE(screen.Load(kJournal));
    ASSERT_TRUE(screen.LoadRules(ThreeRules()));
    // Forgets what loading announced; the count of 1 below then belongs to the change alone.
    screen.ClearEvents();
    screen.Vm().SetSelectedRule(screen.Row(c.selected));
    c.change(screen.Vm());
    screen.Settle();

    EXPECT_EQ(screen.RowNames(), c.after);
    EXPECT_EQ(screen.StoredNames(), c.after);
    EXPECT_EQ(screen.RulesChanged(), 1);
    // The row is looked up again after the change, so the selection must be the row now in the
    // list.
    EXPECT_EQ(screen.Vm().SelectedRule(),
              c.selected_after ? screen.Row(c.selected_after) : nullptr);
    EXPECT_TRUE(screen.Vm().ErrorMessage().isEmpty());
  }
}

TEST(RulesViewModelTest, ADuplicateHasTheSameMatchesAndTheSameConditions) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.Vm().SetSelectedRule(screen.Row("Alpha"));
  screen.Vm().DuplicateRule();
  RuleListItemViewModel* copy = screen.Row("Alpha (copy)");
  ASSERT_NE(copy, nullptr);
  // The count is there without waiting, because the copy's conditions were already counted for
  // Alpha.
  EXPECT_EQ(copy->MatchCount(), 2);
  EXPECT_EQ(copy->ConditionSummary(), screen.Row("Alpha")->ConditionSummary());
  EXPECT_EQ(copy->ActionSummary(), screen.Row("Alpha")->ActionSummary());
}

TEST(RulesViewModelTest, PromotingTheFirstOrDemotingTheLastSavesNothing) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  // Taken after the set-up, so an equal number at the end means none of the calls below wrote the
  // file.
  const int writes = screen.Files().Writes(screen.ConfigPath());
  screen.Vm().SetSelectedRule(screen.Row("Alpha"));
  EXPECT_TRUE(screen.Vm().SelectionIsFirst());
  screen.Vm().PromoteRule();
  screen.Vm().SetSelectedRule(screen.Row("Gamma"));
  EXPECT_TRUE(screen.Vm().SelectionIsLast());
  screen.Vm().DemoteRule();
  // Without a selection, promoting, duplicating and deleting have nothing to work on and must
  // leave list and file alone.
  screen.Vm().SetSelectedRule(nullptr);
  screen.Vm().PromoteRule();
  screen.Vm().DuplicateRule();
  screen.Vm().DeleteRule();
  screen.Settle();
  EXPECT_EQ(screen.RowNames(), QStringList({"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(screen.RulesChanged(), 0);
  EXPECT_EQ(screen.Files().Writes(screen.ConfigPath()), writes);
}

TEST(RulesViewModelTest, DeletingTakesTwoClicksAndAnotherSelectionDisarms) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.Vm().SetSelectedRule(screen.Row("Alpha"));
  screen.Vm().DeleteRule();
  EXPECT_TRUE(screen.Vm().IsConfirmingDelete());
  // Selecting another rule drops the pending confirmation. If it carried over, the next single
  // click would delete Beta without asking.
  screen.Vm().SetSelectedRule(screen.Row("Beta"));
  EXPECT_FALSE(screen.Vm().IsConfirmingDelete());
  screen.Vm().DeleteRule();
  // This click only armed the deletion of Beta, so three rules remain until the second one.
  EXPECT_EQ(screen.Vm().Rules().Count(), 3);
  screen.Vm().DeleteRule();
  EXPECT_EQ(screen.RowNames(), QStringList({"Alpha", "Gamma"}));
  EXPECT_FALSE(screen.Vm().HaveSelection());
}

TEST(RulesViewModelTest, AFailedSaveIsShownAndAnnouncesNothing) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  // Set after the rules are loaded, so the set-up itself can still write the file.
  screen.Files().FailWritesTo(screen.ConfigPath());
  screen.Vm().SetSelectedRule(screen.Row("Beta"));
  screen.Vm().PromoteRule();
  screen.Settle();

  EXPECT_TRUE(screen.Vm().ErrorMessage().startsWith("Could not save the rules: "))
      << screen.Vm().ErrorMessage().toStdString();
  // Listeners must not hear of a change that did not reach the file, which still holds the old
  // order.
  EXPECT_EQ(screen.RulesChanged(), 0);
  EXPECT_EQ(screen.StoredNames(), QStringList({"Alpha", "Beta", "Gamma"}));
  screen.Vm().DismissErrorCommand()->Execute();
  EXPECT_TRUE(screen.Vm().ErrorMessage().isEmpty());
}

// ---- the editor ----

TEST(RulesViewModelTest, AddOpensANewRuleAndSaveAppendsAndSelectsIt) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  screen.Vm().AddRuleCommand()->Execute();
  ASSERT_TRUE(screen.Vm().IsEditorVisible());
  RuleEditorViewModel* editor = screen.Vm().Editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->ConditionGroups().Count(), 1);
  // The new rule starts with one group, one condition and one action, so the first row can be
  // reached without adding anything.
  ConditionRowViewModel* condition = editor->ConditionGroups().At(0)->Conditions().At(0);
  EXPECT_EQ(condition->SelectedFieldIndex(), 0);
  EXPECT_EQ(condition->SelectedOperatorIndex(), 1);
  EXPECT_EQ(editor->Actions().Count(), 1);
  EXPECT_EQ(editor->GeneratedName(), "Rename payee");

  // With the default field and operator, "luna" later matches two records, so those defaults
  // search the payee for a part of its text.
  condition->SetValue(QStringLiteral("luna"));
  editor->Actions().At(0)->SetValue(QStringLiteral("Luna"));
  editor->SaveCommand()->Execute();
  EXPECT_FALSE(screen.Vm().IsEditorVisible());
  // Saving takes the editor away, so `editor` and `condition` must not be used past this point.
  EXPECT_EQ(screen.Vm().Editor(), nullptr);
  ASSERT_TRUE(screen.WaitUntilCounted());
  screen.Settle();

  // No name was typed, so the generated one is saved. It was "Rename payee" while the value was
  // empty and gains the value once that is set. It is a real stored name, unlike the row's
  // fallback text, which would begin with "Set payee to".
  const QString name = QStringLiteral("Rename payee to \"Luna\"");
  EXPECT_EQ(screen.RowNames(), QStringList({"Alpha", "Beta", "Gamma", name}));
  EXPECT_EQ(screen.Vm().SelectedRule(), screen.Row(name));
  EXPECT_EQ(screen.Row(name)->MatchCount(), 2);
  EXPECT_EQ(screen.StoredNames(), screen.RowNames());
  EXPECT_EQ(screen.RulesChanged(), 1);
}

TEST(RulesViewModelTest, EditReplacesTheSelectedRuleInPlaceAndCancelChangesNothing) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  screen.Vm().EditRule();  // nothing selected
  EXPECT_FALSE(screen.Vm().IsEditorVisible());

  screen.Vm().SetSelectedRule(screen.Row("Beta"));
  screen.Vm().EditRuleCommand()->Execute();
  // The typed name lives in the editor until it is saved. Cancelling drops it, which is why the
  // editor opened next shows "Beta" again.
  screen.Vm().Editor()->SetName(QStringLiteral("Ignored"));
  screen.Vm().Editor()->CancelCommand()->Execute();
  EXPECT_FALSE(screen.Vm().IsEditorVisible());
  screen.Settle();
  EXPECT_EQ(screen.RulesChanged(), 0);

  screen.Vm().EditRule();
  EXPECT_EQ(screen.Vm().Editor()->Name(), "Beta");
  screen.Vm().Editor()->SetName(QStringLiteral("Market"));
  screen.Vm().Editor()->Save();
  screen.Settle();
  // The edited rule keeps its middle position; compare adding, which appends at the end.
  EXPECT_EQ(screen.RowNames(), QStringList({"Alpha", "Market", "Gamma"}));
  EXPECT_EQ(screen.Vm().SelectedRule(), screen.Row("Market"));
  EXPECT_EQ(screen.StoredNames(), screen.RowNames());
  EXPECT_EQ(screen.RulesChanged(), 1);
}

// A rule as the hledger CSV-rules import makes it, and one with nested groups the editor cannot
// draw: renaming them in the editor leaves every other byte of quintavel.json as it was.
TEST(RulesViewModelTest, RenamingImportedAndNestedRulesKeepsTheirStoredConditions) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  // The importer names the rule itself. That name is read back from the result below, so the test
  // does not depend on its wording.
  std::vector<AutomationRule> rules =
      HledgerRulesImporter::Parse(QStringLiteral("if %description ^(cafe|coffee)\n"
                                                 "  account2 Expenses:Food\n"));
  ASSERT_EQ(rules.size(), 1u);
  const ConditionGroup deeper = Group(false, {PayeeContains("luna"), PayeeContains("corner")});
  // An any-of group with no conditions of its own and three children: one with two conditions and
  // a further group inside it, an empty one, and one with a single condition. The range, the
  // comparison on a payee, the empty group and the third level must each come through a rename
  // untouched.
  rules.push_back(AutomationRule{
      "Nested",
      Group(false, {},
            {Group(false,
                   {RuleCondition{ConditionField::Amount, ConditionOperator::Between, "1", "10"},
                    RuleCondition{ConditionField::Payee, ConditionOperator::LessThan, "q",
                                  std::nullopt}},
                   {deeper}),
             Group(true, {}), Group(true, {PayeeContains("grocer")})}),
      ListOf(std::vector{RuleAction{RuleActionType::Clear, std::nullopt}})});
  ASSERT_TRUE(screen.LoadRules(rules));
  // Read after the rules are stored, so it is the program's own output that the renamed file is
  // compared with.
  const QByteArray before = screen.Read(QStringLiteral("quintavel.json"));
  const QString imported_name = rules[0].Name;

  screen.Vm().SetSelectedRule(screen.Row(imported_name));
  screen.Vm().EditRule();
  screen.Vm().Editor()->SetName(QStringLiteral("Imported"));
  screen.Vm().Editor()->Save();
  screen.Vm().SetSelectedRule(screen.Row("Nested"));
  screen.Vm().EditRule();
  screen.Vm().Editor()->SetName(QStringLiteral("Still nested"));
  screen.Vm().Editor()->Save();
  screen.Settle();

  // Builds the expected file by swapping just the two names. The quotes are part of the search
  // text, so a name is replaced as a whole JSON string and not inside a longer one.
  QByteArray expected = before;
  // The file escapes ">" of the imported name.
  expected.replace("\"" + imported_name.toUtf8().replace(">", "\\u003E") + "\"", "\"Imported\"");
  expected.replace("\"Nested\"", "\"Still nested\"");
  EXPECT_EQ(screen.Read(QStringLiteral("quintavel.json")), expected);
}

TEST(RulesViewModelTest, TheEditorsSuggestionsAreWorkedOutOncePerEditor) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  // Blanks dropped, the first spelling kept, sorted ignoring case.
  EXPECT_EQ(screen.Vm().GetDistinctPayees(), QStringList({"Cafe Luna", "Coffee Corner", "Grocer"}));
  EXPECT_EQ(screen.Vm().GetDistinctMemos(), QStringList({"morning"}));
  // The names come without their "Expenses:" prefix, and "food" folds into "Food".
  EXPECT_EQ(screen.Vm().GetDistinctCategories(), QStringList({"Food", "Groceries"}));
  EXPECT_EQ(screen.Vm().GetDistinctAccounts(), QStringList({"Bank", "Cash"}));

  screen.Vm().AddRule();
  RuleEditorViewModel* editor = screen.Vm().Editor();
  ConditionRowViewModel* row = editor->ConditionGroups().At(0)->Conditions().At(0);
  EXPECT_EQ(row->ValueSuggestions(), screen.Vm().GetDistinctPayees());
  // A journal that changes while the editor is open does not change its suggestions.
  ASSERT_TRUE(screen.Load(QByteArray(kJournal) + "\n2024-02-01 * Bakery\n    Expenses:Food  $1\n"
                                                 "    Assets:Cash\n"));
  // Compared with a literal list, because GetDistinctPayees may already reflect the new journal
  // and include Bakery.
  EXPECT_EQ(row->ValueSuggestions(), QStringList({"Cafe Luna", "Coffee Corner", "Grocer"}));
  editor->Cancel();
  // A new editor works its suggestions out afresh, so Bakery appears, sorted to the front.
  screen.Vm().AddRule();
  EXPECT_EQ(screen.Vm().Editor()->GetConditionSuggestions(0),
            QStringList({"Bakery", "Cafe Luna", "Coffee Corner", "Grocer"}));
}

// ---- running ----

TEST(RulesViewModelTest, RunningTheSelectedRuleShowsItsProgressAndCommitsIt) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules({Rename("Luna", "luna", "Luna Bistro")}));
  screen.ClearEvents();
  QStringList texts;
  // Records the text at each change, so short-lived ones are kept as well as the last.
  QObject::connect(&screen.Vm(), &RulesViewModel::runProgressTextChanged, &screen.Vm(),
                   [&] { texts.append(screen.Vm().RunProgressText()); });
  screen.Vm().SetSelectedRule(screen.Row("Luna"));
  WaitFor(screen.Vm().RunSelectedRuleAsync());

  // The writer's reports come through the event loop, maybe after the run.
  EXPECT_TRUE(WaitUntil([&] { return texts.contains("Updated 2 of 2..."); }))
      << texts.join('|').toStdString();
  EXPECT_EQ(texts.front(), "Running \"Luna\"...");
  EXPECT_EQ(texts.back(), "Updated 2 of 2...");
  EXPECT_DOUBLE_EQ(screen.Vm().RunProgress(), 100.0);
  EXPECT_EQ(screen.Commits(), QStringList{"Apply rule: \"Luna\""});
  // The first and fourth records contained "luna"; the two between them keep their payees.
  EXPECT_EQ(screen.Payees(),
            QStringList({"Luna Bistro", "Coffee Corner", "Grocer", "Luna Bistro"}));
  EXPECT_FALSE(screen.Vm().IsRunning());
  EXPECT_TRUE(screen.Vm().ErrorMessage().isEmpty());
  // Reloaded: still the rule, still matching its own result.
  EXPECT_EQ(screen.Row("Luna")->MatchCount(), 2);
}

TEST(RulesViewModelTest, RunningAllRulesReportsEachRule) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  std::vector<std::pair<QString, double>> reports;
  QObject::connect(&screen.Vm(), &RulesViewModel::runProgressTextChanged, &screen.Vm(), [&] {
    // Text and percentage are read together inside the text's signal, so the pairs come out right
    // only if the progress is already updated when the text changes.
    reports.emplace_back(screen.Vm().RunProgressText(), screen.Vm().RunProgress());
  });
  WaitFor(screen.Vm().RunAllRulesAsync());
  // The reports come through the event loop, maybe after the run.
  EXPECT_TRUE(WaitUntil([&] { return reports.size() >= 4; }));
  // Exactly four: one as each rule starts, and "Done".
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].first, "Rule 1/3: Alpha");
  EXPECT_EQ(reports[1].first, "Rule 2/3: Beta");
  EXPECT_EQ(reports[2].first, "Rule 3/3: Gamma");
  EXPECT_EQ(reports[3].first, "Done");
  // The percentage is the share of rules finished before the named one: 0 of 3, 1 of 3, then 2 of
  // 3, and 100 at the end.
  EXPECT_NEAR(reports[0].second, 0.0, 0.01);
  EXPECT_NEAR(reports[1].second, 100.0 / 3, 0.01);
  EXPECT_NEAR(reports[2].second, 200.0 / 3, 0.01);
  EXPECT_DOUBLE_EQ(reports[3].second, 100.0);
  EXPECT_EQ(screen.Commits(), QStringList({"Apply rule: \"Alpha\"", "Apply rule: \"Beta\"",
                                           "Apply rule: \"Gamma\""}));
  EXPECT_FALSE(screen.Vm().IsRunning());
}

TEST(RulesViewModelTest, CancelBetweenRulesEndsTheRunQuietlyKeepingWhatWasWritten) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  // The first rule's commit announcement comes before the runner looks at the next rule.
  Subscriber cancel_after_first = screen.Bus()->Subscribe<JournalChangedEvent>(
      [&](JournalChangedEvent) { screen.Vm().CancelRunCommand()->Execute(); });
  // Cancelling is a normal way to end a run, so it must not reach the caller as an exception or
  // leave an error message.
  EXPECT_NO_THROW(WaitFor(screen.Vm().RunAllRulesAsync()));

  EXPECT_EQ(screen.Commits(), QStringList{"Apply rule: \"Alpha\""});
  // Alpha's two renames stay in the journal; Coffee Corner and Grocer are untouched because the
  // later rules did not start.
  EXPECT_EQ(screen.Payees(), QStringList({"Cafe", "Coffee Corner", "Grocer", "Cafe"}));
  EXPECT_FALSE(screen.Vm().IsRunning());
  EXPECT_TRUE(screen.Vm().ErrorMessage().isEmpty());
  // Nothing runs now: cancelling does nothing, and a new run starts afresh.
  screen.Vm().CancelRun();
  // The handler has to go first, or it would cancel the second run at its first commit as well.
  cancel_after_first.Dispose();
  WaitFor(screen.Vm().RunAllRulesAsync());
  // The total includes Alpha's commit from the first run. The second run adds Beta's and Gamma's,
  // while Alpha finds its payees already reading "Cafe" and has nothing to write.
  EXPECT_EQ(screen.Commits().size(), 3);
}

TEST(RulesViewModelTest, AFailedRunIsShownAndTheListReloaded) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  // Makes the journal's main file refuse writes, so the rule can match but its result cannot be
  // stored.
  screen.Files().FailWritesTo(screen.MainPath());
  screen.Vm().SetSelectedRule(screen.Row("Beta"));
  WaitFor(screen.Vm().RunSelectedRuleAsync());

  EXPECT_TRUE(screen.Vm().ErrorMessage().startsWith("Could not run \"Beta\": "))
      << screen.Vm().ErrorMessage().toStdString();
  EXPECT_TRUE(screen.Commits().isEmpty());
  EXPECT_FALSE(screen.Vm().IsRunning());
  EXPECT_EQ(screen.RowNames(), QStringList({"Alpha", "Beta", "Gamma"}));

  // The writes still fail. A run of the whole list names no single rule in its message.
  WaitFor(screen.Vm().RunAllRulesAsync());
  EXPECT_TRUE(screen.Vm().ErrorMessage().startsWith("Could not run the rules: "));
}

TEST(RulesViewModelTest, NothingRunsWithoutASelectionOrRulesOrWhileARunGoes) {
  RulesScreen screen;
  ASSERT_TRUE(screen.Load(kJournal));
  WaitFor(screen.Vm().RunAllRulesAsync());      // no rules
  WaitFor(screen.Vm().RunSelectedRuleAsync());  // no selection
  EXPECT_FALSE(screen.Vm().IsRunning());
  EXPECT_TRUE(screen.Commits().isEmpty());

  ASSERT_TRUE(screen.LoadRules(ThreeRules()));
  screen.ClearEvents();
  screen.Vm().SetSelectedRule(screen.Row("Alpha"));
  // Another writer holds the journal, so the run waits for its turn.
  std::optional<JournalRepo::WriteTurn> held;
  // Kept in an optional so that reset() can give the turn back at a chosen moment.
  held.emplace(WaitFor(screen.Journal()->BeginWriteAsync()));
  // The coroutine runs up to its first suspension before the call returns, so the running flag is
  // already set on the next line. The task is kept and awaited later.
  QCoro::Task<> first = screen.Vm().RunAllRulesAsync();
  ASSERT_TRUE(screen.Vm().IsRunning());
  // Both calls must return while the turn is still held. A run that queued for it instead could
  // not finish before held.reset().
  WaitFor(screen.Vm().RunSelectedRuleAsync());  // refused: a run is going
  WaitFor(screen.Vm().RunAllRulesAsync());
  held.reset();
  // A QCoro task can be moved but not copied, hence the move into WaitFor.
  WaitFor(std::move(first));
  EXPECT_EQ(screen.Commits().size(), 3);
}

TEST(RulesViewModelTest, NavigateToRulesAsksForTheRulesSection) {
  RulesScreen screen;
  const NavigateToRules command;
  // Sent with neither journal nor rules loaded: asking for the section depends on neither.
  WaitFor(screen.Bus()->SendAsync(command));
  EXPECT_EQ(screen.Sections(), QStringList{"Rules"});
}

}  // namespace rules_view_model_test
}  // namespace quintavel::testing
