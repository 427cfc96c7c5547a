#include "Domain/ValueObjects/ConditionField.h"

#include <array>

#include "Domain/ValueObjects/StoredEnumName.h"

namespace quintavel {

QString ConditionFieldName(ConditionField field) {
  switch (field) {
    case ConditionField::Payee:
      return QStringLiteral("Payee");
    case ConditionField::Category:
      return QStringLiteral("Category");
    case ConditionField::Memo:
      return QStringLiteral("Memo");
    case ConditionField::Amount:
      return QStringLiteral("Amount");
  }
  // A value outside the members (a cast from a number) shows as its number.
  return QString::number(static_cast<int>(field));
}

std::optional<ConditionField> ConditionFieldFromName(QStringView text) {
  static constexpr std::array kMembers = {ConditionField::Payee, ConditionField::Category,
                                          ConditionField::Memo, ConditionField::Amount};
  return ParseStoredEnumName(text, kMembers, &ConditionFieldName);
}

QString ToText(ConditionField field) { return ConditionFieldName(field); }

}  // namespace quintavel
