#include "Domain/ValueObjects/CategoryPath.h"

#include "Domain/ValueObjects/AsciiCase.h"

namespace quintavel {

AccountPath CategoryPath::For(const QString& name, bool is_income, bool is_virtual) {
  static constexpr QStringView kIncomePrefix = u"Income:";
  static constexpr QStringView kExpensesPrefix = u"Expenses:";
  static constexpr QStringView kReadyToAssign = u"Ready to Assign";

  QString remainder = name.trimmed();
  if (StartsWithIgnoringAsciiCase(remainder, kIncomePrefix)) {
    remainder.remove(0, kIncomePrefix.size());
    is_income = true;
  } else if (StartsWithIgnoringAsciiCase(remainder, kExpensesPrefix)) {
    remainder.remove(0, kExpensesPrefix.size());
  }

  QString text;
  if (EqualsIgnoringAsciiCase(remainder, kReadyToAssign)) {
    text = QStringLiteral("Income:Ready to Assign");
  } else if (remainder.trimmed().isEmpty()) {
    text = is_income ? QStringLiteral("Income:Ready to Assign")
                     : QStringLiteral("Expenses:Uncategorized");
  } else {
    text = (is_income ? QStringLiteral("Income:") : QStringLiteral("Expenses:")) + remainder;
  }
  return AccountPath(text, is_virtual);
}

AccountPath CategoryPath::ForTarget(const QString& name, bool is_virtual) {
  const QString trimmed = name.trimmed();
  const AccountType type = AccountPath(trimmed, false).InferType();
  if (trimmed.contains(u':') && (type == AccountType::Asset() || type == AccountType::Liability() ||
                                 type == AccountType::Equity() || type == AccountType::Income())) {
    return AccountPath(trimmed, is_virtual);
  }
  return For(name, false, is_virtual);
}

}  // namespace quintavel
