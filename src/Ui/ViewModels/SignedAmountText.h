#pragma once

#include <QString>

#include "Common/Decimal.h"

namespace quintavel {

// The amount with two decimals, "," between groups of three integer digits and "." as decimal
// point, whatever the locale; rounded half away from zero. No sign: callers add their own.
QString FormatN2(Decimal magnitude);

// The register's text of an amount in a currency: the current currency formatter's signed form
// when the formatter's symbol is that currency ("$-5.00"), else "-" for a negative amount, the
// magnitude as FormatN2 gives it, a blank and the currency ("-5.00 EUR").
QString FormatSignedAmount(Decimal amount, const QString& currency);

}  // namespace quintavel
