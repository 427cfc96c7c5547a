#pragma once

#include <QVariant>
#include <memory>

#include "Application/Contracts/ICurrencyFormatter.h"

namespace quintavel {

// The back conversion of the two currency converters: typed text to a Decimal.
class CurrencyParseHelper {
 public:
  CurrencyParseHelper() = delete;

  // A text loses every occurrence of the formatter's symbol (when there is a formatter and its
  // symbol is not empty) and is read as an invariant number: optional white space, a sign before
  // or after the digits, group separators and one decimal point; no parentheses, no exponent.
  // Gives the Decimal, or the text unchanged when it does not read; any other value unchanged.
  static QVariant ParseDecimal(const QVariant& value, const ICurrencyFormatter* formatter);
};

}  // namespace quintavel
