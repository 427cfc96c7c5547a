#include "Domain/ValueObjects/ConditionOperator.h"

#include <array>

#include "Domain/ValueObjects/StoredEnumName.h"

namespace quintavel {

QString ConditionOperatorName(ConditionOperator op) {
  switch (op) {
    case ConditionOperator::Equals:
      return QStringLiteral("Equals");
    case ConditionOperator::Contains:
      return QStringLiteral("Contains");
    case ConditionOperator::StartsWith:
      return QStringLiteral("StartsWith");
    case ConditionOperator::EndsWith:
      return QStringLiteral("EndsWith");
    case ConditionOperator::MatchesRegex:
      return QStringLiteral("MatchesRegex");
    case ConditionOperator::GreaterThan:
      return QStringLiteral("GreaterThan");
    case ConditionOperator::LessThan:
      return QStringLiteral("LessThan");
    case ConditionOperator::GreaterThanOrEqual:
      return QStringLiteral("GreaterThanOrEqual");
    case ConditionOperator::LessThanOrEqual:
      return QStringLiteral("LessThanOrEqual");
    case ConditionOperator::Between:
      return QStringLiteral("Between");
  }
  // A value outside the members (a cast from a number) shows as its number.
  return QString::number(static_cast<int>(op));
}

std::optional<ConditionOperator> ConditionOperatorFromName(QStringView text) {
  static constexpr std::array kMembers = {
      ConditionOperator::Equals,          ConditionOperator::Contains,
      ConditionOperator::StartsWith,      ConditionOperator::EndsWith,
      ConditionOperator::MatchesRegex,    ConditionOperator::GreaterThan,
      ConditionOperator::LessThan,        ConditionOperator::GreaterThanOrEqual,
      ConditionOperator::LessThanOrEqual, ConditionOperator::Between};
  return ParseStoredEnumName(text, kMembers, &ConditionOperatorName);
}

QString ToText(ConditionOperator op) { return ConditionOperatorName(op); }

}  // namespace quintavel
