#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "Common/Decimal.h"

namespace quintavel {

// How the register's date and amount boxes show and read text in the user's language.
struct RegisterTextEntry {
  RegisterTextEntry() = delete;

  // The amount with the language's decimal point and minus sign; empty for zero.
  static QString AmountText(const Decimal& amount);
  // What a typed amount stands for: zero when blank, none when it cannot be read. The language's
  // group separators are dropped where its decimal point is not ".".
  static std::optional<Decimal> ParseAmount(const QString& text);
  // A typed date: ISO 8601 first, then the language's short and long forms; none otherwise.
  static std::optional<QDate> ParseDate(const QString& text);
};

}  // namespace quintavel
