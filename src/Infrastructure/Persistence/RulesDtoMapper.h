#pragma once

#include "Application/ValueObjects/RuleDto.h"
#include "Domain/Entities/AutomationRule.h"
#include "Domain/ValueObjects/ConditionGroup.h"
#include "Domain/ValueObjects/RuleAction.h"
#include "Domain/ValueObjects/RuleCondition.h"

namespace quintavel {

// Converts the automation rules between their stored form in "quintavel.json" and the domain
// records. Keeps no state.
//
// Reading accepts field, operator and action-type names in any letter case (or the member's
// number); writing stores the member names. A stored record the domain cannot hold (an unknown
// name, a rule or group without conditions, a rule without actions) throws BadArgumentError.
class RulesDtoMapper final {
 public:
  RulesDtoMapper() = delete;

  static AutomationRule ToDomain(const RuleDto& dto);
  static ConditionGroup ToDomain(const ConditionGroupDto& dto);
  static RuleCondition ToDomain(const ConditionDto& dto);
  static RuleAction ToDomain(const ActionDto& dto);

  static RuleDto ToDto(const AutomationRule& rule);
  // "groups" is left absent when the group has no subgroups, so the file does not gain the key.
  static ConditionGroupDto ToDto(const ConditionGroup& group);
  static ConditionDto ToDto(const RuleCondition& condition);
  static ActionDto ToDto(const RuleAction& action);
};

}  // namespace quintavel
