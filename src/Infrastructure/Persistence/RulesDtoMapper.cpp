/*
 * Translates rules in both directions between nullable stored members and domain values, going
 * down from the rule to its condition groups, conditions and actions. Reading is strict: the first
 * part that cannot be translated throws, and the whole rule is given up. Writing fills in an empty
 * list of conditions or actions where the domain holds a null one, so that reading does not refuse
 * the rule for a missing list. Nested groups are handled by recursion in both directions.
 */
#include "Infrastructure/Persistence/RulesDtoMapper.h"

#include <memory>
#include <vector>

#include "Common/Exceptions.h"
#include "Domain/ValueObjects/ConditionField.h"
#include "Domain/ValueObjects/ConditionOperator.h"
#include "Domain/ValueObjects/RuleActionType.h"

namespace quintavel {
namespace {

// `parsed` is empty both for an absent member and for an unknown name, and `text` only serves the
// message. An absent field gives "Requested value '' was not found in ConditionField."
template <class T>
T Required(const std::optional<T>& parsed, const std::optional<QString>& text, const char* what) {
  if (!parsed) {
    throw BadArgumentError(QStringLiteral("Requested value '%1' was not found in %2.")
                               .arg(text.value_or(QString()), QString::fromLatin1(what)));
  }
  return *parsed;
}

}  // namespace

AutomationRule RulesDtoMapper::ToDomain(const RuleDto& dto) {
  if (!dto.Conditions) throw BadArgumentError(QStringLiteral("A rule has no conditions."));
  if (!dto.Actions) throw BadArgumentError(QStringLiteral("A rule has no actions."));
  std::vector<RuleAction> actions;
  actions.reserve(dto.Actions->size());
  for (const ActionDto& action : *dto.Actions) actions.push_back(ToDomain(action));
  AutomationRule rule;
  // A missing name is accepted as an empty one, unlike missing conditions or actions; an empty
  // list of actions is accepted too.
  rule.Name = dto.Name.value_or(QString());
  rule.Conditions = ToDomain(*dto.Conditions);
  // The list is const behind a shared pointer, so copies of the rule share it without one changing
  // another's actions.
  rule.Actions = std::make_shared<const std::vector<RuleAction>>(std::move(actions));
  return rule;
}

ConditionGroup RulesDtoMapper::ToDomain(const ConditionGroupDto& dto) {
  if (!dto.Conditions)
    throw BadArgumentError(QStringLiteral("A condition group has no conditions."));
  std::vector<RuleCondition> conditions;
  conditions.reserve(dto.Conditions->size());
  for (const ConditionDto& condition : *dto.Conditions) conditions.push_back(ToDomain(condition));
  std::vector<ConditionGroup> groups;
  if (dto.Groups) {
    groups.reserve(dto.Groups->size());
    for (const ConditionGroupDto& group : *dto.Groups) groups.push_back(ToDomain(group));
  }
  ConditionGroup group;
  group.MatchAll = dto.MatchAll;
  group.Conditions = std::make_shared<const std::vector<RuleCondition>>(std::move(conditions));
  // Set even when the stored group has no subgroups: a group read here has an empty list, not a
  // null one, and ToDto leaves it out again.
  group.Groups = std::make_shared<const std::vector<ConditionGroup>>(std::move(groups));
  return group;
}

RuleCondition RulesDtoMapper::ToDomain(const ConditionDto& dto) {
  RuleCondition condition;
  // The conditional guards the dereference, so an absent field reaches Required as an empty result
  // instead of being parsed.
  condition.Field = Required(dto.Field ? ConditionFieldFromName(*dto.Field) : std::nullopt,
                             dto.Field, "ConditionField");
  condition.Op = Required(dto.Op ? ConditionOperatorFromName(*dto.Op) : std::nullopt, dto.Op,
                          "ConditionOperator");
  condition.Value = dto.Value;
  condition.Value2 = dto.Value2;
  return condition;
}

RuleAction RulesDtoMapper::ToDomain(const ActionDto& dto) {
  RuleAction action;
  action.Type = Required(dto.Type ? RuleActionTypeFromName(*dto.Type) : std::nullopt, dto.Type,
                         "RuleActionType");
  action.Value = dto.Value;
  return action;
}

RuleDto RulesDtoMapper::ToDto(const AutomationRule& rule) {
  std::vector<ActionDto> actions;
  if (rule.Actions) {
    actions.reserve(rule.Actions->size());
    for (const RuleAction& action : *rule.Actions) actions.push_back(ToDto(action));
  }
  RuleDto dto;
  dto.Name = rule.Name;
  dto.Conditions = ToDto(rule.Conditions);
  dto.Actions = std::move(actions);
  return dto;
}

ConditionGroupDto RulesDtoMapper::ToDto(const ConditionGroup& group) {
  std::vector<ConditionDto> conditions;
  if (group.Conditions) {
    conditions.reserve(group.Conditions->size());
    for (const RuleCondition& condition : *group.Conditions) conditions.push_back(ToDto(condition));
  }
  ConditionGroupDto dto;
  dto.MatchAll = group.MatchAll;
  dto.Conditions = std::move(conditions);
  if (group.Groups && !group.Groups->empty()) {
    std::vector<ConditionGroupDto> groups;
    groups.reserve(group.Groups->size());
    for (const ConditionGroup& subgroup : *group.Groups) groups.push_back(ToDto(subgroup));
    dto.Groups = std::move(groups);
  }
  return dto;
}

ConditionDto RulesDtoMapper::ToDto(const RuleCondition& condition) {
  ConditionDto dto;
  dto.Field = ConditionFieldName(condition.Field);
  dto.Op = ConditionOperatorName(condition.Op);
  dto.Value = condition.Value;
  dto.Value2 = condition.Value2;
  return dto;
}

ActionDto RulesDtoMapper::ToDto(const RuleAction& action) {
  ActionDto dto;
  dto.Type = RuleActionTypeName(action.Type);
  dto.Value = action.Value;
  return dto;
}

}  // namespace quintavel
