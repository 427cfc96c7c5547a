// The rules screen over the demo journal with a few household rules: the list with a rule
// selected, and the editor on a rule of two condition groups.
#include <memory>
#include <vector>

#include "Gallery/ScreenGallery.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Rules/RulesViewModel.h"

namespace quintavel::gallery {
namespace {

// Moves the items into a shared read-only list. An empty vector gives an empty list, not a null
// pointer.
template <class T>
std::shared_ptr<const std::vector<T>> ListOf(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

// The second value is for operators that take a range, such as Between with "-30" and "0"; the
// others leave it unset.
RuleCondition Condition(ConditionField field, ConditionOperator op, QString value,
                        std::optional<QString> value2 = std::nullopt) {
  return RuleCondition{field, op, std::move(value), std::move(value2)};
}

// Builds one node of a condition tree: match_all true asks for all of its parts, false for any
// one. Nested groups are optional and default to an empty list, so neither list pointer is ever
// null.
ConditionGroup Group(bool match_all, std::vector<RuleCondition> conditions,
                     std::vector<ConditionGroup> groups = {}) {
  ConditionGroup group;
  group.MatchAll = match_all;
  group.Conditions = ListOf(std::move(conditions));
  group.Groups = ListOf(std::move(groups));
  return group;
}

// The order matters, as both shots select index 1, "Streaming at home". That rule nests an any-of
// group in an all-of group: a payee starting with "Streamflix" at -12 fits, while the same payee
// at -45 falls outside the amount range and does not.
std::vector<AutomationRule> HouseholdRules() {
  return {
      {QStringLiteral("Groceries"),
       Group(false, {Condition(ConditionField::Payee, ConditionOperator::Contains, "Green Basket"),
                     Condition(ConditionField::Payee, ConditionOperator::Contains, "FreshCo")}),
       ListOf(std::vector{RuleAction{RuleActionType::SetCategory, "Groceries"}})},
      {QStringLiteral("Streaming at home"),
       Group(true, {Condition(ConditionField::Amount, ConditionOperator::Between, "-30", "0")},
             {Group(
                 false,
                 {Condition(ConditionField::Payee, ConditionOperator::StartsWith, "Streamflix"),
                  Condition(ConditionField::Payee, ConditionOperator::MatchesRegex, "^Tunebox")})}),
       ListOf(std::vector{RuleAction{RuleActionType::SetCategory, "Subscriptions"},
                          RuleAction{RuleActionType::AddTag, "streaming"}})},
      {QStringLiteral("New Rule"),
       Group(true, {Condition(ConditionField::Payee, ConditionOperator::Equals, "Corner Bakery")}),
       ListOf(std::vector{RuleAction{RuleActionType::RenamePayee, "Corner Bakery & Cafe"},
                          RuleAction{RuleActionType::Clear, ""}})},
      {QStringLiteral("Rent"),
       Group(true, {Condition(ConditionField::Payee, ConditionOperator::Contains,
                              "Maple Court Apartments")}),
       ListOf(std::vector{RuleAction{RuleActionType::SetAccount, "Checking"}})},
  };
}

RulesViewModel* Rules(ShotContext& shot) { return shot.Root.Resolve<RulesViewModel>().get(); }

// Brings the screen to the same state for each shot, whatever ran before: rules saved, no editor
// open, list loaded afresh and match counts in place.
void ShowRules(ShotContext& shot) {
  std::vector<AutomationRule> rules = HouseholdRules();
  // The save is awaited before the load below, so that the list is read with these rules in it.
  // Each shot saves the same four again.
  testing::WaitFor(shot.Root.Resolve<RulesRepo>()->SaveAsync(std::move(rules)));
  shot.Main.NavigateToRules();
  RulesViewModel* screen = Rules(shot);
  // The screen is the application's one: an editor an earlier shot opened is still open.
  if (screen->Editor() != nullptr) screen->Editor()->Cancel();
  testing::WaitFor(screen->LoadAsync());
  // Waits for the match count of each row, which the end of the load does not promise, so no
  // picture is taken with a count still missing. An empty list passes at once.
  testing::WaitUntil([screen] {
    for (const RuleListItemViewModel* row : screen->Rules().Typed()) {
      if (!row->HasMatchCount()) return false;
    }
    return true;
  });
  shot.Settle();
}

// The index is not checked, so it must lie within the loaded list; call this after ShowRules.
void SelectRule(ShotContext& shot, int index) {
  RulesViewModel* screen = Rules(shot);
  screen->SetSelectedRule(screen->Rules().At(index));
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(RulesShots) {
  return {{QStringLiteral("rules"),
           [](ShotContext& shot) {
             ShowRules(shot);
             SelectRule(shot, 1);
           }},
          {QStringLiteral("rules-editor"), [](ShotContext& shot) {
             // The rule is selected before the button is clicked, so that the editor has a rule to
             // open on.
             ShowRules(shot);
             SelectRule(shot, 1);
             shot.Click(QStringLiteral("EditButton"));
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
