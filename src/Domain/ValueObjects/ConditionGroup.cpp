#include "Domain/ValueObjects/ConditionGroup.h"

#include "Common/RecordText.h"

namespace quintavel {

const ConditionGroup::ConditionList& ConditionGroup::NoConditions() {
  static const ConditionList empty = std::make_shared<const std::vector<RuleCondition>>();
  return empty;
}

const ConditionGroup::GroupList& ConditionGroup::NoGroups() {
  static const GroupList empty = std::make_shared<const std::vector<ConditionGroup>>();
  return empty;
}

QString ConditionGroup::ToString() const {
  return RecordText(u"ConditionGroup", {{u"MatchAll", ToText(MatchAll)},
                                        {u"Conditions", ListText(Conditions)},
                                        {u"Groups", ListText(Groups)}});
}

}  // namespace quintavel
