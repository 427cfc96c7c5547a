#include "Domain/Entities/AutomationRule.h"

#include "Common/RecordText.h"

namespace quintavel {

const AutomationRule::ActionList& AutomationRule::NoActions() {
  static const ActionList empty = std::make_shared<const std::vector<RuleAction>>();
  return empty;
}

QString AutomationRule::ToString() const {
  return RecordText(
      u"AutomationRule",
      {{u"Name", Name}, {u"Conditions", Conditions.ToString()}, {u"Actions", ListText(Actions)}});
}

}  // namespace quintavel
