#include "Application/ValueObjects/RuleDto.h"

#include <QStringList>

#include "Common/RecordText.h"

namespace quintavel {

namespace {
template <class T>
QString VectorText(const std::optional<std::vector<T>>& items) {
  if (!items) return QString();
  QStringList parts;
  for (const T& item : *items) parts << item.ToString();
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}
}  // namespace

QString ConditionDto::ToString() const {
  return RecordText(u"ConditionDto", {{u"Field", ToText(Field)},
                                      {u"Op", ToText(Op)},
                                      {u"Value", ToText(Value)},
                                      {u"Value2", ToText(Value2)}});
}

QString ConditionGroupDto::ToString() const {
  return RecordText(u"ConditionGroupDto", {{u"MatchAll", ToText(MatchAll)},
                                           {u"Conditions", VectorText(Conditions)},
                                           {u"Groups", VectorText(Groups)}});
}

QString ActionDto::ToString() const {
  return RecordText(u"ActionDto", {{u"Type", ToText(Type)}, {u"Value", ToText(Value)}});
}

QString RuleDto::ToString() const {
  return RecordText(u"RuleDto", {{u"Name", ToText(Name)},
                                 {u"Conditions", ToText(Conditions)},
                                 {u"Actions", VectorText(Actions)}});
}

}  // namespace quintavel
