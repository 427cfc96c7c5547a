#include "Domain/ValueObjects/RuleActionType.h"

#include <array>

#include "Domain/ValueObjects/StoredEnumName.h"

namespace quintavel {

QString RuleActionTypeName(RuleActionType type) {
  switch (type) {
    case RuleActionType::RenamePayee:
      return QStringLiteral("RenamePayee");
    case RuleActionType::SetCategory:
      return QStringLiteral("SetCategory");
    case RuleActionType::SetAccount:
      return QStringLiteral("SetAccount");
    case RuleActionType::Clear:
      return QStringLiteral("Clear");
    case RuleActionType::AddTag:
      return QStringLiteral("AddTag");
  }
  // A value outside the members (a cast from a number) shows as its number.
  return QString::number(static_cast<int>(type));
}

std::optional<RuleActionType> RuleActionTypeFromName(QStringView text) {
  static constexpr std::array kMembers = {RuleActionType::RenamePayee, RuleActionType::SetCategory,
                                          RuleActionType::SetAccount, RuleActionType::Clear,
                                          RuleActionType::AddTag};
  return ParseStoredEnumName(text, kMembers, &RuleActionTypeName);
}

QString ToText(RuleActionType type) { return RuleActionTypeName(type); }

}  // namespace quintavel
