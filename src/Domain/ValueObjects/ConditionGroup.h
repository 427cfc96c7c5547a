#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "Domain/ValueObjects/RuleCondition.h"

namespace quintavel {

// The conditions of an automation rule: all of them (MatchAll) or any of them, together with
// nested groups combined the same way. Groups nest to any depth.
struct ConditionGroup {
  using ConditionList = std::shared_ptr<const std::vector<RuleCondition>>;
  using GroupList = std::shared_ptr<const std::vector<ConditionGroup>>;

  bool MatchAll = true;
  // The lists compare by identity (the same list, not equal contents). The defaults are one shared
  // empty list each, so default groups are equal; a null list counts as empty.
  ConditionList Conditions = NoConditions();
  GroupList Groups = NoGroups();

  static const ConditionList& NoConditions();
  static const GroupList& NoGroups();

  bool operator==(const ConditionGroup&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
