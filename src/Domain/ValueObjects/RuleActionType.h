#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace quintavel {

// What a rule does to a record it matches. The numbers are part of the stored form: a hand-edited
// configuration file may hold the number in place of the name.
enum class RuleActionType {
  RenamePayee = 0,
  SetCategory = 1,
  SetAccount = 2,
  Clear = 3,
  AddTag = 4,
};

// The member's name ("RenamePayee", "AddTag"), the form the configuration file stores.
QString RuleActionTypeName(RuleActionType type);

// Reads a stored action type back: a member's name ignoring letter case, or its number in decimal
// digits, white space around either allowed; nothing for any other text.
std::optional<RuleActionType> RuleActionTypeFromName(QStringView text);

// The member's name, for the text forms of records that hold an action type.
QString ToText(RuleActionType type);

}  // namespace quintavel
