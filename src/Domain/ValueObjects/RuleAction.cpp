#include "Domain/ValueObjects/RuleAction.h"

#include "Common/RecordText.h"

namespace quintavel {

QString RuleAction::ToString() const {
  return RecordText(u"RuleAction", {{u"Type", ToText(Type)}, {u"Value", ToText(Value)}});
}

}  // namespace quintavel
