#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace quintavel {

// How a rule condition compares a record's field with the condition's value. The first five
// compare texts, the others numbers. The numbers are part of the stored form: a hand-edited
// configuration file may hold the number in place of the name.
enum class ConditionOperator {
  Equals = 0,
  Contains = 1,
  StartsWith = 2,
  EndsWith = 3,
  MatchesRegex = 4,
  GreaterThan = 5,
  LessThan = 6,
  GreaterThanOrEqual = 7,
  LessThanOrEqual = 8,
  Between = 9,
};

// The member's name ("Contains", "GreaterThanOrEqual"), the form the configuration file stores.
QString ConditionOperatorName(ConditionOperator op);

// Reads a stored operator back: a member's name ignoring letter case, or its number in decimal
// digits, white space around either allowed; nothing for any other text.
std::optional<ConditionOperator> ConditionOperatorFromName(QStringView text);

// The member's name, for the text forms of records that hold an operator.
QString ToText(ConditionOperator op);

}  // namespace quintavel
