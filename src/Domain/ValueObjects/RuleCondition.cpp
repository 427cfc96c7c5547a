#include "Domain/ValueObjects/RuleCondition.h"

#include "Common/RecordText.h"

namespace quintavel {

QString RuleCondition::ToString() const {
  return RecordText(u"RuleCondition", {{u"Field", ToText(Field)},
                                       {u"Op", ToText(Op)},
                                       {u"Value", ToText(Value)},
                                       {u"Value2", ToText(Value2)}});
}

}  // namespace quintavel
