#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace quintavel {

// The part of a record that a rule condition looks at. The numbers are part of the stored form: a
// hand-edited configuration file may hold the number in place of the name.
enum class ConditionField {
  Payee = 0,
  Category = 1,
  Memo = 2,
  Amount = 3,
};

// The member's name ("Payee", "Amount"), the form the configuration file stores.
QString ConditionFieldName(ConditionField field);

// Reads a stored field back: a member's name ignoring letter case, or its number in decimal
// digits, white space around either allowed; nothing for any other text.
std::optional<ConditionField> ConditionFieldFromName(QStringView text);

// The member's name, for the text forms of records that hold a field.
QString ToText(ConditionField field);

}  // namespace quintavel
