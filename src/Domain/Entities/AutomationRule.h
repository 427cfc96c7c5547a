#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "Domain/ValueObjects/ConditionGroup.h"
#include "Domain/ValueObjects/RuleAction.h"

namespace quintavel {

// A named rule: for every record that meets the conditions, make the changes of the actions.
struct AutomationRule {
  using ActionList = std::shared_ptr<const std::vector<RuleAction>>;

  QString Name{};
  ConditionGroup Conditions{};
  // Applied in list order. Compared by identity (the same list, not equal contents); the default
  // is one shared empty list, and a null list counts as empty.
  ActionList Actions = NoActions();

  static const ActionList& NoActions();

  bool operator==(const AutomationRule&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
