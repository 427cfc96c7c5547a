#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// The assigned amount as the plan's amount boxes show and read it, in the user's number format.
class PlanAmountText {
 public:
  PlanAmountText() = delete;

  // Two decimals rounded half away from zero, the locale's group separators, decimal separator
  // and minus sign, no currency symbol: 1234.5 is "1,234.50" in en-US and "1.234,50" in de-DE.
  static QString FormatN2(Decimal amount, const QLocale& locale = QLocale());

  // Reads typed text in the locale's number format: white space around it; one sign before or
  // after the number, or parentheses around it, for a negative amount; group separators between
  // groups of three integer digits; one decimal separator. A currency symbol or code before or
  // after the number is accepted only when it is the same currency as `currency`. Nothing for
  // anything else (an exponent, a misplaced separator, another currency, a value beyond the
  // decimal range): a separator in the wrong place is refused rather than guessed, so "12.5"
  // typed in de-DE is not read as 125.
  static std::optional<Decimal> Parse(QStringView text, const QLocale& locale = QLocale(),
                                      const QString& currency = {});

  // The amount in `commodity` for display: the current currency formatter's signed form when it
  // is that currency, else the amount with two decimals, a blank and the commodity.
  static QString FormatMoney(const Money& money);
};

}  // namespace quintavel
